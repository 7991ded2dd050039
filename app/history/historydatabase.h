#pragma once

#include <QString>

class QSqlDatabase;

namespace corvantis {

// The history's file, history.sqlite in the home folder: SQLite through Qt SQL, in WAL mode, so
// that a window reads while the backup thread writes and a kill at any moment leaves the last
// committed pass in place. The file is this user's alone (0600, as the home folder is).
//
// Each thread opens a connection of its own (Qt SQL connections belong to the thread that opened
// them). Opening checks that the file is this program's history and passes SQLite's quick check;
// a file that is not, or is damaged, is moved aside as history-set-aside-<time>.sqlite (kept for a
// look, never read again) and a new one made, which the snapshots' own summaries fill again.
// Failures: valid() is false and error() says why; the program then runs without a history.
class HistoryConnection {
public:
    HistoryConnection();
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    bool valid() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // The file was set aside while opening: a new, empty history stands in its place.
    bool set_aside() const { return set_aside_; }
    // This connection began the history: it holds nothing yet, not even the backups made before.
    bool begun() const { return begun_; }
    QSqlDatabase database() const;

private:
    enum class Opening { Ready, NotOurs, Failed };
    Opening open_checked();

    QString name_;
    QString error_;
    bool set_aside_ = false;
    bool begun_ = false;
};

QString HISTORY_PATH();

// Removes the write-ahead log and its index that SQLite keeps beside the database file at `path`.
void remove_history_log(const QString& path);

}  // namespace corvantis
