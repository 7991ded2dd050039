#pragma once

#include "platform/filestamp.h"

#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// A small text file that is polled (the status files, the configuration): it is read again only
// when its identity, size or modification time differ from the last look, so that polling an
// unchanged file costs a stat or two. Every writer of the program replaces files by a rename,
// which gives the file a new identity, so a quick rewrite of the same size is seen too; only two
// rewrites of the same size between two looks, within the file system's time granularity, could
// pass unseen until the next. A missing or unreadable file reads as empty. The path is asked for
// at each look, since it follows HOME. Not thread-safe: one poller owns each object.
class ChangedFile {
public:
    explicit ChangedFile(std::function<QString()> path);

    // Whether the file differs from the last look (always true at the first look); takes a new look.
    bool changed();
    // The file's text as of now, read from disk only when it changed.
    QString text();

private:
    std::function<QString()> path_;
    bool looked_ = false;
    std::optional<FileStamp> stamp_;
    QString text_;
};

}  // namespace corvantis
