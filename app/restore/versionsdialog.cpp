/*
 * Searches the backups for the versions of one file, lists them in a tree and hands the chosen
 * ones on to be restored, opened or compared. The constructor starts the search worker, whose
 * outcome reaches found() or failed() and ends in end_search(); comparisons go through comparison_
 * and end in end_comparing(). Both share one progress bar, Stop button and status line. Row i of
 * the tree stands for versions_[i], and update_buttons() works out the buttons from that list, the
 * tree and the two running states.
 */
#include "restore/versionsdialog.h"

#include "core/translator.h"
#include "restore/backuptime.h"
#include "restore/diffdialog.h"
#include "restore/fileversionsthread.h"
#include "restore/versioncomparison.h"
#include "ui/interaction.h"
#include "ui/style.h"
#include "ui_versionsdialog.h"

#include <QLocale>
#include <QUrl>

namespace corvantis {

// The argument path is moved from, so the body uses path_. The class declares path_ before
// comparison_, so it is initialised by the time comparison_ is built from it.
VersionsDialog::VersionsDialog(qint64 computer_id, QString path, QList<BackupOfFile> backups, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::VersionsDialog>())
    , path_(std::move(path))
    , comparison_(new VersionComparison(computer_id, path_, this))
{
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    ui_->file_label->setText(path_);
    connect(ui_->stop_button, &QPushButton::pressed, this, &VersionsDialog::stop);
    connect(ui_->restore_version_button, &QPushButton::pressed, this, [this] {
        if (const FileVersion* version = chosen_version()) {
            emit restore_requested(version->snapshot_id, path_);
            accept();
        }
    });
    connect(ui_->open_version_button, &QPushButton::pressed, this, [this] {
        if (const FileVersion* version = chosen_version())
            emit open_requested(version->snapshot_id, path_);
    });
    connect(ui_->compare_current_button, &QPushButton::pressed, this, [this] {
        if (const FileVersion* version = chosen_version())
            compare(*version, std::nullopt);
    });
    connect(ui_->compare_button, &QPushButton::pressed, this, [this] {
        if (const auto pair = chosen_pair(versions_, chosen_rows()))
            compare(pair->first, pair->second);
    });
    connect(comparison_, &VersionComparison::compared, this, &VersionsDialog::compared);
    connect(comparison_, &VersionComparison::failed, this,
            [this](ComparisonFailure failure) { end_comparing(comparison_failure_text(failure)); });
    connect(ui_->versions_tree_widget, &QTreeWidget::currentItemChanged, this, &VersionsDialog::update_buttons);
    connect(ui_->versions_tree_widget, &QTreeWidget::itemSelectionChanged, this, &VersionsDialog::update_buttons);

    auto* finding = new FileVersionsThread(computer_id, path_, std::move(backups));
    // Connected before start_worker(), so that no outcome can come before anything listens.
    // running_ is set before it as well, since stop() and update_buttons() know a running search
    // by that pointer.
    connect(finding, &FileVersionsThread::found, this, &VersionsDialog::found);
    connect(finding, &FileVersionsThread::failed, this, &VersionsDialog::failed);
    running_ = finding;
    start_worker(finding);
    ui_->status_label->setText(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("Looking for this file in every backup...")));
    update_buttons();
}

VersionsDialog::~VersionsDialog()
{
    // Stopping happens in the destructor's body, while ui_ and versions_ still exist: stop()
    // writes the status line and refreshes the buttons.
    stop();
}

// Ends whichever work is running and does nothing when there is none, so it may be called at any
// time, the destructor included.
void VersionsDialog::stop()
{
    if (comparison_->running()) {
        comparison_->stop();
        end_comparing(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Stopped.")));
    }
    if (!running_)
        return;
    // The worker is let go of first, because end_search() clears running_.
    let_go_of(running_, this);
    end_search(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Stopped.")));
}

void VersionsDialog::end_search(const QString& status)
{
    // Cleared before update_buttons() below, which would otherwise still count the search as
    // running.
    running_ = nullptr;
    // Remembered so that compared() can put it back, for example "Versions found: 3", once a
    // comparison's busy text has replaced it.
    list_status_ = status;
    ui_->progress_bar->hide();
    ui_->stop_button->hide();
    ui_->status_label->setText(status);
    update_buttons();
}

// Without a value in to, the version is compared with the file on disk.
void VersionsDialog::compare(const FileVersion& from, const std::optional<FileVersion>& to)
{
    // Busy first: a file that is not on disk fails within compare(), which ends the busy state.
    ui_->progress_bar->show();
    ui_->stop_button->show();
    ui_->status_label->setText(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("Getting the versions to compare...")));
    comparison_->compare(from, to);
    // Called after compare() so that running() already tells whether the comparison is under way:
    // if so, Stop is enabled and both compare buttons are disabled.
    update_buttons();
}

void VersionsDialog::compared(const FileComparison& comparison)
{
    end_comparing(list_status_);
    // Made for the first comparison and reused after that. Connecting inside this branch keeps it
    // to one connection; a new one for each comparison would open the file several times for one
    // request.
    if (!diff_dialog_) {
        diff_dialog_ = new DiffDialog(this);
        connect(diff_dialog_, &DiffDialog::open_requested, this, &VersionsDialog::open_compared);
    }
    diff_dialog_->show_comparison(path_, comparison);
    diff_dialog_->show();
    // A reused dialog may already be open behind this one, where show() alone would not bring it
    // forward.
    diff_dialog_->raise();
    diff_dialog_->activateWindow();
}

// Leaves list_status_ alone, unlike end_search(), so that "Stopped." or a failure text does not
// come back after the next successful comparison.
void VersionsDialog::end_comparing(const QString& status)
{
    ui_->progress_bar->hide();
    ui_->stop_button->hide();
    ui_->status_label->setText(status);
    update_buttons();
}

void VersionsDialog::open_compared(const QString& file)
{
    if (!interaction().open_url(QUrl::fromLocalFile(file)))
        inform(diff_dialog_, translate(QStringLiteral("VersionsDialog"), QStringLiteral("Open")),
               translate(QStringLiteral("VersionsDialog"),
                         QStringLiteral("No application opened it. The file is in %{file}"),
                         {{QStringLiteral("file"), file}}));
}

void VersionsDialog::found(const QList<FileVersion>& versions)
{
    // Stored before the tree is filled: adding rows and setting the current one can fire the
    // connected signals, and update_buttons() then looks the row up in versions_.
    versions_ = versions;
    const QLocale locale = chosen_locale();
    QList<QTreeWidgetItem*> rows;
    for (const FileVersion& version : versions) {
        // The cells follow the header labels of retranslate(): backup time, size, modification
        // time, and the note on unchanged backups. A missing version leaves the third cell empty.
        QStringList cells{version.shown_time};
        if (version.missing) {
            cells << translate(QStringLiteral("VersionsDialog"), QStringLiteral("Missing (deleted)")) << QString();
        } else {
            cells << locale.formattedDataSize(version.size) << backup_time_text(version.modified, locale);
        }
        // A count of 1 leaves the cell empty; a count of 3 gives "Unchanged in 3 backups".
        cells << (version.backups > 1
                      ? translate(QStringLiteral("VersionsDialog"), QStringLiteral("Unchanged in %{count} backups"),
                                  {{QStringLiteral("count"), qlonglong(version.backups)}})
                      : QString());
        auto* row = new QTreeWidgetItem(cells);
        // Such a row cannot be selected, so chosen_rows() does not return it, but it can still
        // become the current row. That is why chosen_version() tests missing itself.
        if (version.missing)
            row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
        rows << row;
    }
    // The tree takes ownership of the rows. They are appended, so row numbers match the indexes of
    // versions_ only if the tree was empty before.
    ui_->versions_tree_widget->addTopLevelItems(rows);
    // The last column takes the room that is left.
    for (int column = 0; column + 1 < ui_->versions_tree_widget->columnCount(); ++column)
        ui_->versions_tree_widget->resizeColumnToContents(column);
    end_search(versions.isEmpty()
                   ? translate(QStringLiteral("VersionsDialog"), QStringLiteral("No backup holds this file."))
                   : translate(QStringLiteral("VersionsDialog"), QStringLiteral("Versions found: %{count}"),
                               {{QStringLiteral("count"), qlonglong(versions.size())}}));
    // Makes the first version that a backup really holds current, so that the buttons have
    // something to act on. If row 0 is missing and row 1 is not, row 1 is taken; if all are
    // missing, none is set here.
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (!versions.at(i).missing) {
            ui_->versions_tree_widget->setCurrentItem(rows.at(i));
            break;
        }
    }
}

void VersionsDialog::failed()
{
    end_search(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("The versions of this file could not be found.")));
}

// Derives the buttons from the present state alone, so it can be called after any change and as
// often as needed. Restoring and opening stay possible during a comparison; starting a second
// comparison does not.
void VersionsDialog::update_buttons()
{
    ui_->stop_button->setEnabled(running_ != nullptr || comparison_->running());
    ui_->restore_version_button->setEnabled(chosen_version() != nullptr);
    ui_->open_version_button->setEnabled(chosen_version() != nullptr);
    ui_->compare_current_button->setEnabled(chosen_version() != nullptr && !comparison_->running());
    ui_->compare_button->setEnabled(chosen_pair(versions_, chosen_rows()).has_value() && !comparison_->running());
}

// The pointer leads into versions_ and holds only until that list changes, so callers use it at
// once and do not keep it.
const FileVersion* VersionsDialog::chosen_version() const
{
    // Gives -1 when there is no current item, which the range check below turns into nothing.
    const int row = ui_->versions_tree_widget->indexOfTopLevelItem(ui_->versions_tree_widget->currentItem());
    if (row < 0 || row >= versions_.size() || versions_.at(row).missing)
        return nullptr;
    return &versions_.at(row);
}

// The rows come in the order of selectedItems() and are not sorted here; chosen_pair() receives
// them as they are.
QList<int> VersionsDialog::chosen_rows() const
{
    QList<int> rows;
    for (QTreeWidgetItem* item : ui_->versions_tree_widget->selectedItems())
        rows << ui_->versions_tree_widget->indexOfTopLevelItem(item);
    return rows;
}

void VersionsDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Versions of a File - Corvantis")));
    // The four labels also give the tree its columns, which found() fills and sizes, so their
    // order must match the cells made there.
    ui_->versions_tree_widget->setHeaderLabels({translate(QStringLiteral("VersionsDialog"), QStringLiteral("Backup")),
                                                translate(QStringLiteral("VersionsDialog"), QStringLiteral("Size")),
                                                translate(QStringLiteral("VersionsDialog"), QStringLiteral("Modified")),
                                                QString()});
    ui_->versions_tree_widget->setAccessibleName(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("Versions of this file")));
    ui_->restore_version_button->setText(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Restore To")));
    ui_->open_version_button->setText(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Open")));
    ui_->compare_current_button->setText(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("Compare with Current File")));
    ui_->compare_current_button->setToolTip(
        translate(QStringLiteral("VersionsDialog"),
                  QStringLiteral("Compare the chosen version with the file as it is on disk now")));
    ui_->compare_button->setText(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Compare")));
    ui_->compare_button->setToolTip(
        translate(QStringLiteral("VersionsDialog"), QStringLiteral("Choose two versions in the list to compare them")));
    ui_->stop_button->setText(translate(QStringLiteral("VersionsDialog"), QStringLiteral("Stop")));
}

}  // namespace corvantis
