#pragma once

#include "service/computerrecord.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

namespace Ui {
class ChooseComputerDialog;
}

namespace corvantis {

// Lets the person pick one of the account's other computers. The list is fetched on a worker
// thread while the dialog shows; Continue does nothing until there is a choice. The caller reads
// computer_id() after acceptance; nothing is stored. GUI thread only.
class ChooseComputerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChooseComputerDialog(const QString& heading, QWidget* parent = nullptr);
    ~ChooseComputerDialog() override;

    std::optional<qint64> computer_id() const { return computer_id_; }
    void accept() override;

private:
    void fill(const QList<ComputerRecord>& records);
    void retranslate();

    std::unique_ptr<Ui::ChooseComputerDialog> ui_;
    std::optional<qint64> computer_id_;
};

}  // namespace corvantis
