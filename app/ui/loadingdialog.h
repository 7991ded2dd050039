#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class LoadingDialog;
}

namespace corvantis {

// The busy notice a window puts up while its worker thread runs: a message and a running
// indicator with no end, no close button. The owner shows and hides it without blocking and may
// change the message while it shows. GUI thread only.
class LoadingDialog : public QDialog {
    Q_OBJECT
public:
    // An empty title stands for "Loading. Please Wait..."; an empty message repeats the title.
    explicit LoadingDialog(QWidget* parent = nullptr, const QString& title = QString(),
                           const QString& message = QString());
    ~LoadingDialog() override;

    void set_message(const QString& message);

private:
    void retranslate();

    std::unique_ptr<Ui::LoadingDialog> ui_;
};

}  // namespace corvantis
