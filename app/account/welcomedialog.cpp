/*
 * Runs the welcome window from the greeting to the end of the set-up. One worker lists the
 * account's computers and decides whether the restore link shows; another, started by initialize,
 * does the set-up and ends in accept or, through show_error_msg, in reject. initialize_thread_ and
 * failed_ together tell whether closing is allowed, and browsing_ is shared with the restore
 * windows opened from here.
 */
#include "account/welcomedialog.h"

#include "account/choosecomputerdialog.h"
#include "account/computersthread.h"
#include "account/initializethread.h"
#include "account/welcomechoices.h"
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "restore/backupmount.h"
#include "restore/browsingprompts.h"
#include "restore/restoredialog.h"
#include "ui/interaction.h"
#include "ui/pixmap.h"
#include "ui/singledialog.h"
#include "ui/style.h"
#include "ui_welcomedialog.h"

#include <QIcon>

namespace corvantis {

WelcomeDialog::WelcomeDialog(const QString& username, const QString& password, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::WelcomeDialog>())
    , username_(username)
    , password_(password)
    , browsing_(BACKUP_MOUNT_PATH())
{
    // This creates the widgets, so it has to come before everything below that uses them.
    ui_->setupUi(this);
    follow_browsing(browsing_, this);
    style::apply_look(*this);
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    ui_->account_label->setText(translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Account: ")) + username_);
    ui_->logo_label->setPixmap(get_pixmap(LOGO_PATH(), 20, 20, devicePixelRatioF()));

    connect(ui_->start_backing_up_button, &QPushButton::pressed, this, &WelcomeDialog::initialize);
    connect(ui_->terms_of_service_label, &QLabel::linkActivated, this, [] { open_url(TERMS_URL()); });
    connect(ui_->restore_files_label, &QLabel::linkActivated, this, &WelcomeDialog::restore_files);

    // Hidden until the account is known to have a computer to restore from.
    ui_->restore_files_label->hide();
    auto* listing = new ComputersThread;
    // Connected before the worker starts, so its answer cannot be missed. Having the dialog as
    // context ends the connection with it, so a late list does not reach deleted widgets.
    connect(listing, &ComputersThread::listed, this, [this](const QList<ComputerRecord>& records, bool) {
        ui_->restore_files_label->setVisible(!records.isEmpty());
    });
    start_worker(listing);

    // This has to follow retranslate(), which writes the first-time texts into the same labels and
    // would overwrite the returning user's greeting.
    if (returning_user(username_)) {
        const WelcomeTexts texts = welcome_texts(true);
        ui_->label_3->setText(texts.heading);
        ui_->label_4->setText(texts.description);
        ui_->terms_of_service_label->setText(texts.terms);
    }
    get_logger().info(QStringLiteral("Welcome dialog displayed."));
}

WelcomeDialog::~WelcomeDialog()
{
    // The QPointer turns null once the thread object is deleted, so a run that is over and gone is
    // not touched.
    if (initialize_thread_)
        initialize_thread_->request_stop();
}

void WelcomeDialog::initialize()
{
    // A further press while the thread object exists does nothing, which keeps this dialog from
    // running two set-ups at once.
    if (initialize_thread_)
        return;
    show_initializing();
    initialize_thread_ = new InitializeThread(username_, password_);
    connect(initialize_thread_, &InitializeThread::error_signal, this, &WelcomeDialog::show_error_msg);
    // The thread's initialized follows every run, also a failed one, and may already be on its way
    // when the error arrives: only a run without error accepts.
    connect(initialize_thread_, &InitializeThread::initialized, this, [this] {
        if (!failed_)
            accept();
    });
    start_worker(initialize_thread_);
}

void WelcomeDialog::show_initializing()
{
    // Disabling the dialog blocks its button and links, but not a close request from the window
    // system; reject() deals with that.
    setEnabled(false);
    const QString waiting
        = translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Initializing. Please Wait (up to 5 min)..."));
    setWindowTitle(waiting);
    // Said in the window too, where the person looks (many desktops show no title), with a bar
    // that moves while the set-up runs.
    ui_->start_backing_up_button->hide();
    ui_->initializing_label->setText(waiting);
    ui_->initializing_label->show();
    ui_->initializing_progress_bar->setAccessibleName(waiting);
    ui_->initializing_progress_bar->show();
}

// Escape and the window's close button end up here. The check on failed_ is needed because the
// thread object may still exist when show_error_msg calls this, and the dialog would otherwise
// stay open.
void WelcomeDialog::reject()
{
    if (initialize_thread_ && !failed_)
        return;
    QDialog::reject();
}

void WelcomeDialog::show_error_msg(const QString& msg)
{
    // Set before anything else, so that an initialized signal arriving from now on does not accept
    // the dialog and the reject() below is let through.
    failed_ = true;
    show_critical(this, QStringLiteral("Backup Creation Failed"), QStringLiteral("Backup Creation Failed: ") + msg);
    reject();
}

void WelcomeDialog::restore_files()
{
    // Held until the function returns, so it covers both the choice of a computer and the restore
    // window. If it cannot be held, nothing opens.
    const SingleDialog single(DialogKind::Restore);
    if (!single.held())
        return;
    ChooseComputerDialog choice(
        translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Choose the computer you want to restore from.")),
        this);
    // An accepted choice without a computer is treated like a cancelled one, which also makes the
    // dereference below valid.
    if (exec_dialog(choice) != QDialog::Accepted || !choice.computer_id())
        return;
    // A backup browsed from here lasts as long as this window.
    RestoreDialog restore(*choice.computer_id(), browsing_, this);
    single.show_as(&restore);
    exec_dialog(restore);
}

void WelcomeDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Welcome - Corvantis")));
    const WelcomeTexts texts = welcome_texts(false);
    ui_->label_3->setText(texts.heading);
    ui_->label_4->setText(texts.description);
    ui_->terms_of_service_label->setText(texts.terms);
    ui_->start_backing_up_button->setText(
        translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Start Backing Up")));
    ui_->restore_files_label->setText(translate(
        QStringLiteral("WelcomeDialog"),
        QStringLiteral(
            "<a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Restore Files</span></a>")));
}

}  // namespace corvantis
