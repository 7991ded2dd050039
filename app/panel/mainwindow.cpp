/*
 * Joins the backups, the tray and the open backup to the window's widgets. News from the backup
 * service goes through a zero-length timer to refresh(), which takes one PanelView from
 * PanelStatus and writes only the fields that differ from shown_. Progress travels apart from
 * that, and the two meet again in the tray's tool tip. Failure notices go down a chain from tray
 * to desktop service to the window itself. The constructor wires every signal before it starts the
 * backups, and the actions that end the program only request the end.
 */
#include "panel/mainwindow.h"

#include "account/logindialog.h"
#include "account/signout.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/programend.h"
#include "core/translator.h"
#include "engine/foldermapstore.h"
#include "history/historycopy.h"
#include "panel/developerdialog.h"
#include "panel/pausemenu.h"
#include "panel/settingsdialog.h"
#include "panel/systemtrayicon.h"
#include "platform/trayhostwatch.h"
#include "registration/startupregistration.h"
#include "restore/backupmount.h"
#include "restore/browsingprompts.h"
#include "restore/restoredialog.h"
#include "ui/backupstarteddialog.h"
#include "ui/bringforward.h"
#include "ui/busycall.h"
#include "ui/interaction.h"
#include "ui/pixmap.h"
#include "ui/singledialog.h"
#include "ui/style.h"
#include "ui_mainwindow.h"

#include <QIcon>
#include <QMenu>
#include <QShortcut>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTimer>

namespace corvantis {

MainWindow::MainWindow(bool first_time, QWidget* parent)
    : QMainWindow(parent)
    , ui_(std::make_unique<Ui::MainWindow>())
    , browsing_(BACKUP_MOUNT_PATH())
    , arrow_(get_pixmap(ARROW_PATH(), 50, 50, devicePixelRatioF()))
    , check_(get_pixmap(CHECK_PATH(), 20, 20, devicePixelRatioF()))
    , warning_(get_pixmap(WARNING_PATH(), 20, 20, devicePixelRatioF()))
{
    // The three status pictures are loaded once and kept as members, because progress_picture()
    // hands out references to them on later refreshes.
    Logger& logger = get_logger();
    // Single shot makes the timer inactive again once it fires, which is what refresh_soon()
    // checks before it starts the next round.
    refresh_soon_.setSingleShot(true);
    connect(&refresh_soon_, &QTimer::timeout, this, &MainWindow::refresh);
    ui_->setupUi(this);
    style::apply_look(*this);
    // At this point neither the tray icon nor the pause menu exists, so retranslate() tests for
    // both. The refresh it asks for waits for the event loop, by which time the rest of the window
    // is built.
    retranslate();
    // Shown while a backup runs.
    ui_->backup_progress_bar->hide();
    ui_->backup_progress_label->hide();
    ui_->browsing_label->hide();
    ui_->close_browsing_button->hide();
    // The line of a browsed backup ends the status column, between the two links beside it.
    setTabOrder(ui_->privacy_label, ui_->close_browsing_button);
    setTabOrder(ui_->close_browsing_button, ui_->help_label);
    logger.info(QStringLiteral("Inside MainWindow"));

    setWindowIcon(QIcon(LOGO_PATH()));
    ui_->logo_label->setPixmap(get_pixmap(LOGO_PATH(), 20, 20, devicePixelRatioF()));
    ui_->computer_label->setPixmap(get_pixmap(COMPUTER_PATH(), 24, 24, devicePixelRatioF()));
    ui_->arrow_label->setPixmap(arrow_);
    ui_->cloud_label->setPixmap(get_pixmap(CLOUD_PATH(), 32, 32, devicePixelRatioF()));

    connect(ui_->logout_button, &QPushButton::pressed, this, &MainWindow::logout);
    connect(ui_->settings_button, &QPushButton::pressed, this, &MainWindow::open_settings);
    connect(ui_->backup_now_button, &QPushButton::pressed, this, &MainWindow::toggle_backup);
    connect(ui_->restore_button, &QPushButton::pressed, this, &MainWindow::open_restore_files);
    connect(ui_->resume_button, &QPushButton::pressed, this, &MainWindow::resume_paused_backups);
    connect(ui_->quit_button, &QPushButton::pressed, this, &MainWindow::quit_application);
    // The menu has to be built here once: retranslate() renews it only when the button already has
    // one.
    build_pause_menu();
    // Clicks on a desktop notice come back here, and a notice the desktop did not deliver falls
    // through to the window's own label.
    connect(&desktop_notices_, &DesktopNotices::open_requested, this, [this] { bring_forward(*this); });
    connect(&desktop_notices_, &DesktopNotices::not_delivered, this, &MainWindow::show_notice_in_panel);
    connect(&desktop_notices_, &DesktopNotices::backup_now_requested, &backups_, &BackupService::back_up_now);
    connect(ui_->privacy_label, &QLabel::linkActivated, this, [] { open_url(PRIVACY_URL()); });
    connect(ui_->help_label, &QLabel::linkActivated, this, [] { open_url(SUPPORT_URL()); });
    connect(ui_->login_label, &QLabel::linkActivated, this, [] { open_url(STORAGE_LOGIN_URL()); });

    developer_dialog_shortcut_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
    connect(developer_dialog_shortcut_, &QShortcut::activated, this, &MainWindow::open_developer_dialog);

    // Connected before backups_.start() below, since a signal sent while nothing is connected is
    // lost.
    watch_backups();
    watch_browsing();

    // The icon comes with the panel, so that the program can be reached while the first notice is up.
    tray_ = new SystemTrayIcon(this);
    connect(tray_, &SystemTrayIcon::restore_files_requested, this, &MainWindow::open_restore_files);
    connect(tray_, &SystemTrayIcon::settings_requested, this, &MainWindow::open_settings);
    connect(tray_, &SystemTrayIcon::quit_requested, this, &MainWindow::quit_application);
    connect(tray_, &SystemTrayIcon::pause_requested, this, &MainWindow::pause_backups_for);
    connect(tray_, &SystemTrayIcon::resume_requested, this, &MainWindow::resume_paused_backups);
    connect(tray_, &SystemTrayIcon::backup_now_requested, &backups_, &BackupService::back_up_now);
    // The pause is read directly because the first refresh has not run yet; the icon would
    // otherwise appear without it.
    tray_->set_paused(backups_paused_until().has_value());
    tray_->setVisible(true);
    tray_host_ = new TrayHostWatch(this);
    connect(tray_host_, &TrayHostWatch::changed, this, &MainWindow::follow_tray_presence);
    // The watch tells only of changes, so the present state is asked for once by hand.
    follow_tray_presence();
    backups_.start();

    logger.info(QStringLiteral("Inside MainWindow before first_time"));
    // The dialog is up before this constructor has returned, so the tray, the signals and the
    // backups must all be ready above this point.
    if (first_time) {
        logger.info(QStringLiteral("Inside MainWindow inside first_time"));
        BackupStartedDialog started(this);
        exec_dialog(started);
    }
    logger.info(QStringLiteral("Inside MainWindow after first_time"));
}

// Defined here and not in the header, because unique_ptr needs the full Ui::MainWindow to delete
// it and the header only declares that class.
MainWindow::~MainWindow() = default;

void MainWindow::watch_backups()
{
    // A due text refreshes at once, while status changes are gathered first, as several may arrive
    // together. Progress skips both and has its own path.
    connect(&texts_due_, &DueTimer::due, this, &MainWindow::refresh);
    connect(&backups_, &BackupService::status_changed, this, &MainWindow::refresh_soon);
    connect(&backups_, &BackupService::progressed, this, &MainWindow::show_progress);
    // A clean backup takes back the notice that show_notice_in_panel() put up.
    connect(&backups_, &BackupService::backed_up_cleanly, this, [this] {
        ui_->notice_label->hide();
        // Once the layout has taken the notice out, which it does when the event loop next turns.
        QTimer::singleShot(0, this, &MainWindow::fit_to_contents);
    });
    connect(&backups_, &BackupService::notice_due, this, [this](const FailureNotice& notice) { show_notice(notice); });
    connect(&backups_, &BackupService::sign_in_needed, this, &MainWindow::api_error);
    connect(&backups_, &BackupService::storage_full, this, &MainWindow::space_limit);
}

void MainWindow::watch_browsing()
{
    // With browsing_ as the context object, Qt drops this connection when browsing_ is destroyed,
    // so the button cannot reach it afterwards.
    connect(ui_->close_browsing_button, &QPushButton::pressed, &browsing_, [this] { browsing_.close(); });
    connect(&browsing_, &BackupBrowsing::changed, this, &MainWindow::show_browsing);
    follow_browsing(browsing_, this);
}

void MainWindow::show_browsing()
{
    // State and time are read afresh and not taken from the signal, so retranslate() can call this
    // too and get the same line in the new language.
    apply_browsing(browsing_.state(), browsing_.shown_time());
}

void MainWindow::apply_browsing(BackupBrowsing::State state, const QString& time)
{
    // The line's text also decides visibility: Closed leaves it empty, which hides both label and
    // button, and the other states fill it. Translations must keep the %1, which takes the time of
    // the backup.
    QString line;
    switch (state) {
    case BackupBrowsing::State::Closed:
        break;
    case BackupBrowsing::State::Mounting:
        line = translate(QStringLiteral("MainWindow"), QStringLiteral("Opening the backup of %1 in the file manager…"))
                   .arg(time);
        break;
    case BackupBrowsing::State::Mounted:
        line = translate(QStringLiteral("MainWindow"), QStringLiteral("The backup of %1 is open in the file manager."))
                   .arg(time);
        break;
    case BackupBrowsing::State::Closing:
        line = translate(QStringLiteral("MainWindow"), QStringLiteral("Closing the backup of %1…")).arg(time);
        break;
    }
    ui_->browsing_label->setText(line);
    ui_->browsing_label->setVisible(!line.isEmpty());
    ui_->close_browsing_button->setVisible(!line.isEmpty());
    // A close already under way cannot be asked for again; the button stays visible but disabled
    // until the state moves on.
    ui_->close_browsing_button->setEnabled(state != BackupBrowsing::State::Closing);
    // Deferred for the same reason as in watch_backups(): the size hint is right only after the
    // layout has taken in what was shown or hidden.
    QTimer::singleShot(0, this, &MainWindow::fit_to_contents);
}

void MainWindow::update_status()
{
    apply(current_view());
}

PanelView MainWindow::current_view()
{
    // The order matters: the refresh works out when a text next changes by itself, and the timer
    // is then armed for that moment. As the timer leads back to refresh(), each firing arms the
    // next one, also while the window is hidden.
    const PanelView view = status_.refresh(backups_.backup_running());
    texts_due_.arm(status_.next_change());
    return view;
}

void MainWindow::refresh_soon()
{
    // A pending timer is left alone, so three signals in one turn of the event loop give one
    // refresh, not three.
    if (!refresh_soon_.isActive())
        refresh_soon_.start(0);
}

void MainWindow::refresh()
{
    // While hidden, the widgets and shown_ both stay as they were. shown_ must describe what the
    // labels really hold, or the next apply() would skip a text that changed in the meantime.
    if (isVisible()) {
        update_status();
        return;
    }
    apply_to_tray(current_view());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Qt still counts such a window as visible, so refresh() has kept it current.
    if (event->spontaneous())
        return;
    update_status();
    // show_progress() only remembers its view while the window is hidden; the bar catches up here.
    apply_progress();
}

void MainWindow::back_up_now()
{
    backups_.back_up_now();
}

void MainWindow::follow_tray_presence()
{
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    // The optional is empty at first and equals neither true nor false, so the first call always
    // sets the controls. Later calls act only on a real change.
    if (tray_available_ == available)
        return;
    tray_available_ = available;
    get_logger().info(available
                          ? QStringLiteral("The desktop offers a tray.")
                          : QStringLiteral("The desktop offers no tray: the control panel carries its controls."));
    ui_->controls_panel->setVisible(!available);
    fit_to_contents();
}

void MainWindow::fit_to_contents()
{
    // The panel's own controls and a notice, in a long language, need more room than the form gives.
    const QSize wanted = sizeHint();
    resize(std::max(width(), wanted.width()), wanted.height());
}

void MainWindow::show_notice(const std::optional<FailureNotice>& notice)
{
    if (!notice)
        return;
    // An unknown tray state counts as no tray. The tray is told only whether the notice is an
    // overdue one, while the desktop service gets the whole notice and hands it back through
    // not_delivered if it fails.
    if (tray_available_.value_or(false) && tray_)
        tray_->show_failure_notice(notice->title, notice->message, notice->cause == FailureNotice::Cause::Overdue);
    else
        desktop_notices_.notify(*notice);
}

void MainWindow::show_notice_in_panel(const FailureNotice& notice)
{
    // The new text replaces an earlier notice, so the label holds the latest one only. It stays
    // until a clean backup hides it.
    ui_->notice_label->setText(notice.title + QLatin1Char('\n') + notice.message);
    ui_->notice_label->show();
    ui_->controls_panel->show();
    fit_to_contents();
    // Nothing else can tell the person; the window comes up without taking the keyboard.
    show();
    raise();
}

void MainWindow::build_pause_menu()
{
    // A language change builds it again; the old menu goes with its entries.
    delete ui_->pause_button->menu();
    auto* pause = new QMenu(ui_->pause_button);
    pause->setObjectName(QStringLiteral("pause_menu"));
    pause->setProperty("styleElement", QStringLiteral("Menu"));
    style::apply_look(*pause);
    add_pause_lengths(*pause, [this](PauseLength length) { pause_backups_for(length); });
    ui_->pause_button->setMenu(pause);
}

void MainWindow::pause_backups_for(PauseLength length)
{
    // When the pause is not taken, a running backup goes on untouched. When it is, the pause is in
    // force before the running backup is stopped, and the log line reads the end back from the
    // settings.
    if (!pause_backups(pause_end(length, current_time())))
        return;
    get_logger().info(QStringLiteral("Backups paused until %1.").arg(config().get(key::PAUSED_UNTIL)));
    stop_backup();
    update_status();
}

void MainWindow::resume_paused_backups()
{
    // Only the pause is lifted here; no backup is started by this method.
    if (!resume_backups())
        return;
    get_logger().info(QStringLiteral("Backups resumed."));
    update_status();
}

void MainWindow::apply(const PanelView& view)
{
    // Compares one field, named by a member pointer, with what was last applied. With shown_ empty
    // every field counts as changed, which is how the first refresh and a language change fill all
    // labels.
    const auto changed = [this, &view](auto member) { return !shown_ || (*shown_).*member != view.*member; };
    if (changed(&PanelView::last_backed_up))
        ui_->last_backed_up_label->setText(view.last_backed_up);
    if (changed(&PanelView::selected_files))
        ui_->selected_for_backup_label->setText(view.selected_files);
    if (changed(&PanelView::schedule))
        ui_->backup_schedule_label->setText(view.schedule);
    if (changed(&PanelView::current_status)) {
        ui_->current_status_label->setText(view.current_status);
        // A long name may not fit the window even wrapped; the whole text is one pointer away.
        ui_->current_status_label->setToolTip(view.current_status);
    }
    if (changed(&PanelView::account_link))
        ui_->login_label->setText(view.account_link);
    if (changed(&PanelView::backup_button))
        ui_->backup_now_button->setText(view.backup_button);
    if (changed(&PanelView::progress))
        ui_->arrow_label->setPixmap(progress_picture(view.progress));
    if (changed(&PanelView::paused))
        ui_->resume_button->setVisible(view.paused);
    // Stored after the comparisons; any earlier, and no field would seem changed.
    shown_ = view;
    apply_to_tray(view);
}

void MainWindow::apply_to_tray(const PanelView& view)
{
    if (tray_)
        tray_->set_paused(view.paused);
    // Only the part of the tip that comes from the status is compared here. The progress line is
    // kept apart in progress_shown_ and joined in show_tray_tip().
    if (view.tray_tip == tray_tip_)
        return;
    tray_tip_ = view.tray_tip;
    show_tray_tip();
}

void MainWindow::show_progress(const PassProgress& progress)
{
    const PassProgressView view = pass_progress_view(progress);
    // Many progress reports round to the same view, and those stop here without touching the tray
    // or the bar.
    if (view == progress_shown_)
        return;
    progress_shown_ = view;
    show_tray_tip();
    if (isVisible())
        apply_progress();
}

void MainWindow::apply_progress()
{
    ui_->backup_progress_bar->setVisible(progress_shown_.shown);
    ui_->backup_progress_label->setVisible(progress_shown_.shown);
    // A bar without a range moves to and fro: the engine is still counting.
    ui_->backup_progress_bar->setRange(0, progress_shown_.counting ? 0 : 100);
    // The range is set before the value, because a progress bar ignores a value outside its range.
    ui_->backup_progress_bar->setValue(progress_shown_.percent);
    ui_->backup_progress_label->setText(progress_shown_.text);
}

void MainWindow::show_tray_tip()
{
    // Either half of the tip may change alone, so it is always built again from both. Until a
    // refresh has given the first half, nothing is set.
    if (tray_ && !tray_tip_.isEmpty())
        tray_->setToolTip(tray_tip_with_progress(tray_tip_, progress_shown_));
}

const QPixmap& MainWindow::progress_picture(PanelView::Picture picture) const
{
    switch (picture) {
    case PanelView::Picture::Arrow:
        return arrow_;
    case PanelView::Picture::Warning:
        return warning_;
    // Check leaves the switch and takes the return below, which also gives the function a result
    // on every path.
    case PanelView::Picture::Check:
        break;
    }
    return check_;
}

void MainWindow::toggle_backup()
{
    backups_.toggle_backup();
}

void MainWindow::stop_backup()
{
    backups_.stop_backup();
}

void MainWindow::open_settings()
{
    // Held for the whole method: the named object is created before the dialog and so destroyed
    // after it. A temporary would give up the claim at once and let a second dialog open.
    const SingleDialog single(DialogKind::Settings);
    if (!single.held())
        return;
    SettingsDialog dialog(this);
    // The dialog works on the window's own browsing object, so a backup opened from it shows in
    // the panel's line too.
    dialog.share_browsing(browsing_);
    single.show_as(&dialog);
    follow(dialog);
    exec_dialog(dialog);
}

void MainWindow::follow(SettingsDialog& dialog)
{
    // Connected before the dialog runs, since its signals may come while it is open. The backup
    // service hears of new settings only on acceptance; a cancelled dialog tells it nothing.
    connect(&dialog, &SettingsDialog::language_changed, this, &MainWindow::retranslate);
    connect(&dialog, &SettingsDialog::backup_stop_needed, this, &MainWindow::stop_backup);
    connect(&dialog, &SettingsDialog::backup_start_needed, this, &MainWindow::toggle_backup);
    connect(&dialog, &QDialog::accepted, &backups_, &BackupService::settings_changed);
}

void MainWindow::open_restore_files()
{
    // Checked first because the id is dereferenced below, and without one there is no point in
    // asking for a password.
    const std::optional<qint64> computer_id = config().computer_id();
    if (!computer_id) {
        get_logger().error(QStringLiteral("Restore not opened: this computer has no id at the service."));
        return;
    }
    // Claimed before the password is asked for, so a second request during that prompt does not
    // bring up another prompt.
    const SingleDialog single(DialogKind::Restore);
    if (!single.held())
        return;
    if (!verify_password(config().get(key::USERNAME)))
        return;
    // The stored password opens the repositories, whatever was typed to verify; the dialog's
    // workers read it, never this thread.
    RestoreDialog dialog(*computer_id, browsing_);
    single.show_as(&dialog);
    exec_dialog(dialog);
}

void MainWindow::open_developer_dialog()
{
    const SingleDialog single(DialogKind::Developer);
    if (!single.held())
        return;
    // The backup is stopped before the dialog opens, and closing the dialog does not start it
    // again here.
    stop_backup();
    DeveloperDialog dialog(this);
    single.show_as(&dialog);
    exec_dialog(dialog);
}

void MainWindow::api_error()
{
    // A successful new sign-in returns to normal running; only a refusal ends the program.
    if (!reauth_user())
        request_program_end(0);
}

void MainWindow::space_limit()
{
    inform(
        this, translate(QStringLiteral("MainWindow"), QStringLiteral("Free space exhausted")),
        translate(QStringLiteral("MainWindow"),
                  QStringLiteral(
                      "Unable to start backup because of not enough of space accorging to Your subscription plan.")));
    open_url(LOGIN_URL());
    // Status 0 ends the program for good, where logout asks for a restart.
    request_program_end(0);
}

void MainWindow::logout()
{
    if (!ask_yes_no(this, translate(QStringLiteral("MainWindow"), QStringLiteral("Logout")),
                    translate(QStringLiteral("MainWindow"),
                              QStringLiteral("Are you sure you want to logout from your account?"))))
        return;
    // Nothing is stopped until the person has agreed. The name is read before the settings are
    // moved, because the history is filed under it afterwards.
    stop_backup();
    const QString username = config().get(key::USERNAME).trimmed();
    const Result moved = copy_config_with_username();
    // If the settings cannot be moved, the logout ends here with history, folder maps and password
    // still in place. A history that cannot be kept is only logged and does not hold up the
    // logout.
    if (!moved) {
        get_logger().error(moved.error());
        return;
    }
    get_logger().info(QStringLiteral("Logout from account."));
    // The history of this account's backups goes with its settings; without it, the backups' own
    // summaries fill a new one.
    if (!keep_history_for(username))
        get_logger().error(QStringLiteral("The backup history could not be kept for the next sign-in."));
    // What the restore dialog kept of this account's backups goes with it.
    remove_folder_maps(std::nullopt);
    // The restart is requested from the completion callback, not after this call, so that the
    // program does not end while the password is still being removed.
    call_with_busy_notice<bool>(this, QString(), QStringLiteral("password removal"), &forget_account_password,
                                [](bool) {
                                    unload_scripts();
                                    request_program_end(APPLICATION_RESTART_CODE);
                                });
}

void MainWindow::quit_application()
{
    if (!ask_yes_no(
            this, translate(QStringLiteral("MainWindow"), QStringLiteral("Quit Corvantis?")),
            translate(QStringLiteral("MainWindow"), QStringLiteral("Are you sure you want to quit Corvantis?"))))
        return;
    stop_backup();
    get_logger().info(QStringLiteral("Quit application."));
    // Only a request: control returns to the caller, and the main event loop ends afterwards.
    request_program_end(0);
}

void MainWindow::retranslate()
{
    setWindowTitle(translate(QStringLiteral("MainWindow"), QStringLiteral("Corvantis Control Panel")));
    ui_->logout_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Logout")));
    ui_->backup_now_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Backup Now")));
    ui_->restore_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Restore Files")));
    ui_->label_3->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Selected Files:")));
    ui_->label_4->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Schedule:")));
    ui_->label_5->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Current Status:")));
    ui_->settings_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Settings")));
    ui_->pause_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Pause backups")));
    ui_->resume_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Resume backups")));
    ui_->quit_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Quit")));
    ui_->close_browsing_button->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Close")));
    // The link target is only a "#"; the handlers connected in the constructor ignore it and open
    // the real page.
    ui_->privacy_label->setText(
        translate(QStringLiteral("MainWindow"),
                  QStringLiteral(
                      "<a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Privacy</span></a>")));
    ui_->help_label->setText(translate(
        QStringLiteral("MainWindow"),
        QStringLiteral(
            "<a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Help &amp; Support</span></a>")));
    // These two labels, like the backup button above, are overwritten by the next refresh of the
    // shown window. That works only because shown_ is cleared below: an unchanged view would
    // otherwise count as already applied.
    ui_->last_backed_up_label->setText(
        translate(QStringLiteral("MainWindow"), QStringLiteral("You are backed up as of 5:30 pm on Jan 21, 2021")));
    ui_->backup_schedule_label->setText(translate(QStringLiteral("MainWindow"), QStringLiteral("Automatic")));
    // False during the constructor's own call, which builds the menu later.
    if (ui_->pause_button->menu())
        build_pause_menu();
    // The next refresh sets every text it decides again, in the language now chosen.
    shown_.reset();
    refresh_soon();
    show_browsing();
    if (tray_)
        tray_->retranslate();
}

}  // namespace corvantis
