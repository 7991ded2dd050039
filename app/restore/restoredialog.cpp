/*
 * Lets a person pick a backup, tick or search its files, and restore, open or browse them. Picking
 * a backup takes its folder map from recent_maps_ or loads it through a worker, then hands it to
 * the tree widget. Listing, loading, previewing and restoring share one worker slot, running_,
 * with the controls disabled meanwhile; each result clears running_ first. Restore To asks for a
 * folder and then starts, while an in-place restore runs a preview first and starts from the
 * preview's dialog. Fetching one version to open has a slot of its own, opening_, and leaves the
 * controls alone.
 */
#include "restore/restoredialog.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "engine/enginecache.h"
#include "platform/fusemounts.h"
#include "platform/platformidentity.h"
#include "restore/backupbrowsing.h"
#include "restore/backuptime.h"
#include "restore/fileversions.h"
#include "restore/inplacetexts.h"
#include "restore/openversionthread.h"
#include "restore/qlazytreewidget.h"
#include "restore/restoreinplacethread.h"
#include "restore/restorepreviewdialog.h"
#include "restore/restorepreviewthread.h"
#include "restore/restoresearch.h"
#include "restore/restoretarget.h"
#include "restore/restorethread.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"
#include "restore/versionsdialog.h"
#include "ui/interaction.h"
#include "ui/loadingdialog.h"
#include "ui/style.h"
#include "ui_restoredialog.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QUrl>

namespace corvantis {
namespace {

// Why a backup cannot be shown as a folder here, said to the person.
QString fuse_absence_text(FuseAbsence absence)
{
    switch (absence) {
    case FuseAbsence::NoDevice:
        return translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "Showing a backup as a folder needs FUSE, which this computer does not offer (the device /dev/fuse is missing)."));
    case FuseAbsence::DeviceRefused:
        return translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "Showing a backup as a folder needs FUSE, which this computer does not let you use (the device /dev/fuse may not be opened)."));
    case FuseAbsence::NoHelper:
        return translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "Showing a backup as a folder needs the FUSE tools: install the package fuse3, then try again."));
    // None needs no text of its own: browse() comes here only with another value, and the general
    // sentence below serves both of these.
    case FuseAbsence::None:
    case FuseAbsence::NotOnThisSystem:
        break;
    }
    return translate(QStringLiteral("RestoreDialog"), QStringLiteral("This system cannot show a backup as a folder."));
}

// Long enough to let a word be typed before the tree changes under it.
constexpr int SEARCH_DELAY_MS = 250;

// The most files named when some did not come back; a longer list would outgrow the screen.
constexpr qsizetype NOT_RESTORED_NAMED = 10;

// Beside each backup's snapshot id in the list: the id of its tree, for the versions of a file.
constexpr int TREE_ROLE = Qt::UserRole + 1;
// And its time as the engine wrote it, against which files on disk count as newer.
constexpr int TIME_ROLE = Qt::UserRole + 2;

// The folder picked for the last restore of this run, where the picker opens next time.
QString& last_restore_folder()
{
    // One string for all dialogs of this process; start_restore() writes it through the returned
    // reference.
    static QString folder;
    return folder;
}

}  // namespace

RestoreDialog::RestoreDialog(qint64 computer_id, BackupBrowsing& browsing, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::RestoreDialog>())
    , computer_id_(computer_id)
    , browsing_(browsing)
    , snapshot_tree_widget_(new QLazyTreeWidget(this))
    , file_tree_loading_dialog_(new LoadingDialog(this))
    , restoring_loading_dialog_(nullptr)
{
    ui_->setupUi(this);
    snapshot_tree_widget_->setObjectName(QStringLiteral("snapshot_tree_widget"));
    snapshot_tree_widget_->setProperty("styleElement", QStringLiteral("List"));
    style::apply_look(*this);
    // Also sets the plain window title, so it has to come before the loading title further down.
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    ui_->snapshot_tree_layout->addWidget(snapshot_tree_widget_);
    // The tree is made here, not in the form: Tab reaches it between the search and the button.
    setTabOrder(ui_->search_line_edit, snapshot_tree_widget_);
    setTabOrder(snapshot_tree_widget_, ui_->restore_button);
    setTabOrder(ui_->restore_button, ui_->restore_original_button);
    setTabOrder(ui_->restore_original_button, ui_->browse_button);
    ui_->search_status_label->hide();
    // The original place is the path the backup holds, which is a path on this system only on Linux.
    ui_->restore_original_button->setVisible(!is_windows() && !is_mac());
    ui_->restore_button->setFocus();

    connect(ui_->snapshots_combo_box, &QComboBox::currentTextChanged, this, &RestoreDialog::load_current_snapshot);
    connect(ui_->restore_button, &QPushButton::pressed, this, &RestoreDialog::restore);
    connect(ui_->restore_original_button, &QPushButton::pressed, this, &RestoreDialog::restore_to_original_place);
    // An empty path stands for the whole backup, the same value the tree sends for the computer's
    // own item.
    connect(ui_->browse_button, &QPushButton::pressed, this, [this] { browse(QString()); });
    connect(snapshot_tree_widget_, &QLazyTreeWidget::folder_open_requested, this, &RestoreDialog::browse);
    connect(snapshot_tree_widget_, &QLazyTreeWidget::versions_requested, this, &RestoreDialog::show_versions);
    connect(snapshot_tree_widget_, &QLazyTreeWidget::open_requested, this,
            [this](const QString& path) { open_version(ui_->snapshots_combo_box->currentData().toString(), path); });
    search_delay_.setSingleShot(true);
    search_delay_.setInterval(SEARCH_DELAY_MS);
    connect(&search_delay_, &QTimer::timeout, this, &RestoreDialog::search);
    // Each change starts the single-shot timer anew, so only a pause searches: with keys at 0, 100
    // and 200 ms the search runs at about 450 ms.
    connect(ui_->search_line_edit, &QLineEdit::textChanged, this, [this] { search_delay_.start(); });
    ui_->search_line_edit->installEventFilter(this);

    // Nothing can be picked or restored until a tree is on show; reset_gui_state() enables the
    // controls again.
    set_elements_enabled(false);
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Loading Backups. Please Wait...")));
    ui_->snapshots_combo_box->clear();

    // The list is filled by snapshots_loaded(), and its first item then sets off the loading of
    // that backup.
    auto* listing = new SnapshotsThread(computer_id_);
    connect(listing, &SnapshotsThread::loaded, this, &RestoreDialog::snapshots_loaded);
    run(listing);

    reset_loading_backup_dialog();
    const QString restoring = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restoring. Please Wait..."));
    // reset_loading_dialogs() and restoring_gui_state() use this pointer without a null check, so
    // it has to be set before the constructor ends and any result is handled.
    restoring_loading_dialog_ = new LoadingDialog(this, restoring, restoring);
}

RestoreDialog::~RestoreDialog()
{
    // reject() stops only running_, so a version still being fetched outlives the closing of the
    // window and is let go of here.
    let_go_of(opening_, this);
    stop_running_thread();
}

void RestoreDialog::run(Worker* thread)
{
    // This does not stop an earlier worker, so a caller has to make sure that none is left in
    // running_. Signals are connected before this call, since a result sent before its connection
    // would be lost.
    running_ = thread;
    start_worker(thread);
}

void RestoreDialog::stop_running_thread()
{
    let_go_of(running_, this);
}

void RestoreDialog::snapshots_loaded(const QList<QJsonObject>& snapshots, bool ok)
{
    // Cleared before anything else: adding the first item below calls load_current_snapshot(),
    // which lets go of whatever running_ still holds, and reject() would log an ended listing as
    // stopped work.
    running_ = nullptr;
    if (!ok) {
        warn_load_failed();
        reject();
        return;
    }
    if (snapshots.isEmpty()) {
        setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("No Backups Found")));
        inform(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("No Backups Found")),
               translate(
                   QStringLiteral("RestoreDialog"),
                   QStringLiteral(
                       "Your first backup hasn't finished yet. You'll be able to restore files once that happens.")));
        reject();
        return;
    }
    const QLocale locale = chosen_locale();
    for (const QJsonObject& snapshot : snapshots) {
        // The first item added to the empty box becomes the current one, so
        // load_current_snapshot() runs inside this call. The id therefore goes in with the item;
        // the tree id and the time may follow, since loading does not read them.
        ui_->snapshots_combo_box->addItem(backup_time_text(snapshot.value(QStringLiteral("time")).toString(), locale),
                                          snapshot.value(QStringLiteral("id")).toString());
        ui_->snapshots_combo_box->setItemData(ui_->snapshots_combo_box->count() - 1,
                                              snapshot.value(QStringLiteral("tree")).toString(), TREE_ROLE);
        ui_->snapshots_combo_box->setItemData(ui_->snapshots_combo_box->count() - 1,
                                              snapshot.value(QStringLiteral("time")).toString(), TIME_ROLE);
    }
}

void RestoreDialog::load_current_snapshot()
{
    // Whatever still runs belongs to the backup shown before, and its result must not land in this
    // one.
    stop_running_thread();
    // Remembered here because the loaded signal brings a map and a name but no id;
    // snapshot_loaded() files the map under this one.
    loading_snapshot_id_ = ui_->snapshots_combo_box->currentData().toString();
    if (std::optional<RecentFolderMaps::Entry> kept = recent_maps_.find(loading_snapshot_id_)) {
        // A kept map takes the same path as a freshly loaded one, only without a worker or the
        // busy dialog. The entry is a copy, so the name passed by reference stays valid when
        // keep() removes and re-adds the kept one.
        snapshot_loaded(std::move(kept->tree), kept->computer_name);
        return;
    }
    loading_backups_gui_state();
    // The old tree goes before the load starts. Should the load fail, the window is left with an
    // empty tree and no map, not with the files of another backup under this one's name.
    snapshot_tree_widget_->clear_tree();
    auto* loading = new SnapshotThread(loading_snapshot_id_, computer_id_);
    connect(loading, &SnapshotThread::loaded, this, &RestoreDialog::snapshot_loaded);
    connect(loading, &SnapshotThread::failed, this, &RestoreDialog::snapshot_load_failed);
    run(loading);
}

void RestoreDialog::snapshot_loaded(std::shared_ptr<const FolderMap> tree, const QString& computer_name)
{
    running_ = nullptr;
    // This has to come before the move below, which leaves the pointer empty; keep() would then
    // only remove the entry and store nothing.
    recent_maps_.keep(loading_snapshot_id_, {tree, computer_name});
    // The name comes from the record the listing itself was made with; a record without one
    // leaves the root named after the path it stands for.
    snapshot_tree_widget_->initialize(std::move(tree), computer_name.isEmpty() ? QStringLiteral("/") : computer_name);
    reset_gui_state();
    // The text stays in the field when another backup is picked, so the new tree is narrowed to
    // the same search at once.
    if (!ui_->search_line_edit->text().isEmpty())
        search();
}

void RestoreDialog::snapshot_load_failed()
{
    // The failed backup is not put in recent_maps_, so picking it again later starts a new load.
    running_ = nullptr;
    warn_load_failed();
    reset_gui_state();
}

void RestoreDialog::warn_load_failed()
{
    warn(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Load failed")),
         translate(QStringLiteral("RestoreDialog"), QStringLiteral("Failed to load backups.")));
}

void RestoreDialog::restore()
{
    // The id, the ticks and the map are read in one go and describe the same backup. They are
    // passed on as arguments, so the steps that follow do not read the window again for them.
    start_restore(ui_->snapshots_combo_box->currentData().toString(), get_selected_nodes(*snapshot_tree_widget_),
                  snapshot_tree_widget_->shared_folder_map());
}

// Only the first half of an in-place restore: it notes what was chosen in in_place_ and has a
// worker find out what would change. The restore itself starts in previewed(), once the person
// agrees in the preview's dialog.
void RestoreDialog::restore_to_original_place()
{
    in_place_ = {ui_->snapshots_combo_box->currentData().toString(), get_selected_nodes(*snapshot_tree_widget_),
                 snapshot_tree_widget_->shared_folder_map()};
    // This place belongs to an earlier Restore To; an in-place restore reports the place in its
    // outcome instead.
    restored_place_.clear();
    restoring_gui_state();
    // Nothing is restored yet: the window and its busy dialog say what is going on instead.
    const QString checking
        = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Checking what the restore will change..."));
    // These texts have to follow restoring_gui_state(), which writes its own into the same three
    // places.
    setWindowTitle(checking);
    restoring_loading_dialog_->setWindowTitle(checking);
    restoring_loading_dialog_->set_message(checking);
    // The time comes from TIME_ROLE, as the engine wrote it, because the item's text is worded for
    // the chosen language.
    auto* previewing = new RestorePreviewThread(
        computer_id_, in_place_.snapshot_id, backup_moment(ui_->snapshots_combo_box->currentData(TIME_ROLE).toString()),
        in_place_.paths, in_place_.tree);
    connect(previewing, &RestorePreviewThread::previewed, this, &RestoreDialog::previewed);
    connect(previewing, &RestorePreviewThread::failed, this, [this] {
        running_ = nullptr;
        reset_gui_state();
        warn(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Failed")),
             translate(
                 QStringLiteral("RestoreDialog"),
                 QStringLiteral("Corvantis could not find out what the restore would change. Nothing was changed.")));
    });
    run(previewing);
}

void RestoreDialog::previewed(const RestorePreview& preview)
{
    running_ = nullptr;
    // Hides the busy dialog and enables the controls before the preview opens, so that a person
    // who closes the preview without restoring finds the window ready for use.
    reset_gui_state();
    // In place means restored below "/". With nothing ticked the whole backup is meant, so the
    // root's children stand in for the chosen paths when the place is worked out; in_place_.paths
    // itself stays empty for the restore.
    const QString place
        = restored_place(QStringLiteral("/"),
                         in_place_.paths.isEmpty() && in_place_.tree ? in_place_.tree->children(u"/") : in_place_.paths,
                         in_place_.tree.get());
    auto* preview_dialog = new RestorePreviewDialog(preview, place, this);
    preview_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The preview is captured by value: open() returns at once, and the reference passed to this
    // method is gone by the time the person answers. The choice of files is read from in_place_,
    // which has to stay as it was when previewed.
    connect(preview_dialog, &RestorePreviewDialog::restore_requested, this,
            [this, preview](const InPlaceChoice& choice) {
                restoring_gui_state();
                auto* restoring = new RestoreInPlaceThread(computer_id_, in_place_.snapshot_id, in_place_.paths,
                                                           in_place_.tree, preview, choice);
                connect(restoring, &RestoreInPlaceThread::restore_progress_update, this,
                        &RestoreDialog::update_restore_status);
                connect(restoring, &RestoreInPlaceThread::finished_restore, this, &RestoreDialog::restored_in_place);
                run(restoring);
            });
    preview_dialog->open();
}

void RestoreDialog::restored_in_place(const InPlaceOutcome& outcome)
{
    running_ = nullptr;
    reset_gui_state();
    // Without a finished restore or kept files there is no folder worth offering, so a plain
    // warning will do. A restore that did not finish but has a kept folder goes on, so that its
    // files can be reached.
    if (outcome.end != InPlaceOutcome::End::Done && outcome.kept_folder.isEmpty()) {
        warn(this, outcome_title(outcome), outcome_text(outcome));
        return;
    }
    QStringList buttons{translate(QStringLiteral("RestoreDialog"), QStringLiteral("Open Folder"))};
    if (!outcome.kept_folder.isEmpty())
        buttons << translate(QStringLiteral("RestoreDialog"), QStringLiteral("Open Kept Files"));
    buttons << translate(QStringLiteral("RestoreDialog"), QStringLiteral("OK"));
    // The button numbers depend on the kept folder: with one, 0 opens the place, 1 the kept files
    // and 2 is OK; without one, 1 is already OK. This is why the test for 1 below looks at
    // kept_folder again.
    const int answer = choose(this, outcome_title(outcome), outcome_text(outcome), buttons, buttons.size() - 1);
    if (answer == 0)
        interaction().open_url(QUrl::fromLocalFile(outcome.place));
    else if (answer == 1 && !outcome.kept_folder.isEmpty())
        interaction().open_url(QUrl::fromLocalFile(outcome.kept_folder));
}

void RestoreDialog::show_versions(const QString& path)
{
    // Hands over all the listed backups in the order of the box, each with its id, its text and
    // its tree id, so the versions dialog needs no listing of its own.
    QList<BackupOfFile> backups;
    for (int i = 0; i < ui_->snapshots_combo_box->count(); ++i)
        backups.append({ui_->snapshots_combo_box->itemData(i).toString(), ui_->snapshots_combo_box->itemText(i),
                        ui_->snapshots_combo_box->itemData(i, TREE_ROLE).toString()});
    auto* versions = new VersionsDialog(computer_id_, path, backups, this);
    versions->setAttribute(Qt::WA_DeleteOnClose);
    // Queued, so that restore_version() and the folder picker it opens run from the event loop,
    // after the code in the versions dialog that sent the signal has returned.
    connect(versions, &VersionsDialog::restore_requested, this, &RestoreDialog::restore_version, Qt::QueuedConnection);
    connect(versions, &VersionsDialog::open_requested, this, &RestoreDialog::open_version);
    versions->open();
}

void RestoreDialog::open_version(const QString& snapshot_id, const QString& path)
{
    // One at a time: a second request while one is fetched would only open the same kind twice.
    if (opening_)
        return;
    // Does not go through run(): running_ may hold other work, and overwriting it would leave that
    // work out of reach of stop_running_thread().
    auto* opening = new OpenVersionThread(computer_id_, snapshot_id, path);
    connect(opening, &OpenVersionThread::opened, this, [this](const QString& file) {
        // When no application takes the file, its path is shown so that the person can open it by
        // hand.
        if (!interaction().open_url(QUrl::fromLocalFile(file)))
            inform(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Version Ready")),
                   translate(QStringLiteral("RestoreDialog"),
                             QStringLiteral("No application opened it. The version is in %{file}"),
                             {{QStringLiteral("file"), file}}));
    });
    connect(opening, &OpenVersionThread::failed, this, [this] {
        warn(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Open failed")),
             translate(QStringLiteral("RestoreDialog"),
                       QStringLiteral("This version of the file could not be opened.")));
    });
    opening_ = opening;
    start_worker(opening);
}

void RestoreDialog::restore_version(const QString& snapshot_id, const QString& path)
{
    // The request arrives through the event loop, so other work may have started meanwhile; run()
    // would overwrite its worker.
    if (running_)
        return;
    // The map on show is of one backup; another one's paths go to the engine as they are.
    const bool on_show = snapshot_id == ui_->snapshots_combo_box->currentData().toString();
    start_restore(snapshot_id, {path}, on_show ? snapshot_tree_widget_->shared_folder_map() : nullptr);
}

void RestoreDialog::browse(const QString& path)
{
    const QString snapshot_id = ui_->snapshots_combo_box->currentData().toString();
    // There is no id while the list holds no backup.
    if (snapshot_id.isEmpty())
        return;
    const FuseAbsence absence = fuse_absence();
    if (absence == FuseAbsence::None) {
        browsing_.show(computer_id_, snapshot_id, ui_->snapshots_combo_box->currentText(), path);
        return;
    }
    get_logger().info(QStringLiteral("A backup was not browsed. ") + describe(absence));
    const QString title = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Browsing Not Available"));
    const QString text = fuse_absence_text(absence) + QLatin1Char(' ')
        + translate(QStringLiteral("RestoreDialog"),
                    QStringLiteral("You can still open single files of the backup, or restore them."));
    // The whole backup gets only the explanation, while a single folder can be offered for restore
    // instead, as the same button press would otherwise lead nowhere.
    if (path.isEmpty()) {
        inform(this, title, text);
        return;
    }
    const int chosen = choose(this, title, text,
                              {translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore This Folder…")),
                               translate(QStringLiteral("RestoreDialog"), QStringLiteral("Cancel"))},
                              0);
    // Only the first button restores; Cancel is 1 and, like any other answer, does nothing.
    if (chosen == 0)
        start_restore(snapshot_id, {path}, snapshot_tree_widget_->shared_folder_map());
}

void RestoreDialog::start_restore(const QString& snapshot_id, const QStringList& paths,
                                  std::shared_ptr<const FolderMap> tree)
{
    // The remembered folder is empty before the first restore and may have been removed since; in
    // both cases isDir() is false and the picker opens in the home folder.
    const QString start = QFileInfo(last_restore_folder()).isDir() ? last_restore_folder() : QDir::homePath();
    const QString folder = choose_folder(
        this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Choose Where to Restore")), start);
    if (folder.isEmpty())
        return;
    // Remembered as soon as it is picked, even if the question below is then cancelled.
    last_restore_folder() = folder;
    const QString place = restored_place(folder, paths, tree.get());
    const std::optional<ExistingFiles> existing = ask_about_existing_files(folder, paths, place);
    if (!existing)
        return;
    // Set only once the restore is certain to start, for restored() and restored_in_part() to name
    // to the person.
    restored_place_ = place;
    restoring_gui_state();
    auto* restoring = new RestoreThread(computer_id_, snapshot_id, folder, paths, tree, *existing);
    connect(restoring, &RestoreThread::restored, this, &RestoreDialog::restored);
    connect(restoring, &RestoreThread::restored_in_part, this, &RestoreDialog::restored_in_part);
    connect(restoring, &RestoreThread::failed, this, &RestoreDialog::restore_failed);
    connect(restoring, &RestoreThread::restore_progress_update, this, &RestoreDialog::update_restore_status);
    run(restoring);
}

// Settles what happens to files already there; nullopt means the restore is called off. If none is
// in the way, a yes is enough and Keep is returned. Otherwise the person chooses between replacing
// and keeping, and any answer but those two counts as Cancel.
std::optional<ExistingFiles> RestoreDialog::ask_about_existing_files(const QString& folder, const QStringList& paths,
                                                                     const QString& place)
{
    if (!target_holds_restored_files(folder, paths, snapshot_tree_widget_->folder_map())) {
        if (!ask_yes_no(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Start Restore?")),
                        translate(QStringLiteral("RestoreDialog"),
                                  QStringLiteral("You are about to restore to %{path}. Continue?"),
                                  {{QStringLiteral("path"), QDir::toNativeSeparators(place)}})))
            return std::nullopt;
        return ExistingFiles::Keep;
    }
    const int answer = choose(
        this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Replace Existing Files?")),
        translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "%{path} already holds files of this restore. Replace them with the versions from the backup, or keep them and restore only what is missing?"),
            {{QStringLiteral("path"), QDir::toNativeSeparators(place)}}),
        {translate(QStringLiteral("RestoreDialog"), QStringLiteral("Replace")),
         translate(QStringLiteral("RestoreDialog"), QStringLiteral("Keep Existing")),
         translate(QStringLiteral("RestoreDialog"), QStringLiteral("Cancel"))},
        1);
    if (answer == 0)
        return ExistingFiles::Replace;
    if (answer == 1)
        return ExistingFiles::Keep;
    return std::nullopt;
}

void RestoreDialog::update_restore_status(const QString& current_progress)
{
    // Serves both kinds of restore. The progress comes as finished text: "42" gives "In Progress (
    // 42 %)."
    restoring_loading_dialog_->set_message(translate(QStringLiteral("RestoreDialog"),
                                                     QStringLiteral("In Progress ( %{current_progress} %)."),
                                                     {{QStringLiteral("current_progress"), current_progress}}));
}

void RestoreDialog::restored(const QString& target)
{
    running_ = nullptr;
    reset_gui_state();
    // The place worked out before the start is preferred; the worker's target is used only if
    // there is none.
    const QString place = restored_place_.isEmpty() ? target : restored_place_;
    tell_restored(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Complete")),
                  translate(QStringLiteral("RestoreDialog"),
                            QStringLiteral("Your files have been restored to %{path}."),
                            {{QStringLiteral("path"), QDir::toNativeSeparators(place)}}),
                  place);
}

void RestoreDialog::restored_in_part(const QString& target, const QStringList& not_restored, bool others_restored)
{
    running_ = nullptr;
    reset_gui_state();
    QStringList lines{translate(QStringLiteral("RestoreDialog"), QStringLiteral("These files could not be restored:"))};
    // With 12 paths, the first 10 are named and the line after them says "and 2 more"; with
    // exactly 10 that line is left out.
    for (const QString& path : not_restored.mid(0, NOT_RESTORED_NAMED))
        lines << QDir::toNativeSeparators(path);
    if (not_restored.size() > NOT_RESTORED_NAMED)
        lines << translate(QStringLiteral("RestoreDialog"), QStringLiteral("and %{count} more"),
                           {{QStringLiteral("count"), QString::number(not_restored.size() - NOT_RESTORED_NAMED)}});
    const QString title = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Incomplete"));
    // With nothing brought back there is no folder to open, so this ends in a warning without that
    // button. The empty string becomes a blank line when the lines are joined.
    if (!others_restored) {
        lines << QString() << translate(QStringLiteral("RestoreDialog"), QStringLiteral("Nothing was restored."));
        warn(this, title, lines.join(u'\n'));
        return;
    }
    const QString place = restored_place_.isEmpty() ? target : restored_place_;
    lines << QString()
          << translate(QStringLiteral("RestoreDialog"),
                       QStringLiteral("The rest of your files have been restored to %{path}."),
                       {{QStringLiteral("path"), QDir::toNativeSeparators(place)}});
    tell_restored(title, lines.join(u'\n'), place);
}

void RestoreDialog::tell_restored(const QString& title, const QString& text, const QString& place)
{
    const int answer = choose(this, title, text,
                              {translate(QStringLiteral("RestoreDialog"), QStringLiteral("Open Folder")),
                               translate(QStringLiteral("RestoreDialog"), QStringLiteral("OK"))},
                              1);
    if (answer == 0)
        interaction().open_url(QUrl::fromLocalFile(place));
}

void RestoreDialog::restore_failed()
{
    // Cleared before the message is shown, so that closing the window from then on does not ask
    // whether to stop a restore that has already ended.
    running_ = nullptr;
    reset_gui_state();
    inform(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Failed")),
           translate(QStringLiteral("RestoreDialog"), QStringLiteral("Corvantis was unable to restore your files.")));
}

void RestoreDialog::loading_backups_gui_state()
{
    set_elements_enabled(false);
    // Shows the dialog with the texts reset_loading_backup_dialog() gave it last.
    file_tree_loading_dialog_->show();
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Loading File Tree. Please Wait...")));
}

void RestoreDialog::restoring_gui_state()
{
    set_elements_enabled(false);
    // A preview before may have said something else.
    const QString restoring = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restoring. Please Wait..."));
    restoring_loading_dialog_->setWindowTitle(restoring);
    restoring_loading_dialog_->set_message(restoring);
    restoring_loading_dialog_->show();
    setWindowTitle(restoring);
}

void RestoreDialog::reset_gui_state()
{
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Files - Corvantis")));
    // While the window is minimized the busy dialogs are left as they are; changeEvent() hides
    // them when the window state changes again. The controls are enabled either way, which is how
    // changeEvent() knows that the work is over.
    if (!(windowState() & Qt::WindowMinimized))
        reset_loading_dialogs();
    set_elements_enabled(true);
}

void RestoreDialog::reset_loading_dialogs()
{
    restoring_loading_dialog_->hide();
    file_tree_loading_dialog_->hide();
    // The texts are worked out again for the next load, since the cache may have become ready in
    // the meantime.
    reset_loading_backup_dialog();
}

void RestoreDialog::reset_loading_backup_dialog()
{
    // The long notice needs both a cache that is not ready and a configuration that uses one. With
    // the cache turned off, the usual loading text is shown even the first time.
    const bool first_retrieval = !restic_cache_ready() && config().use_cache();
    const QString title = first_retrieval
        ? translate(QStringLiteral("RestoreDialog"), QStringLiteral("Retrieving Backups. Please Wait..."))
        : translate(QStringLiteral("RestoreDialog"), QStringLiteral("Loading File Tree. Please Wait..."));
    file_tree_loading_dialog_->setWindowTitle(title);
    file_tree_loading_dialog_->set_message(
        first_retrieval ? translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "We're retrieving your backups for the first time on this computer. Depending on your backup size and internet speed, this may take up to an hour. Thanks for your patience :-)"))
                        : title);
}

// Disables the controls but not the window, which can still be closed while work runs. The state
// of restore_button also tells changeEvent() whether work is under way.
void RestoreDialog::set_elements_enabled(bool value)
{
    ui_->snapshots_combo_box->setEnabled(value);
    ui_->search_line_edit->setEnabled(value);
    snapshot_tree_widget_->setEnabled(value);
    ui_->restore_button->setEnabled(value);
    ui_->restore_original_button->setEnabled(value);
    ui_->browse_button->setEnabled(value);
}

void RestoreDialog::reject()
{
    // Only the two workers that write files are worth a question; a listing, a load or a preview
    // is stopped without one. With no worker both casts give null and the window just closes.
    if ((qobject_cast<RestoreThread*>(running_.data()) || qobject_cast<RestoreInPlaceThread*>(running_.data()))
        && !ask_yes_no(
            this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Stop Restore?")),
            translate(
                QStringLiteral("RestoreDialog"),
                QStringLiteral("Corvantis is still restoring your files. Stop the restore and close this window?"))))
        return;
    // Read again after the question, since the restore may have ended while it was open.
    if (running_)
        get_logger().info(QStringLiteral("Restore dialog closed while its work ran; the work is stopped."));
    stop_running_thread();
    reset_loading_dialogs();
    QDialog::reject();
}

void RestoreDialog::changeEvent(QEvent* event)
{
    // Hides what reset_gui_state() left showing while minimized. During work the button is
    // disabled, so the busy dialog stays.
    if (event->type() == QEvent::WindowStateChange && ui_ && ui_->restore_button->isEnabled())
        reset_loading_dialogs();
    QDialog::changeEvent(event);
}

// Return in the search field searches at once. Left to the dialog, it would also press the default
// button, Restore To.
bool RestoreDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The test for KeyPress is what makes the cast to QKeyEvent valid. Key_Enter is the key of the
    // number pad, and returning true keeps the event from going further.
    if (watched == ui_->search_line_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RestoreDialog::search()
{
    // Return comes here directly, so a delay still running would repeat the same search.
    search_delay_.stop();
    const QString text = ui_->search_line_edit->text().trimmed();
    const FolderMap* tree = snapshot_tree_widget_->folder_map();
    // No map is held after a failed load; the text stays in the field, and snapshot_loaded()
    // searches once a tree arrives.
    if (!tree)
        return;
    // The text is trimmed, so a field of blanks counts as empty and brings the whole tree back.
    if (text.isEmpty()) {
        snapshot_tree_widget_->clear_matches();
        ui_->search_status_label->hide();
        return;
    }
    // The same result feeds the tree and the status line, so the two agree on what was found.
    const FolderMap::Matches matches = tree->search(text, SEARCH_SHOWN_LIMIT);
    snapshot_tree_widget_->show_matches(matches.paths);
    ui_->search_status_label->setText(search_status_text(text, matches));
    ui_->search_status_label->show();
}

void RestoreDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Files - Corvantis")));
    ui_->restore_button->setText(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore To")));
    ui_->restore_original_button->setText(
        translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore to Original Place")));
    ui_->browse_button->setText(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Show in File Manager")));
    ui_->search_line_edit->setPlaceholderText(
        translate(QStringLiteral("RestoreDialog"), QStringLiteral("Search this backup by name")));
    // Read back from the field, so it has to follow the setting of the placeholder.
    ui_->search_line_edit->setAccessibleName(ui_->search_line_edit->placeholderText());
    snapshot_tree_widget_->setAccessibleName(
        translate(QStringLiteral("RestoreDialog"), QStringLiteral("Files in this backup")));
}

}  // namespace corvantis
