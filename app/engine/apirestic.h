#pragma once

#include "engine/engineprocess.h"
#include "engine/finishedrun.h"
#include "engine/resticcommands.h"
#include "engine/restorefilter.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// The engine operations. Each takes the computer record and a password (the current one for
// add_password); the repository password the engine gets is the record's own, except for the two
// key operations that take a RepositoryPassword. Settings are read from the shared configuration
// at the moment of the call; an upload limit or cache age that cannot be read counts as a new
// configuration's (no limit, 30 days), a thread count that cannot be read sets no bound. Nothing
// here judges the engine's exit status or standard output: the callers do. A run whose storage
// refuses the credentials or stays unreachable is ended (engine/storagewatch.h), and the finished
// run or the child says why. Safe to call from several threads at once.

// Waits; standard output and standard error captured.
FinishedRun init_repo(const QJsonObject& computer, const QString& password);
// Starts; standard output read as JSON lines, standard error appended to log_file.
std::unique_ptr<EngineProcess> run_backup(const QJsonObject& computer, const QString& password,
                                          const QString& log_file);
// Waits; standard output captured.
FinishedRun list_snapshots(const QJsonObject& computer, const QString& password);
FinishedRun add_tag(const QJsonObject& computer, const QString& password, const QString& tag,
                    const QString& snapshot_id);
// Starts; standard output read as JSON lines, the snapshot first and then one line per node of
// its file list, so that a caller can take the list in while the engine writes it; standard error
// goes to the client's own.
std::unique_ptr<EngineProcess> start_listing_files(const QJsonObject& computer, const QString& password,
                                                   const QString& snapshot_id);
// Starts the restore copy of the engine; standard output read as text lines, standard error
// appended to log_file. The filter must outlive the child.
std::unique_ptr<EngineProcess> run_restore(const QJsonObject& computer, const QString& password,
                                           const QString& snapshot_id, const QString& target,
                                           const RestoreFilter& filter, const QString& log_file,
                                           ExistingFiles existing = ExistingFiles::Keep);
// Starts; standard output read as bytes, one JSON array of the backups that hold a match, each
// with its matches; standard error goes to the client's own. Searches the backups named, or all
// when none are.
std::unique_ptr<EngineProcess> start_finding(const QJsonObject& computer, const QString& password,
                                             const QString& pattern, const QStringList& snapshot_ids);
// Waits; standard output captured.
FinishedRun run_prune(const QJsonObject& computer, const QString& password);
// The keys of a repository. Wait; standard output and standard error captured. The caller
// writes the new password's file. Listing prints the keys as a JSON array.
FinishedRun add_password(const QJsonObject& computer, const QString& old_password, const QString& password_file);
FinishedRun list_passwords(const QJsonObject& computer, const QString& password);
FinishedRun delete_password_by_key(const QJsonObject& computer, const QString& password, const QString& key);
// A repository password other than the record's, for the password change alone
// (engine/resticenv.h). A type of its own, so that no call hands the engine a password other than
// the record's by accident.
struct RepositoryPassword {
    QString text;
};
FinishedRun list_passwords(const QJsonObject& computer, const RepositoryPassword& opened_with);
FinishedRun delete_password_by_key(const QJsonObject& computer, const RepositoryPassword& opened_with,
                                   const QString& key);
// Wait; the engine writes to the client's own output.
FinishedRun run_forget_snapshots_policy(const QJsonObject& computer, const QString& password);
FinishedRun run_cache_cleanup(const QJsonObject& computer, const QString& password);
FinishedRun unlock_repo(const QJsonObject& computer, const QString& password);

}  // namespace corvantis
