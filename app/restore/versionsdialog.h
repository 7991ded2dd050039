#pragma once

#include "restore/filecomparison.h"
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

class DiffDialog;
class VersionComparison;
class Worker;

// Lists every version of one file of a computer's backups (restore/fileversions.h), found by a
// worker that starts with the dialog; the person may stop it, and may pick one version to
// restore, which the dialog hands on through restore_requested and closes, or to open, which it
// hands on through open_requested and stays. The person may also compare the version of the
// current row with the file on disk now, or two chosen versions with each other, the older one
// first: a VersionComparison (restore/versioncomparison.h) fetches and compares them while the
// list shows that it is busy, the outcome shows in the dialog's one DiffDialog and a failure in the
// status line. Closing the dialog stops the workers. The versions come newest first; a version kept
// by several backups in a row says how many, and backups that no longer held the file say "Missing
// (deleted)". GUI thread only.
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
    QList<int> chosen_rows() const;
    void end_search(const QString& status);
    void compare(const FileVersion& from, const std::optional<FileVersion>& to);
    void compared(const FileComparison& comparison);
    void end_comparing(const QString& status);
    void open_compared(const QString& file);

    std::unique_ptr<Ui::VersionsDialog> ui_;
    const QString path_;
    QList<FileVersion> versions_;
    QPointer<Worker> running_;
    VersionComparison* const comparison_;
    DiffDialog* diff_dialog_ = nullptr;
    // What the status line said of the list before a comparison took it over.
    QString list_status_;
};

}  // namespace corvantis
