/*
 * Builds the history's record for each way a pass can end, starting from a default PassRecord, so
 * whatever a function does not set keeps its default.
 */
#include "backup/passrecording.h"

namespace corvantis {

PassRecord backed_up_pass(const QDateTime& started, const QDateTime& ended, const QJsonObject& summary)
{
    PassRecord pass;
    pass.started = started;
    pass.ended = ended;
    read_backup_figures(summary, pass);
    // A summary without this value, or with one that is not a string, gives an empty id.
    pass.snapshot_id = summary.value(QStringLiteral("snapshot_id")).toString();
    return pass;
}

PassRecord unchanged_pass(const QDateTime& started, const QDateTime& ended, qint64 files, qint64 bytes)
{
    PassRecord pass;
    pass.started = started;
    pass.ended = ended;
    pass.unchanged = true;
    // Nothing was stored, so all the files count as unmodified.
    pass.files_unmodified = files;
    pass.total_bytes = bytes;
    return pass;
}

PassRecord pass_without_backup(const QDateTime& started, const QDateTime& ended, PassRecord::Outcome outcome,
                               const QString& reason)
{
    PassRecord pass;
    pass.started = started;
    pass.ended = ended;
    pass.outcome = outcome;
    pass.reason = reason;
    return pass;
}

}  // namespace corvantis
