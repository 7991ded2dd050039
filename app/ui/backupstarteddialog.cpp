/*
 * Fills a small notice window from its form and lets the close button accept it. The constructor
 * does the work in a fixed order: setupUi first, because the texts and pictures are set on the
 * widgets it makes. Both pictures are requested with the pixel ratio the dialog has at that
 * moment.
 */
#include "ui/backupstarteddialog.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "ui/pixmap.h"
#include "ui/style.h"
#include "ui_backupstarteddialog.h"

#include <QIcon>

namespace corvantis {

BackupStartedDialog::BackupStartedDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::BackupStartedDialog>())
{
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    ui_->logo_label->setPixmap(get_pixmap(LOGO_PATH(), 20, 20, devicePixelRatioF()));
    ui_->check_label->setPixmap(get_pixmap(CHECK_PATH(), 20, 20, devicePixelRatioF()));
    // The pressed signal comes when the button goes down, so the dialog closes without waiting for
    // the release.
    connect(ui_->close_button, &QPushButton::pressed, this, &QDialog::accept);
    get_logger().info(QStringLiteral("Backup started dialog displayed"));
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
BackupStartedDialog::~BackupStartedDialog() = default;

void BackupStartedDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("BackupStartedDialog"), QStringLiteral("Backup Started - Corvantis")));
    ui_->label_3->setText(translate(QStringLiteral("BackupStartedDialog"), QStringLiteral("Backup Started!")));
    ui_->label_4->setText(translate(QStringLiteral("BackupStartedDialog"),
                                    QStringLiteral("Corvantis is now backing up your computer in the background.")));
    ui_->label->setText(
        translate(QStringLiteral("BackupStartedDialog"), QStringLiteral("You can safely close this window.")));
    ui_->close_button->setText(translate(QStringLiteral("BackupStartedDialog"), QStringLiteral("Close")));
}

}  // namespace corvantis
