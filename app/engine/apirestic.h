#pragma once

#include "engine/engineprocess.h"
#include "engine/finishedrun.h"
#include "engine/repository.h"
#include "engine/resticcommands.h"
#include "engine/restorefilter.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// The engine operations, each on one repository (engine/repository.h). Settings are read from the
// shared configuration at the moment of the call; an upload limit or cache age that cannot be read
// counts as a new configuration's (no limit, 30 days), a thread count that cannot be read sets no
// bound. Nothing here judges the engine's exit status or standard output: the callers do. A run
// whose storage refuses the credentials or stays unreachable is ended (engine/storagewatch.h), and
// the finished run or the child says why. Safe to call from several threads at once.

// Waits; standard output and standard error captured.
FinishedRun init_repo(const Repository& repository);
// Starts; standard output read as JSON lines, standard error appended to log_file.
std::unique_ptr<EngineProcess> run_backup(const Repository& repository, const QString& log_file);
// Waits; standard output captured.
FinishedRun list_snapshots(const Repository& repository);
FinishedRun add_tag(const Repository& repository, const QString& tag, const QString& snapshot_id);
// Starts; standard output read as JSON lines, the snapshot first and then one line per node of
// its file list, so that a caller can take the list in while the engine writes it; standard error
// goes to the client's own.
std::unique_ptr<EngineProcess> start_listing_files(const Repository& repository, const QString& snapshot_id);
// Starts the restore copy of the engine; standard output read as text lines, standard error
// appended to log_file. The filter must outlive the child.
std::unique_ptr<EngineProcess> run_restore(const Repository& repository, const QString& snapshot_id,
                                           const QString& target, const RestoreFilter& filter, const QString& log_file,
                                           ExistingFiles existing = ExistingFiles::Keep);
// Starts one run of a restore to the original place (engine/resticcommands.h); standard output read
// as JSON lines, standard error appended to log_file. The filter must outlive the child.
std::unique_ptr<EngineProcess> run_restore_in_place(const Repository& repository, const QString& snapshot_id,
                                                    const RestoreFilter& filter, InPlaceRun run,
                                                    const QString& log_file);
// Starts; standard output read as bytes, one JSON array of the backups that hold a match, each
// with its matches; standard error goes to the client's own. Searches the backups named, or all
// when none are.
std::unique_ptr<EngineProcess> start_finding(const Repository& repository, const QString& pattern,
                                             const QStringList& snapshot_ids);
// Waits; standard error captured. Writes one file of a backup to `target`.
FinishedRun dump_file(const Repository& repository, const QString& snapshot_id, const QString& path,
                      const QString& target);
// Starts the engine's serving of the repository as a folder at `mount_point`; standard output
// read as text lines, standard error appended to log_file.
std::unique_ptr<EngineProcess> start_mount(const Repository& repository, const QString& mount_point,
                                           const QString& log_file);
// Waits; standard output captured.
FinishedRun run_prune(const Repository& repository);
// The keys of a repository. Wait; standard output and standard error captured. The caller
// writes the new password's file. Listing prints the keys as a JSON array.
FinishedRun add_password(const Repository& repository, const QString& password_file);
FinishedRun list_passwords(const Repository& repository);
FinishedRun delete_password_by_key(const Repository& repository, const QString& key);
// Wait; the engine writes to the client's own output.
FinishedRun run_forget_snapshots_policy(const Repository& repository);
FinishedRun run_cache_cleanup(const Repository& repository);
FinishedRun unlock_repo(const Repository& repository);

}  // namespace corvantis
