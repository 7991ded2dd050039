#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class RequestFullDiskDialog;
}

namespace corvantis {

// Asks on macOS for the "Full Disk Access" permission, shown modally at start-up when the probe
// fails. Accepted ("Skip"): start without it. Rejected ("Open System Preferences", Escape or the
// window closed): the program ends so that the person can grant it and start again. GUI thread only.
class RequestFullDiskDialog : public QDialog {
    Q_OBJECT
public:
    explicit RequestFullDiskDialog(QWidget* parent = nullptr);
    ~RequestFullDiskDialog() override;

    // Opens the system settings at the Full Disk Access list, then rejects the dialog.
    void open_system_preferences();

private:
    void retranslate();

    std::unique_ptr<Ui::RequestFullDiskDialog> ui_;
};

}  // namespace corvantis
