/*
 * Opens the history file for one thread and checks it before it is queried. The constructor calls
 * open_checked(), which creates the file if needed, tests whose it is and whether it is sound,
 * then brings the schema up to date. A NotOurs verdict moves the file aside and repeats the
 * opening once on a new one; a Failed verdict leaves the file where it is. The reason for a
 * failure stays in error_, and the connection is found again in Qt's registry by name_.
 */
#include "history/historydatabase.h"

#include "core/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace corvantis {
namespace {

// "CRVH" in SQLite's application id: what tells this program's history from any other database.
constexpr qint64 APPLICATION_ID = 0x43525648;
// A file with a higher number is set aside, one with a lower number runs the statements below
// again. They skip a table that exists, so raising the number alone adds no column to it.
constexpr int SCHEMA_VERSION = 1;

// Qt keeps connections by name for the whole process, and adding a name again replaces the
// connection that had it. The counter gives each HistoryConnection its own name, whichever thread
// makes it.
std::atomic<quint64> connections{0};

const char* const SCHEMA = R"(CREATE TABLE IF NOT EXISTS passes (
    id INTEGER PRIMARY KEY,
    started_ms INTEGER NOT NULL,
    ended_ms INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    unchanged INTEGER NOT NULL DEFAULT 0,
    files_new INTEGER NOT NULL DEFAULT 0,
    files_changed INTEGER NOT NULL DEFAULT 0,
    files_unmodified INTEGER NOT NULL DEFAULT 0,
    bytes_added INTEGER NOT NULL DEFAULT 0,
    total_bytes INTEGER NOT NULL DEFAULT 0,
    snapshot_id TEXT NOT NULL DEFAULT '',
    backup_key TEXT NOT NULL DEFAULT '',
    from_snapshot INTEGER NOT NULL DEFAULT 0))";

// The second index leaves out empty keys: rows without a key can be many, while a backup_key that
// is set occurs at most once.
const char* const INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS passes_by_start ON passes (started_ms)",
    "CREATE UNIQUE INDEX IF NOT EXISTS passes_by_backup ON passes (backup_key) WHERE backup_key <> ''",
};

std::optional<QVariant> single_value(QSqlDatabase& database, const QString& statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement) || !query.next())
        return std::nullopt;
    return query.value(0);
}

bool run(QSqlDatabase& database, const QString& statement)
{
    QSqlQuery query(database);
    return query.exec(statement);
}

// SQLite would create a missing file with the process's default permissions, so an empty one is
// made and narrowed to the owner first. SQLite takes an empty file for a new database.
bool create_private_file(const QString& path)
{
    if (QFile::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

QString HISTORY_PATH()
{
    return QDir(HOME_PATH()).filePath(QStringLiteral("history.sqlite"));
}

void remove_history_log(const QString& path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

HistoryConnection::HistoryConnection()
    : name_(QStringLiteral("history-%1").arg(++connections))
{
    if (open_checked() != Opening::NotOurs)
        return;
    // Not this program's history, or damaged: kept aside for a look, and a new one begun.
    const QString aside
        = QDir(HOME_PATH())
              .filePath(QStringLiteral("history-set-aside-%1.sqlite")
                            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))));
    // The file must be closed before it is renamed, and the name free for the second
    // open_checked().
    QSqlDatabase::removeDatabase(name_);
    remove_history_log(HISTORY_PATH());
    if (!QFile::rename(HISTORY_PATH(), aside)) {
        error_ = QStringLiteral("the history file cannot be set aside");
        return;
    }
    set_aside_ = true;
    // valid() looks at this text alone, so the first attempt's reason must go.
    error_.clear();
    if (open_checked() == Opening::NotOurs)
        error_ = QStringLiteral("a new history file cannot be made");
}

HistoryConnection::~HistoryConnection()
{
    {
        // This handle must be gone before removeDatabase(), hence the block.
        QSqlDatabase database = QSqlDatabase::database(name_, false);
        if (database.isValid())
            database.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase HistoryConnection::database() const
{
    return QSqlDatabase::database(name_, false);
}

HistoryConnection::Opening HistoryConnection::open_checked()
{
    if (!create_private_file(HISTORY_PATH())) {
        error_ = QStringLiteral("the history file cannot be made");
        return Opening::Failed;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    database.setDatabaseName(HISTORY_PATH());
    // A writer holds the file for a moment: a reader waits rather than failing.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open()) {
        error_ = QStringLiteral("the history cannot be opened: %1").arg(database.lastError().text());
        return Opening::Failed;
    }
    // Opening does not read the file yet, so one that is no database is found out by these
    // queries.
    const std::optional<QVariant> application = single_value(database, QStringLiteral("PRAGMA application_id"));
    const std::optional<QVariant> version = single_value(database, QStringLiteral("PRAGMA user_version"));
    const std::optional<QVariant> tables = single_value(database, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!application || !version || !tables) {
        error_ = QStringLiteral("the history file is not a database");
        return Opening::NotOurs;
    }
    // A new file has application id 0 and no tables. A foreign database with id 0 and three tables
    // is not fresh, and its id then fails the next test.
    const bool fresh = application->toLongLong() == 0 && tables->toLongLong() == 0;
    if (!fresh && (application->toLongLong() != APPLICATION_ID || version->toInt() > SCHEMA_VERSION)) {
        error_ = QStringLiteral("the history file belongs to something else");
        return Opening::NotOurs;
    }
    if (single_value(database, QStringLiteral("PRAGMA quick_check")).value_or(QVariant()).toString()
        != QLatin1String("ok")) {
        error_ = QStringLiteral("the history file is damaged");
        return Opening::NotOurs;
    }
    // SQLite cannot switch to WAL inside a transaction, so this comes before it.
    bool ready = run(database, QStringLiteral("PRAGMA journal_mode=WAL"))
        && run(database, QStringLiteral("PRAGMA synchronous=NORMAL"));
    begun_ = fresh;
    if (fresh || version->toInt() < SCHEMA_VERSION) {
        // Table, indexes, id and version are committed together: a kill in between leaves the file
        // as it was.
        ready = ready && database.transaction() && run(database, QString::fromLatin1(SCHEMA));
        for (const char* index : INDEXES)
            ready = ready && run(database, QString::fromLatin1(index));
        ready = ready && run(database, QStringLiteral("PRAGMA application_id=%1").arg(APPLICATION_ID))
            && run(database, QStringLiteral("PRAGMA user_version=%1").arg(SCHEMA_VERSION)) && database.commit();
    }
    if (!ready) {
        error_ = QStringLiteral("the history cannot be prepared: %1").arg(database.lastError().text());
        return Opening::Failed;
    }
    return Opening::Ready;
}

}  // namespace corvantis
