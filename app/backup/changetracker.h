#pragma once

#include "backup/selectionfiles.h"
#include "platform/folderwatch.h"

#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

namespace corvantis {

// What the program knows of changes to the selection since its last full backup: the folder
// watch (platform/folderwatch.h), armed just before each engine backup starts, and what that
// backup covered. The backup service holds it and lends it to each backup thread it starts, so
// that Backup Now or a restart, which replace the thread, forget nothing. The decision itself is
// backup/fullpassrule.h.
//
// Any thread. Arming walks the selection's folders and so blocks its caller for a moment; nothing
// here fails: a watch that cannot be kept only means that every pass runs the engine.
class ChangeTracker final {
public:
    struct Totals {
        qint64 files = 0;
        qint64 bytes = 0;
    };

    // Either why this pass needs the engine, for the log, or nothing and the totals of the last
    // full backup, which a pass without the engine reports as its own.
    struct Verdict {
        std::optional<QString> full_pass_reason;
        Totals unchanged_totals;
    };
    // `selection`: as the pass has just written it.
    Verdict verdict(bool forced, const WrittenSelection& selection);
    // The engine's backup of `selection` is about to start: from now on a change counts against it.
    void backup_starting(const WrittenSelection& selection);
    // That backup finished, unstopped, with these totals: it is the new base.
    void backed_up(Totals totals);
    // The computer slept: the next pass runs the engine.
    void slept();

private:
    std::mutex arming_;
    std::mutex mutex_;
    FolderWatch watch_;
    // The backup under way: when it started and what it covers.
    std::optional<QDateTime> starting_at_;
    QString starting_selection_;
    // The base: the last full backup that finished.
    std::optional<QDateTime> backed_up_at_;
    QString backed_up_selection_;
    std::optional<Totals> totals_;
    bool slept_ = false;
};

}  // namespace corvantis
