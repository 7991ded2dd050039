/*
 * Keeps passes as rows of one table, from two sources: record() writes a pass as it happened,
 * fill_from_snapshots() adds what the snapshots' summaries tell. The two meet on backup_key, whose
 * unique index admits a key once: a recorded pass replaces a summary's row, while a summary does
 * not replace a row already held. Both work in one transaction that trims the table to
 * most_passes_ before the commit, and roll back when a statement fails. passes() reads the rows
 * back by start time.
 */
#include "history/passhistory.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace corvantis {
namespace {

// One order for three places: the names here, the values bound in insert() and the indexes 0 to 12
// read in passes(). A column added in one must take the same position in the others, with one more
// placeholder in insert().
const char* const COLUMNS = "started_ms, ended_ms, outcome, reason, unchanged, files_new, files_changed, "
                            "files_unmodified, bytes_added, total_bytes, snapshot_id, backup_key, from_snapshot";

// These words are stored in the file. Changing one makes rows written with the old word read as
// Failed through outcome_of().
QString outcome_word(PassRecord::Outcome outcome)
{
    switch (outcome) {
    case PassRecord::Outcome::BackedUp:
        return QStringLiteral("backed_up");
    case PassRecord::Outcome::Stopped:
        return QStringLiteral("stopped");
    case PassRecord::Outcome::HeldBack:
        return QStringLiteral("held_back");
    case PassRecord::Outcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// A word no version wrote reads as a failure: never as a backup that may not have happened.
PassRecord::Outcome outcome_of(const QString& word)
{
    for (const PassRecord::Outcome outcome :
         {PassRecord::Outcome::BackedUp, PassRecord::Outcome::Stopped, PassRecord::Outcome::HeldBack}) {
        if (word == outcome_word(outcome))
            return outcome;
    }
    return PassRecord::Outcome::Failed;
}

// A text as the columns hold it: Qt binds a null text as NULL, which they refuse.
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// The rows hold an instant in milliseconds without a zone, so a time comes back in UTC whatever
// zone it was recorded in.
QDateTime utc_time(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A snapshot without a summary yields an empty object here, so its times are invalid and it gives
// no pass.
std::optional<PassRecord> from_summary(const QJsonObject& snapshot)
{
    const QJsonObject summary = snapshot.value(QStringLiteral("summary")).toObject();
    const QString id = snapshot.value(QStringLiteral("id")).toString();
    const QDateTime started
        = QDateTime::fromString(summary.value(QStringLiteral("backup_start")).toString(), Qt::ISODateWithMs);
    const QDateTime ended
        = QDateTime::fromString(summary.value(QStringLiteral("backup_end")).toString(), Qt::ISODateWithMs);
    if (id.isEmpty() || !started.isValid() || !ended.isValid())
        return std::nullopt;
    PassRecord pass;
    pass.started = started;
    pass.ended = ended;
    read_backup_figures(summary, pass);
    pass.snapshot_id = id;
    pass.from_snapshot = true;
    return pass;
}

// How many rows went in (none when the verb ignores a backup already held); -1 on failure.
int insert(QSqlDatabase& database, const PassRecord& pass, const QString& verb, QString& failure)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("%1 INTO passes (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(verb, QString::fromLatin1(COLUMNS)));
    for (const QVariant& value :
         {QVariant(pass.started.toMSecsSinceEpoch()), QVariant(pass.ended.toMSecsSinceEpoch()),
          QVariant(outcome_word(pass.outcome)), QVariant(text(pass.reason)), QVariant(pass.unchanged ? 1 : 0),
          QVariant(pass.files_new), QVariant(pass.files_changed), QVariant(pass.files_unmodified),
          QVariant(pass.bytes_added), QVariant(pass.total_bytes), QVariant(text(pass.snapshot_id)),
          QVariant(text(pass.backup_key)), QVariant(pass.from_snapshot ? 1 : 0)})
        query.addBindValue(value);
    if (!query.exec()) {
        failure = query.lastError().text();
        return -1;
    }
    return query.numRowsAffected();
}

// Called when the insert was ignored: the row is found by backup_key, and its figures, outcome and
// from_snapshot stay as they are.
bool current_id(QSqlDatabase& database, const PassRecord& pass, QString& failure)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("UPDATE passes SET snapshot_id = ? WHERE backup_key = ?"));
    query.addBindValue(pass.snapshot_id);
    query.addBindValue(pass.backup_key);
    if (query.exec())
        return true;
    failure = query.lastError().text();
    return false;
}

// Keeps the latest starts, the higher id first among equal ones. With a limit of 2 and starts 100,
// 200, 200 and 300 for ids 1 to 4, rows 4 and 3 stay, 1 and 2 go. A limit of 0 empties the table.
bool keep_bounded(QSqlDatabase& database, int most_passes, QString& failure)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "DELETE FROM passes WHERE id NOT IN (SELECT id FROM passes ORDER BY started_ms DESC, id DESC LIMIT ?)"));
    query.addBindValue(most_passes);
    if (query.exec())
        return true;
    failure = query.lastError().text();
    return false;
}

}  // namespace

PassHistory::PassHistory(int most_passes)
    : most_passes_(most_passes)
{
}

bool PassHistory::record(const PassRecord& pass)
{
    QSqlDatabase database = connection_.database();
    if (!valid())
        return false;
    if (!database.transaction()) {
        failure_ = database.lastError().text();
        return false;
    }
    // A backup's own summary read before its pass was written gives way to the pass.
    bool done = true;
    // Without this delete the unique index would refuse the INSERT below. Only a summary's row
    // gives way: when a recorded pass already holds the key, the INSERT fails and record() returns
    // false with that row untouched.
    if (!pass.backup_key.isEmpty()) {
        QSqlQuery query(database);
        query.prepare(QStringLiteral("DELETE FROM passes WHERE backup_key = ? AND from_snapshot = 1"));
        query.addBindValue(pass.backup_key);
        done = query.exec();
        if (!done)
            failure_ = query.lastError().text();
    }
    // Each step runs only if those before it worked, so failure_ keeps the first error.
    done = done && insert(database, pass, QStringLiteral("INSERT"), failure_) == 1
        && keep_bounded(database, most_passes_, failure_);
    if (!done) {
        database.rollback();
        return false;
    }
    if (!database.commit()) {
        failure_ = database.lastError().text();
        return false;
    }
    return true;
}

// The range takes in its start and leaves out its end, so a pass that starts at midnight falls
// into one of two adjoining days, not both. A failed query gives an empty list, just as a range
// without passes does.
QList<PassRecord> PassHistory::passes(const QDateTime& from, const QDateTime& to) const
{
    QList<PassRecord> passes;
    if (!valid())
        return passes;
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM passes WHERE started_ms >= ? AND started_ms < ? "
                                 "ORDER BY started_ms, id")
                      .arg(QString::fromLatin1(COLUMNS)));
    query.addBindValue(from.toMSecsSinceEpoch());
    query.addBindValue(to.toMSecsSinceEpoch());
    if (!query.exec())
        return passes;
    while (query.next()) {
        PassRecord pass;
        pass.started = utc_time(query.value(0).toLongLong());
        pass.ended = utc_time(query.value(1).toLongLong());
        pass.outcome = outcome_of(query.value(2).toString());
        pass.reason = query.value(3).toString();
        pass.unchanged = query.value(4).toInt() != 0;
        pass.files_new = query.value(5).toLongLong();
        pass.files_changed = query.value(6).toLongLong();
        pass.files_unmodified = query.value(7).toLongLong();
        pass.bytes_added = query.value(8).toLongLong();
        pass.total_bytes = query.value(9).toLongLong();
        pass.snapshot_id = query.value(10).toString();
        pass.backup_key = query.value(11).toString();
        pass.from_snapshot = query.value(12).toInt() != 0;
        passes.append(pass);
    }
    return passes;
}

// Adds all the usable summaries or none, and returns 0 on failure as well as when nothing was new.
// Of five snapshots, one without a summary and one whose backup_key is already held, three are
// added.
int PassHistory::fill_from_snapshots(const QList<QJsonObject>& snapshots)
{
    QSqlDatabase database = connection_.database();
    if (!valid() || !database.transaction())
        return 0;
    int added = 0;
    bool done = true;
    for (const QJsonObject& snapshot : snapshots) {
        const std::optional<PassRecord> pass = from_summary(snapshot);
        if (!pass)
            continue;
        // A backup the history holds already keeps its row, with the id the backup has now.
        const int rows = insert(database, *pass, QStringLiteral("INSERT OR IGNORE"), failure_);
        // 1 is a new row, 0 a backup already held, whose snapshot id is then updated, and -1 a
        // failure that undoes the whole fill.
        done = done && rows >= 0 && (rows == 1 || current_id(database, *pass, failure_));
        added += std::max(rows, 0);
    }
    if (!done || !keep_bounded(database, most_passes_, failure_) || !database.commit()) {
        database.rollback();
        return 0;
    }
    return added;
}

}  // namespace corvantis
