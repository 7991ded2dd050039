#pragma once

#include "history/historydatabase.h"
#include "history/passrecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace corvantis {

// The backup passes of this computer, as the history database (history/historydatabase.h) keeps
// them: written by the backup thread, one pass a transaction, read by the windows. Each object
// holds a connection of its own and belongs to the thread that made it.
//
// Bounded: beyond its most passes the oldest go. A backup is in the history once: a pass and a
// backup's own summary of the same backup (the same backup key) are one row, the pass's, which
// takes the id the backup has at the latest listing. Failures: the calls return
// false or nothing, and error() says why; a history that cannot be written never stops a backup.
// More than eleven years of hourly passes.
constexpr int MAX_PASSES = 100000;

class PassHistory {
public:
    // Keeps at most `most_passes`.
    explicit PassHistory(int most_passes = MAX_PASSES);

    bool valid() const { return connection_.valid(); }
    // Why the history cannot be opened, or why the last call failed.
    QString error() const { return connection_.valid() ? failure_ : connection_.error(); }
    // The file was not this program's history, or damaged, and a new one was begun.
    bool set_aside() const { return connection_.set_aside(); }
    // Opening began the history (the first time, or after setting a file aside): the backups made
    // before are not in it until a snapshot listing fills them in.
    bool begun() const { return connection_.begun(); }

    bool record(const PassRecord& pass);
    // The passes that started in [from, to), oldest first.
    QList<PassRecord> passes(const QDateTime& from, const QDateTime& to) const;
    // Adds the backups of the engine's snapshot list that the history lacks, from the summary
    // each keeps (the engine writes one since its version 0.17; older backups have none and stay
    // out). Returns how many were added.
    int fill_from_snapshots(const QList<QJsonObject>& snapshots);

private:
    HistoryConnection connection_;
    const int most_passes_;
    mutable QString failure_;
};

}  // namespace corvantis
