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
    connect(entry("help_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Help"))), &QAction::triggered,
            this, [] { open_url(SUPPORT_URL()); });
    connect(entry("quit_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Quit"))), &QAction::triggered,
            this, &SystemTrayIcon::quit_requested);
    setContextMenu(menu_);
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

void SystemTrayIcon::retranslateUi()
{
    menu_->clear();
    add_menu_items();
}

}  // namespace corvantis
