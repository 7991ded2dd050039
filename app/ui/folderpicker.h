#pragma once

#include <QFileDialog>
#include <QString>

namespace corvantis {

// The folder picker of every window: Qt's own dialog on each system, so that it behaves alike
// everywhere. A name typed in for a folder that does not exist yet makes that folder in the one
// on show, instead of being refused. GUI thread only.
class FolderPicker final : public QFileDialog {
    Q_OBJECT
public:
    FolderPicker(QWidget* parent, const QString& title, const QString& start);

    // The folder chosen, once accepted: an existing folder, never a guess from a half-typed name.
    QString chosen_folder() const;

    void accept() override;
};

}  // namespace corvantis
