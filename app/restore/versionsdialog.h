#pragma once

#include "restore/fileversions.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

namespace Ui {
class VersionsDialog;
}

namespace corvantis {

class Worker;

// Lists every version of one file of a computer's backups (restore/fileversions.h), found by a
// worker that starts with the dialog; the person may stop it, and may pick one version to
// restore, which the dialog hands on through restore_requested and closes, or to open, which it
// hands on through open_requested and stays. Closing the dialog
// stops the worker. The versions come newest first; a version kept by several backups in a row
// says how many, and backups that no longer held the file say "Missing (deleted)". GUI thread only.
class VersionsDialog : public QDialog {
    Q_OBJECT
public:
    VersionsDialog(qint64 computer_id, QString path, QList<BackupOfFile> backups, QWidget* parent = nullptr);
    ~VersionsDialog() override;

    void found(const QList<FileVersion>& versions);
    void failed();
    void stop();

signals:
    void restore_requested(const QString& snapshot_id, const QString& path);
    void open_requested(const QString& snapshot_id, const QString& path);

private:
    void retranslate();
    void update_buttons();
    // The version of the current row; nothing for none or one that the backup did not hold.
    const FileVersion* chosen_version() const;
    void end_search(const QString& status);

    std::unique_ptr<Ui::VersionsDialog> ui_;
    const QString path_;
    QList<FileVersion> versions_;
    QPointer<Worker> running_;
};

}  // namespace corvantis
