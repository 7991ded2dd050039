/*
 * Copies five figures and the backup key from an engine summary into a pass, leaving the pass's
 * other fields as they were.
 */
#include "history/passrecord.h"

namespace corvantis {

void read_backup_figures(const QJsonObject& summary, PassRecord& pass)
{
    // A missing member reads as 0, or as an empty key, and replaces what the pass held.
    pass.files_new = summary.value(QStringLiteral("files_new")).toInteger();
    pass.files_changed = summary.value(QStringLiteral("files_changed")).toInteger();
    pass.files_unmodified = summary.value(QStringLiteral("files_unmodified")).toInteger();
    pass.bytes_added = summary.value(QStringLiteral("data_added")).toInteger();
    pass.total_bytes = summary.value(QStringLiteral("total_bytes_processed")).toInteger();
    pass.backup_key = summary.value(QStringLiteral("backup_start")).toString();
}

}  // namespace corvantis
