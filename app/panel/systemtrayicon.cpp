/*
 * Turns clicks on the tray icon, its menu and its notices into either the window brought forward
 * or a signal for others to act on. The menu object is made once, at construction, and
 * retranslate() refills it through the same add_menu_items(), so whatever must outlive a rebuild,
 * such as paused_, is kept in a member and not in an action. On Windows a single click only starts
 * click_timer_, whose timeout opens the menu.
 */
#include "panel/systemtrayicon.h"

#include "core/constants.h"
#include "core/deployment.h"
#include "core/translator.h"
#include "panel/pausemenu.h"
#include "platform/platformidentity.h"
#include "ui/bringforward.h"
#include "ui/interaction.h"
#include "ui/traytheme.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QWidget>

namespace corvantis {
namespace {

// A double click reported 180 ms after the first click stops the timer with 70 ms left and no menu
// appears; one reported after 300 ms comes when the menu is already open.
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
    // The flag is read at the click, so it speaks for the notice shown last.
    connect(this, &QSystemTrayIcon::messageClicked, this, [this] {
        if (notice_offers_backup_)
            emit backup_now_requested();
        else
            show_main_window();
    });
}

SystemTrayIcon::~SystemTrayIcon()
{
    // The menu was made without a parent and QSystemTrayIcon does not take ownership of its
    // context menu, so it is deleted here; the pause submenu goes with it as its child.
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
    // On the top level rather than inside the pause submenu, and only while paused.
    resume_action_ = entry("resume_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Resume backups")));
    // A rebuild makes a new action, which would be visible by default, so the remembered state is
    // applied again.
    resume_action_->setVisible(paused_);
    connect(resume_action_, &QAction::triggered, this, &SystemTrayIcon::resume_requested);
    add_pause_menu();
    connect(entry("help_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Help"))), &QAction::triggered,
            this, [] { open_url(SUPPORT_URL()); });
    connect(entry("quit_action", translate(QStringLiteral("MainWindow"), QStringLiteral("Quit"))), &QAction::triggered,
            this, &SystemTrayIcon::quit_requested);
    setContextMenu(menu_);
}

// The first call finds a null pause_menu_ and deletes nothing. On a rebuild QMenu::clear() has
// removed the submenu's entry but not the submenu itself, which would otherwise stay behind as a
// child of menu_.
void SystemTrayIcon::add_pause_menu()
{
    // A language change rebuilds the menu; the old submenu goes with its entries.
    delete pause_menu_;
    pause_menu_ = menu_->addMenu(translate(QStringLiteral("MainWindow"), QStringLiteral("Pause backups")));
    pause_menu_->setObjectName(QStringLiteral("pause_menu"));
    add_pause_lengths(*pause_menu_, [this](PauseLength chosen) { emit pause_requested(chosen); });
}

void SystemTrayIcon::set_paused(bool paused)
{
    paused_ = paused;
    resume_action_->setVisible(paused);
}

void SystemTrayIcon::show_failure_notice(const QString& title, const QString& message, bool offers_backup)
{
    notice_offers_backup_ = offers_backup;
    showMessage(title, message, QSystemTrayIcon::Warning);
}

void SystemTrayIcon::show_main_window()
{
    bring_forward(*main_window_);
}

void SystemTrayIcon::on_tray_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        // macOS opens the menu itself on a click; Linux desktops open the program, and show the menu
        // on the context click.
        if (is_windows())
            click_timer_.start();
        else if (!is_mac())
            show_main_window();
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        click_timer_.stop();
        show_main_window();
    }
}

// exec() runs its own event loop and returns when the menu closes.
void SystemTrayIcon::show_context_menu_at_cursor()
{
    if (is_windows())
        menu_->exec(QCursor::pos());
}

void SystemTrayIcon::retranslate()
{
    // This deletes the old actions, resume_action_ among them, so that pointer must not be used
    // until add_menu_items() has set it again.
    menu_->clear();
    add_menu_items();
}

}  // namespace corvantis
