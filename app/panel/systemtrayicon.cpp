#include "panel/systemtrayicon.h"

#include "core/constants.h"
#include "core/deployment.h"
#include "core/translator.h"
#include "platform/platformidentity.h"
#include "ui/interaction.h"
#include "ui/traytheme.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QWidget>

namespace corvantis {
namespace {

constexpr int CLICK_WAIT_MS = 250;

}  // namespace

SystemTrayIcon::SystemTrayIcon(QWidget* main_window)
    : QSystemTrayIcon(main_window)
    , main_window_(main_window)
{
    setIcon(QIcon(tray_icon_path()));
    initialize_context_menu();
    click_timer_.setObjectName(QStringLiteral("click_timer"));
    click_timer_.setSingleShot(true);
    click_timer_.setInterval(CLICK_WAIT_MS);
    connect(&click_timer_, &QTimer::timeout, this, &SystemTrayIcon::show_context_menu_at_cursor);
    connect(this, &QSystemTrayIcon::activated, this, &SystemTrayIcon::on_tray_activated);
    connect(this, &QSystemTrayIcon::messageClicked, this, &SystemTrayIcon::show_main_window);
}

SystemTrayIcon::~SystemTrayIcon()
{
    delete menu_;
}

void SystemTrayIcon::initialize_context_menu()
{
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("tray_menu"));
    add_menu_items();
}

void SystemTrayIcon::add_menu_items()
{
    const auto entry = [this](const char* name, const QString& text) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    entry("version_action",
          translate(QStringLiteral("MainWindow"), QStringLiteral("Version %{version}"),
                    {{QStringLiteral("version"), VERSION}}))
        ->setEnabled(false);
    menu_->addSeparator();
    connect(entry("open_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Open Control Panel"))),
            &QAction::triggered, this, &SystemTrayIcon::show_main_window);
    connect(entry("restore_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Restore Files"))),
            &QAction::triggered, this, &SystemTrayIcon::restore_files_requested);
    connect(entry("settings_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Settings"))),
            &QAction::triggered, this, &SystemTrayIcon::settings_requested);
    add_pause_menu();
    connect(entry("help_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Help"))), &QAction::triggered,
            this, [] { open_url(SUPPORT_URL()); });
    connect(entry("quit_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Quit"))), &QAction::triggered,
            this, &SystemTrayIcon::quit_requested);
    setContextMenu(menu_);
}

void SystemTrayIcon::add_pause_menu()
{
    // A language change rebuilds the menu; the old submenu goes with its entries.
    delete pause_menu_;
    pause_menu_ = menu_->addMenu(translate(QStringLiteral("MainWindow"), QStringLiteral("Pause backups")));
    QMenu* pause = pause_menu_;
    pause->setObjectName(QStringLiteral("pause_menu"));
    const auto length = [this, pause](const char* name, const QString& text, PauseLength chosen) {
        QAction* action = pause->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, chosen] { emit pause_requested(chosen); });
    };
    length("pause_hour_action", translate(QStringLiteral("MainWindow"), QStringLiteral("for 1 hour")),
           PauseLength::OneHour);
    length("pause_hours_action", translate(QStringLiteral("MainWindow"), QStringLiteral("for 4 hours")),
           PauseLength::FourHours);
    length("pause_tomorrow_action", translate(QStringLiteral("MainWindow"), QStringLiteral("until tomorrow")),
           PauseLength::UntilTomorrow);
    pause->addSeparator();
    resume_action_ = pause->addAction(translate(QStringLiteral("MainWindow"), QStringLiteral("Resume backups")));
    resume_action_->setObjectName(QStringLiteral("resume_action"));
    resume_action_->setVisible(paused_);
    connect(resume_action_, &QAction::triggered, this, &SystemTrayIcon::resume_requested);
}

void SystemTrayIcon::set_paused(bool paused)
{
    paused_ = paused;
    resume_action_->setVisible(paused);
}

void SystemTrayIcon::show_failure_notice(const QString& title, const QString& message)
{
    showMessage(title, message, QSystemTrayIcon::Warning);
}

void SystemTrayIcon::show_main_window()
{
    main_window_->show();
    main_window_->activateWindow();
    main_window_->raise();
}

void SystemTrayIcon::on_tray_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        // macOS opens the menu itself on a click.
        if (is_windows())
            click_timer_.start();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        click_timer_.stop();
        show_main_window();
    }
}

void SystemTrayIcon::show_context_menu_at_cursor()
{
    if (is_windows())
        menu_->exec(QCursor::pos());
}

void SystemTrayIcon::retranslate()
{
    menu_->clear();
    add_menu_items();
}

}  // namespace corvantis
