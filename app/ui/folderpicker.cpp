/*
 * Sets up Qt's own dialog for folders and adds a step on either side of the choice: accept makes a
 * missing folder before the base class judges the name, and chosen_folder checks the result on
 * disk once more.
 */
#include "ui/folderpicker.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {

FolderPicker::FolderPicker(QWidget* parent, const QString& title, const QString& start)
    : QFileDialog(parent, title, start.isEmpty() ? QDir::homePath() : start)
{
    setObjectName(QStringLiteral("folder_picker"));
    setFileMode(QFileDialog::Directory);
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QString FolderPicker::chosen_folder() const
{
    const QStringList chosen = selectedFiles();
    if (chosen.size() != 1 || !QFileInfo(chosen.first()).isDir())
        return QString();
    return QDir::cleanPath(chosen.first());
}

void FolderPicker::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1) {
        const QFileInfo typed(chosen.first());
        // Only the last part of a path is made: with /a present, /a/b is created, but /a/b/c is
        // not while b is missing.
        if (!typed.exists() && typed.dir().exists())
            typed.dir().mkdir(typed.fileName());
    }
    QFileDialog::accept();
}

}  // namespace corvantis
