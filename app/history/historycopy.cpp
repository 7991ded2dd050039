/*
 * Moves the history between its working place and a per-user copy: out through SQLite's VACUUM
 * INTO, back by a plain rename. Each move clears the target's database and log files first,
 * because VACUUM INTO refuses a file with content, QFile::rename does not overwrite, and SQLite
 * could replay a stale log into a different database.
 */
#include "history/historycopy.h"

#include "core/config.h"
#include "core/paths.h"
#include "history/historydatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace corvantis {
namespace {

void remove_history_files(const QString& path)
{
    QFile::remove(path);
    remove_history_log(path);
}

}  // namespace

QString user_history_path(const QString& username)
{
    QString name = user_config_file_name(username);
    // Takes off four characters: "ann.ini" becomes "ann" and then "ann.history.sqlite".
    name.chop(int(QStringLiteral(".ini").size()));
    return QDir(HOME_PATH()).filePath(name + QStringLiteral(".history.sqlite"));
}

bool keep_history_for(const QString& username)
{
    if (!QFile::exists(HISTORY_PATH()))
        return false;
    const QString copy = user_history_path(username);
    remove_history_files(copy);
    {
        // The block closes this connection before the history's files are removed below.
        const HistoryConnection connection;
        if (!connection.valid())
            return false;
        QSqlQuery query(connection.database());
        // A consistent copy of everything committed, whatever is still in the log.
        query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(copy);
        if (!query.exec())
            return false;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    remove_history_files(HISTORY_PATH());
    return true;
}

bool bring_back_history(const QString& username)
{
    const QString copy = user_history_path(username);
    if (!QFile::exists(copy))
        return false;
    remove_history_files(HISTORY_PATH());
    return QFile::rename(copy, HISTORY_PATH());
}

}  // namespace corvantis
