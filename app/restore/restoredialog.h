#pragma once

#include "engine/foldermap.h"
#include "engine/resticcommands.h"
#include "restore/inplaceoutcome.h"
#include "restore/recentfoldermaps.h"
#include "restore/restorepreview.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace Ui {
class RestoreDialog;
}

namespace corvantis {

class BackupBrowsing;
class LoadingDialog;
class QLazyTreeWidget;
class Worker;

// Lets the person pick a backup of one computer, tick files and folders in its tree (or find them
// with the search field) and restore them into a folder of their choice. It runs one worker
// (core/worker.h) at a time (the backup list, one backup's tree, the restore) and keeps its
// controls disabled meanwhile; the workers report through queued signals.
//
// The chosen files, or the whole backup when none are ticked, can also go back to where they were:
// the engine's dry run first tells what would change (restore/restorepreviewthread.h), a
// RestorePreviewDialog shows it and takes the person's choices, and only then the files are
// written (restore/restoreinplacethread.h); the message after it says what was done and offers to
// open the place and the folder of the files kept aside.
//
// A backup's tree, once listed, is kept for the dialog's life (and on disk by the listing thread),
// so going back to it needs no engine. Before a restore the person picks the target folder and,
// when it already holds files of the restore, whether to replace or keep them; afterwards they are
// told the folder the files really went to, and which chosen files did not come back, by name,
// when the engine left any behind. A file's versions open in a VersionsDialog, from which
// one version is restored alone.
//
// The backup on show, or a folder of it, can also be browsed in the file manager: the program's one
// mount of a backup (restore/backupbrowsing.h), which outlives the dialog, shows it. Where the
// system offers no FUSE, the person is told why and offered a restore of the folder instead.
//
// Closing the dialog stops the thread that runs, after asking when that is a restore; a stopped
// thread ends its engine child and deletes itself once finished, so nothing of it outlives its
// work. When the backups cannot be listed the person is told and the dialog closes. GUI thread only.
class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    RestoreDialog(qint64 computer_id, BackupBrowsing& browsing, QWidget* parent = nullptr);
    ~RestoreDialog() override;

    QLazyTreeWidget* snapshot_tree_widget() const { return snapshot_tree_widget_; }

    void snapshots_loaded(const QList<QJsonObject>& snapshots, bool ok);
    void load_current_snapshot();
    void snapshot_loaded(std::shared_ptr<const FolderMap> tree, const QString& computer_name);
    void snapshot_load_failed();
    void restore();
    // Previews, then restores the chosen files (all when none are ticked) to their original place.
    void restore_to_original_place();
    void previewed(const RestorePreview& preview);
    void restored_in_place(const InPlaceOutcome& outcome);
    // Opens the versions of a file of the backup on show, any of which may then be restored.
    void show_versions(const QString& path);
    void restore_version(const QString& snapshot_id, const QString& path);
    // Puts that version of the file on disk, read-only, and opens it with the desktop's
    // application for its kind (restore/openversionthread.h), beside whatever else runs.
    void open_version(const QString& snapshot_id, const QString& path);
    // Shows `path` (a folder; the top of the backup when empty) of the backup on show in the file
    // manager.
    void browse(const QString& path);
    void update_restore_status(const QString& current_progress);
    void restored(const QString& target);
    // Names the chosen files that did not come back, and where the others went, if anything did.
    void restored_in_part(const QString& target, const QStringList& not_restored, bool others_restored);
    void restore_failed();

    void loading_backups_gui_state();
    void restoring_gui_state();
    void reset_gui_state();
    void reset_loading_dialogs();
    void reset_loading_backup_dialog();
    void set_elements_enabled(bool value);

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void run(Worker* thread);
    void stop_running_thread();
    // Tells how a restore ended and offers to open `place`, where the restored files are.
    void tell_restored(const QString& title, const QString& text, const QString& place);
    void search();
    // Neither the backups nor a backup's tree could be had.
    void warn_load_failed();
    // Asks before a restore: what to do with files the target holds already, or only whether to
    // start. Nothing when the person cancels.
    std::optional<ExistingFiles> ask_about_existing_files(const QString& folder, const QStringList& paths,
                                                          const QString& place);
    // Asks where to, and what to do with files there, then restores `paths` of the backup.
    void start_restore(const QString& snapshot_id, const QStringList& paths, std::shared_ptr<const FolderMap> tree);

    std::unique_ptr<Ui::RestoreDialog> ui_;
    const qint64 computer_id_;
    BackupBrowsing& browsing_;
    QLazyTreeWidget* snapshot_tree_widget_;
    LoadingDialog* file_tree_loading_dialog_;
    LoadingDialog* restoring_loading_dialog_;
    // The one thread at work; a RestoreThread while restoring.
    QPointer<Worker> running_;
    // The version being put on disk to be opened, if any.
    QPointer<Worker> opening_;
    QTimer search_delay_;
    // The maps of the backups shown so far, so that going back to one needs no engine run.
    RecentFolderMaps recent_maps_{RECENT_FOLDER_MAPS_BYTES};
    // The backup whose tree is loading.
    QString loading_snapshot_id_;
    // Where the running restore puts its files, for the message once it is done.
    QString restored_place_;
    // What a restore to the original place restores, from its preview until it is started.
    struct InPlaceRequest {
        QString snapshot_id;
        QStringList paths;
        std::shared_ptr<const FolderMap> tree;
    };
    InPlaceRequest in_place_;
};

}  // namespace corvantis
