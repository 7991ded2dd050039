/*
 * Offers the account's other computers in a combo box and keeps the id of the one picked. The
 * constructor starts a ComputersThread, whose listed signal leads to fill once the records arrive.
 * Pressing Continue runs accept, which stores the id for computer_id() and closes the dialog.
 */
#include "account/choosecomputerdialog.h"

#include "account/computersthread.h"
#include "account/welcomechoices.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "ui/style.h"
#include "ui_choosecomputerdialog.h"

#include <QIcon>

namespace corvantis {

ChooseComputerDialog::ChooseComputerDialog(const QString& heading, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::ChooseComputerDialog>())
{
    ui_->setupUi(this);
    style::apply_look(*this);
    // Writes a default heading too, so the caller's heading has to be set after it or it would be
    // lost.
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    ui_->heading_label->setText(heading);

    auto* listing = new ComputersThread;
    // The ok flag is dropped: a failed fetch arrives as an empty list and is treated like an
    // account without other computers.
    connect(listing, &ComputersThread::listed, this,
            [this](const QList<ComputerRecord>& records, bool) { fill(records); });
    start_worker(listing);

    connect(ui_->continue_button, &QPushButton::pressed, this, &ChooseComputerDialog::accept);
    get_logger().info(QStringLiteral("Choose computer dialog displayed."));
}

ChooseComputerDialog::~ChooseComputerDialog() = default;

void ChooseComputerDialog::fill(const QList<ComputerRecord>& records)
{
    for (const ComputerChoice& choice : other_computers(records, config().computer_id()))
        ui_->computers_combo_box->addItem(choice.name, choice.id);
}

void ChooseComputerDialog::accept()
{
    // With nothing selected currentData() is an invalid QVariant; the dialog then stays open and
    // computer_id_ stays unset.
    const QVariant chosen = ui_->computers_combo_box->currentData();
    if (!chosen.isValid())
        return;
    computer_id_ = chosen.toLongLong();
    QDialog::accept();
}

void ChooseComputerDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("ChooseComputerDialog"), QStringLiteral("Choose Computer - Corvantis")));
    ui_->heading_label->setText(translate(QStringLiteral("ChooseComputerDialog"),
                                          QStringLiteral("Choose the computer you want to restore from.")));
    ui_->continue_button->setText(translate(QStringLiteral("ChooseComputerDialog"), QStringLiteral("Continue")));
}

}  // namespace corvantis
