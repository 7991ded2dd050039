/*
 * Shows a permission request with a screenshot and turns the person's choice into the dialog's
 * result. The constructor fills the form, sizes it to the picture and connects three controls: the
 * guide link leaves the dialog open, the skip link accepts, and the button opens the system
 * settings and rejects.
 */
#include "ui/requestfulldiskdialog.h"

#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "ui/interaction.h"
#include "ui/pixmap.h"
#include "ui/style.h"
#include "ui_requestfulldiskdialog.h"

#include <QIcon>

namespace corvantis {
namespace {

const QString FULL_DISK_ACCESS_SETTINGS
    = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");

}  // namespace

RequestFullDiskDialog::RequestFullDiskDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::RequestFullDiskDialog>())
{
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    // The size is in logical pixels; at a device pixel ratio of 2 the pixmap holds 900 × 806
    // pixels.
    ui_->screenshot_label->setPixmap(get_pixmap(FULL_DISK_SCREENSHOT_PATH(), 450, 403, devicePixelRatioF()));
    // The picture alone is taller than the form's initial size: open tall enough to show it whole.
    resize(size().expandedTo(sizeHint()));
    connect(ui_->guide_label, &QLabel::linkActivated, this, [] { open_url(GUIDE_URL()); });
    connect(ui_->open_button, &QPushButton::pressed, this, &RequestFullDiskDialog::open_system_preferences);
    // The skip control is a label, so it reacts through the link in its text rather than through a
    // button signal.
    connect(ui_->skip_button, &QLabel::linkActivated, this, &QDialog::accept);
    get_logger().info(QStringLiteral("Request full disk dialog displayed"));
}

RequestFullDiskDialog::~RequestFullDiskDialog() = default;

// Rejects right after the request to open the settings, without looking at its outcome.
void RequestFullDiskDialog::open_system_preferences()
{
    open_url(FULL_DISK_ACCESS_SETTINGS);
    reject();
}

// The guide and skip texts must keep their <a> element in every translation: without a link,
// linkActivated is never emitted and the control does nothing.
void RequestFullDiskDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("RequestFullDiskDialog"), QStringLiteral("Full Disk Access - Corvantis")));
    ui_->label_3->setText(translate(QStringLiteral("RequestFullDiskDialog"),
                                    QStringLiteral("Corvantis requires \"Full Disk Access\" to work properly.")));
    ui_->guide_label->setText(translate(
        QStringLiteral("RequestFullDiskDialog"),
        QStringLiteral(
            "Please grant it from System Preferences and restart the app (<a href=\"#\"><span style=\" text-decoration: underline; color:#fcfdff;\">Guide</span></a>).")));
    ui_->open_button->setText(
        translate(QStringLiteral("RequestFullDiskDialog"), QStringLiteral("Open System Preferences")));
    ui_->skip_button->setText(translate(
        QStringLiteral("RequestFullDiskDialog"),
        QStringLiteral("<a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Skip</span></a>")));
}

}  // namespace corvantis
