#include "restore/restoredialog.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "engine/enginecache.h"
#include "restore/backuptime.h"
#include "restore/qlazytreewidget.h"
#include "restore/restoresearch.h"
#include "restore/restorethread.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"
#include "ui/interaction.h"
#include "ui/loadingdialog.h"
#include "ui/style.h"
#include "ui_restoredialog.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>

namespace corvantis {
namespace {

// Long enough to let a word be typed before the tree changes under it.
constexpr int SEARCH_DELAY_MS = 250;

}  // namespace

RestoreDialog::RestoreDialog(std::optional<QString> password, qint64 computer_id, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::RestoreDialog>())
    , password_(std::move(password))
    , computer_id_(computer_id)
    , snapshot_tree_widget_(new QLazyTreeWidget(this))
    , file_tree_loading_dialog_(new LoadingDialog(this))
    , restoring_loading_dialog_(nullptr)
{
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    snapshot_tree_widget_->setObjectName(QStringLiteral("snapshot_tree_widget"));
    ui_->snapshot_tree_layout->addWidget(snapshot_tree_widget_);
    // The tree is made here, not in the form: Tab reaches it between the search and the button.
    setTabOrder(ui_->search_line_edit, snapshot_tree_widget_);
    setTabOrder(snapshot_tree_widget_, ui_->restore_button);
    ui_->search_status_label->hide();
    ui_->restore_button->setFocus();

    connect(ui_->snapshots_combo_box, &QComboBox::currentTextChanged, this, &RestoreDialog::load_current_snapshot);
    connect(ui_->restore_button, &QPushButton::pressed, this, &RestoreDialog::restore);
    search_delay_.setSingleShot(true);
    search_delay_.setInterval(SEARCH_DELAY_MS);
    connect(&search_delay_, &QTimer::timeout, this, &RestoreDialog::search);
    connect(ui_->search_line_edit, &QLineEdit::textChanged, this, [this] { search_delay_.start(); });
    ui_->search_line_edit->installEventFilter(this);

    set_elements_enabled(false);
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Loading Backups. Please Wait...")));
    ui_->snapshots_combo_box->clear();

    auto* listing = new SnapshotsThread(password_, computer_id_);
    connect(listing, &SnapshotsThread::loaded, this, &RestoreDialog::snapshots_loaded);
    run(listing);

    reset_loading_backup_dialog();
    const QString restoring = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restoring. Please Wait..."));
    restoring_loading_dialog_ = new LoadingDialog(this, restoring, restoring);
}

RestoreDialog::~RestoreDialog()
{
    stop_running_thread();
}

void RestoreDialog::run(Worker* thread)
{
    running_ = thread;
    start_worker(thread);
}

void RestoreDialog::stop_running_thread()
{
    if (!running_)
        return;
    disconnect(running_, nullptr, this, nullptr);
    running_->request_stop();
    running_ = nullptr;
}

void RestoreDialog::snapshots_loaded(const QList<QJsonObject>& snapshots, bool ok)
{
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
        ui_->snapshots_combo_box->addItem(backup_time_text(snapshot.value(QStringLiteral("time")).toString(), locale),
                                          snapshot.value(QStringLiteral("id")).toString());
    }
}

void RestoreDialog::load_current_snapshot()
{
    stop_running_thread();
    loading_backups_gui_state();
    snapshot_tree_widget_->clear_tree();
    auto* loading = new SnapshotThread(password_, ui_->snapshots_combo_box->currentData().toString(), computer_id_);
    connect(loading, &SnapshotThread::loaded, this, &RestoreDialog::snapshot_loaded);
    connect(loading, &SnapshotThread::failed, this, &RestoreDialog::snapshot_load_failed);
    run(loading);
}

void RestoreDialog::snapshot_loaded(std::shared_ptr<const FolderMap> tree, const QString& computer_name)
{
    running_ = nullptr;
    // The name comes from the record the listing itself was made with; a record without one
    // leaves the root named after the path it stands for.
    snapshot_tree_widget_->initialize(std::move(tree), computer_name.isEmpty() ? QStringLiteral("/") : computer_name);
    reset_gui_state();
    if (!ui_->search_line_edit->text().isEmpty())
        search();
}

void RestoreDialog::snapshot_load_failed()
{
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
    const QString folder = choose_folder();
    if (folder.isEmpty())
        return;
    if (!ask_yes_no(
            this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Start Restore?")),
            translate(
                QStringLiteral("RestoreDialog"),
                QStringLiteral(
                    "You are about to restore to %{path}. Corvantis will OVERWRITE any conflicting files. Continue?"),
                {{QStringLiteral("path"), folder}})))
        return;
    const QString snapshot_id = ui_->snapshots_combo_box->currentData().toString();
    restoring_gui_state();
    auto* restoring
        = new RestoreThread(password_, computer_id_, snapshot_id, folder, get_selected_nodes(*snapshot_tree_widget_));
    connect(restoring, &RestoreThread::restored, this, &RestoreDialog::restored);
    connect(restoring, &RestoreThread::failed, this, &RestoreDialog::restore_failed);
    connect(restoring, &RestoreThread::restore_progress_update, this, &RestoreDialog::update_restore_status);
    run(restoring);
}

void RestoreDialog::update_restore_status(const QString& current_progress)
{
    restoring_loading_dialog_->set_message(translate(QStringLiteral("RestoreDialog"),
                                                     QStringLiteral("In Progress ( %{current_progress} %)."),
                                                     {{QStringLiteral("current_progress"), current_progress}}));
}

void RestoreDialog::restored(const QString& target)
{
    running_ = nullptr;
    reset_gui_state();
    inform(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Complete")),
           translate(QStringLiteral("RestoreDialog"), QStringLiteral("Your files have been restored to ")) + target);
}

void RestoreDialog::restore_failed()
{
    running_ = nullptr;
    reset_gui_state();
    inform(this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Failed")),
           translate(QStringLiteral("RestoreDialog"), QStringLiteral("Corvantis was unable to restore your files.")));
}

void RestoreDialog::loading_backups_gui_state()
{
    set_elements_enabled(false);
    file_tree_loading_dialog_->show();
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Loading File Tree. Please Wait...")));
}

void RestoreDialog::restoring_gui_state()
{
    set_elements_enabled(false);
    restoring_loading_dialog_->show();
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restoring. Please Wait...")));
}

void RestoreDialog::reset_gui_state()
{
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Files - Corvantis")));
    if (!(windowState() & Qt::WindowMinimized))
        reset_loading_dialogs();
    set_elements_enabled(true);
}

void RestoreDialog::reset_loading_dialogs()
{
    restoring_loading_dialog_->hide();
    file_tree_loading_dialog_->hide();
    reset_loading_backup_dialog();
}

void RestoreDialog::reset_loading_backup_dialog()
{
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

void RestoreDialog::set_elements_enabled(bool value)
{
    ui_->snapshots_combo_box->setEnabled(value);
    ui_->search_line_edit->setEnabled(value);
    snapshot_tree_widget_->setEnabled(value);
    ui_->restore_button->setEnabled(value);
}

void RestoreDialog::reject()
{
    if (qobject_cast<RestoreThread*>(running_.data())
        && !ask_yes_no(
            this, translate(QStringLiteral("RestoreDialog"), QStringLiteral("Stop Restore?")),
            translate(
                QStringLiteral("RestoreDialog"),
                QStringLiteral("Corvantis is still restoring your files. Stop the restore and close this window?"))))
        return;
    if (running_)
        get_logger().info(QStringLiteral("Restore dialog closed while its work ran; the work is stopped."));
    stop_running_thread();
    reset_loading_dialogs();
    QDialog::reject();
}

void RestoreDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && ui_ && ui_->restore_button->isEnabled())
        reset_loading_dialogs();
    QDialog::changeEvent(event);
}

// Return in the search field searches at once. Left to the dialog, it would also press the default
// button, Restore To.
bool RestoreDialog::eventFilter(QObject* watched, QEvent* event)
{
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
    search_delay_.stop();
    const QString text = ui_->search_line_edit->text().trimmed();
    const FolderMap* tree = snapshot_tree_widget_->folder_map();
    if (!tree)
        return;
    if (text.isEmpty()) {
        snapshot_tree_widget_->clear_matches();
        ui_->search_status_label->hide();
        return;
    }
    const FolderMap::Matches matches = tree->search(text, SEARCH_SHOWN_LIMIT);
    snapshot_tree_widget_->show_matches(matches.paths);
    ui_->search_status_label->setText(search_status_text(text, matches));
    ui_->search_status_label->show();
}

void RestoreDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Files - Corvantis")));
    ui_->restore_button->setText(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore To")));
    ui_->search_line_edit->setPlaceholderText(
        translate(QStringLiteral("RestoreDialog"), QStringLiteral("Search this backup by name")));
    ui_->search_line_edit->setAccessibleName(ui_->search_line_edit->placeholderText());
    snapshot_tree_widget_->setAccessibleName(
        translate(QStringLiteral("RestoreDialog"), QStringLiteral("Files in this backup")));
}

}  // namespace corvantis
