/*
 * Runs the unlock and prune commands for the repository from two buttons, each on a worker thread.
 * Both follow one path: set_busy() disables the dialog, the worker starts, and its result signal
 * leads to unlocked() or pruned(), which call set_idle() before reporting. busy_ spans that whole
 * time and makes reject() refuse to close.
 */
#include "panel/developerdialog.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/worker.h"
#include "panel/prunethread.h"
#include "panel/unlockthread.h"
#include "ui/interaction.h"
#include "ui_developerdialog.h"

#include <QIcon>

namespace corvantis {
namespace {

const QString IDLE_TITLE = QStringLiteral("Developer - Corvantis");

}  // namespace

DeveloperDialog::DeveloperDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::DeveloperDialog>())
{
    ui_->setupUi(this);
    setWindowIcon(QIcon(LOGO_PATH()));
    // pressed fires when the button goes down, so a command starts before the mouse button is
    // released.
    connect(ui_->unlock_button, &QPushButton::pressed, this, &DeveloperDialog::unlock);
    connect(ui_->prune_button, &QPushButton::pressed, this, &DeveloperDialog::prune);
    get_logger().info(QStringLiteral("Developer dialog displayed"));
}

// Defined here because the header only declares Ui::DeveloperDialog, and unique_ptr needs the full
// type to delete it.
DeveloperDialog::~DeveloperDialog() = default;

void DeveloperDialog::set_busy(const QString& title)
{
    busy_ = true;
    setEnabled(false);
    setWindowTitle(title);
}

void DeveloperDialog::set_idle()
{
    busy_ = false;
    setWindowTitle(IDLE_TITLE);
    setEnabled(true);
}

void DeveloperDialog::reject()
{
    // Escape and the window's close button both arrive here. Disabling the dialog does not stop
    // the window manager's close request, so busy_ has to.
    if (!busy_)
        QDialog::reject();
}

void DeveloperDialog::unlock()
{
    set_busy(QStringLiteral("Unlocking. Please Wait..."));
    auto* thread = new UnlockThread;
    // Connected before the worker starts, so a quick result cannot be missed.
    connect(thread, &UnlockThread::unlocked, this, &DeveloperDialog::unlocked);
    start_worker(thread);
}

void DeveloperDialog::unlocked(bool success)
{
    // Comes first so that success and failure alike make the dialog usable again.
    set_idle();
    if (success)
        inform(this, QStringLiteral("Repository Unlocked"), QStringLiteral("Repository unlocked."));
    else
        get_logger().error(QStringLiteral("Unlock failed."));
}

void DeveloperDialog::prune()
{
    // Set before the message, so the dialog is already disabled and cannot be closed while the
    // message is shown.
    set_busy(QStringLiteral("Pruning. Please Wait..."));
    inform(this, QStringLiteral("Pruning Repository"),
           QStringLiteral("Pruning repository. This is likely going to take a while."));
    auto* thread = new PruneThread;
    connect(thread, &PruneThread::pruned, this, &DeveloperDialog::pruned);
    start_worker(thread);
}

void DeveloperDialog::pruned(bool success)
{
    set_idle();
    if (success) {
        inform(this, QStringLiteral("Repository Pruned"), QStringLiteral("Repository pruned."));
        return;
    }
    warn(this, QStringLiteral("Prune Failed"), QStringLiteral("Prune failed."));
    get_logger().error(QStringLiteral("Prune failed."));
}

}  // namespace corvantis
