#pragma once

#include <QObject>

namespace corvantis {

// The word that this process has just written a status file (core/status.h) or the configuration
// (core/config.h), so that a window shows what changed when it changes instead of looking at the
// files on a timer. Only this process writes those files while it runs; a file edited by hand is
// seen at the next word, or when the window is next shown.
//
// tell_status_written() may be called from any thread and never blocks: it only posts. A receiver
// connects to written() with a queued connection and gets the word on its own thread's event loop,
// after the file has been replaced; several writes may come as several words, which the receiver
// gathers as it likes. The one object lives on the application's thread until the process ends.
// Nothing here fails.
class StatusNews final : public QObject {
    Q_OBJECT
signals:
    void written();
};

StatusNews& status_news();
void tell_status_written();

}  // namespace corvantis
