/*
 * Builds a busy dialog whose title and message fall back to a translated default, and lets its
 * owner replace the message later.
 */
#include "ui/loadingdialog.h"

#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "ui/style.h"
#include "ui_loadingdialog.h"

#include <QIcon>

namespace corvantis {
namespace {

QString default_title()
{
    return translate(QStringLiteral("LoadingDialog"), QStringLiteral("Loading. Please Wait..."));
}

}  // namespace

LoadingDialog::LoadingDialog(QWidget* parent, const QString& title, const QString& message)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::LoadingDialog>())
{
    ui_->setupUi(this);
    style::apply_look(*this);
    // Writes the default into both title and label, so it has to run before the caller's texts are
    // set below.
    retranslate();
    // A sheet hangs from its parent window on macOS; elsewhere it is a dialog above the parent.
    setParent(parent, Qt::Sheet);
    setWindowIcon(QIcon(LOGO_PATH()));
    const QString shown_title = title.isEmpty() ? default_title() : title;
    setWindowTitle(shown_title);
    // Comes after setParent(), which replaces the window flags and would undo this change.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // With title "Restoring" and no message, both places read "Restoring"; with neither, both show
    // the default.
    set_message(message.isEmpty() ? shown_title : message);
    get_logger().info(QStringLiteral("Loading dialog displayed"));
}

LoadingDialog::~LoadingDialog() = default;

void LoadingDialog::set_message(const QString& message)
{
    ui_->message_label->setText(message);
}

void LoadingDialog::retranslate()
{
    setWindowTitle(default_title());
    ui_->message_label->setText(default_title());
}

}  // namespace corvantis
