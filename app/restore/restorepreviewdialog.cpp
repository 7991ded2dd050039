/*
 * Presents a finished RestorePreview and collects the person's choices about it. The rows are
 * thrown away and built again by show_changes whenever the filter or the exact copy box changes,
 * so a row cannot hold a tick for long: ticked writes it to replace_newer_, show_changes reads it
 * back for the new rows, and choice hands the set out. The preview itself stays constant
 * throughout. The fixed texts come from retranslate, while those that depend on numbers are set
 * with the rows.
 */
#include "restore/restorepreviewdialog.h"

#include "core/paths.h"
#include "core/translator.h"
#include "restore/inplacetexts.h"
#include "ui/style.h"
#include "ui_restorepreviewdialog.h"

#include <QDir>
#include <QHeaderView>
#include <QIcon>

#include <utility>

namespace corvantis {
namespace {

// The row's path as the preview spells it, since the text in column 0 has native separators and
// could not be looked up in replace_newer_ on every platform.
constexpr int PATH_ROLE = Qt::UserRole + 1;

}  // namespace

RestorePreviewDialog::RestorePreviewDialog(RestorePreview preview, const QString& place, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::RestorePreviewDialog>())
    , preview_(std::move(preview))
    , place_(place)
{
    ui_->setupUi(this);
    style::apply_look(*this);
    setWindowIcon(QIcon(LOGO_PATH()));
    // With the last section stretching, the spare width would go to the third column; the file
    // column is to take it instead.
    ui_->changes_tree_widget->header()->setStretchLastSection(false);
    ui_->changes_tree_widget->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui_->changes_tree_widget->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui_->changes_tree_widget->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    retranslate();
    connect(ui_->filter_line_edit, &QLineEdit::textChanged, this, &RestorePreviewDialog::show_changes);
    connect(ui_->exact_copy_check_box, &QCheckBox::toggled, this, &RestorePreviewDialog::show_changes);
    connect(ui_->changes_tree_widget, &QTreeWidget::itemChanged, this, &RestorePreviewDialog::ticked);
    connect(ui_->cancel_button, &QPushButton::pressed, this, &QDialog::reject);
    connect(ui_->restore_button, &QPushButton::pressed, this, [this] {
        // The choice goes out before the dialog closes, so a directly connected receiver has
        // handled it by the time accept() signals the end.
        emit restore_requested(choice());
        accept();
    });
    // The first filling is called by hand, as the connections above answer only later changes.
    show_changes();
    ui_->restore_button->setFocus();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
RestorePreviewDialog::~RestorePreviewDialog() = default;

// The ticked paths include those whose rows the filter hides at the moment.
InPlaceChoice RestorePreviewDialog::choice() const
{
    return {ui_->keep_aside_check_box->isChecked(), ui_->exact_copy_check_box->isChecked(), replace_newer_};
}

void RestorePreviewDialog::show_changes()
{
    const bool exact_copy = ui_->exact_copy_check_box->isChecked();
    const QLocale locale = chosen_locale();
    ui_->summary_label->setText(preview_summary_text(preview_, exact_copy, locale));
    // With nothing but files to remove, the button is enabled only while exact copy is ticked.
    ui_->restore_button->setEnabled(preview_.changes_anything(exact_copy));
    QTreeWidget& list = *ui_->changes_tree_widget;
    // Keeps the widget's itemChanged from reaching ticked while the rows are rebuilt, so that only
    // the person's own ticks alter replace_newer_. The model below the widget is not blocked and
    // still updates the view.
    const QSignalBlocker quiet(list);
    list.clear();
    const QList<PlannedChange> shown
        = preview_.matching(ui_->filter_line_edit->text().trimmed(), exact_copy, PREVIEW_ROWS_SHOWN);
    QList<QTreeWidgetItem*> items;
    for (const PlannedChange& change : shown) {
        auto* item = new QTreeWidgetItem({QDir::toNativeSeparators(change.path), locale.formattedDataSize(change.size),
                                          change_group_label(change.group)});
        item->setData(0, PATH_ROLE, change.path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // A row shows a box only once it has a check state, so the other groups get none.
        if (change.group == ChangeGroup::NewerOnDisk)
            item->setCheckState(0, replace_newer_.contains(change.path) ? Qt::Checked : Qt::Unchecked);
        items << item;
    }
    list.addTopLevelItems(items);
    // Matched again with a limit that cannot cut anything off, to get the full count. With 2500
    // matches, 1000 are shown and the label appears; with exactly 1000 it stays hidden.
    const qsizetype all
        = preview_.matching(ui_->filter_line_edit->text().trimmed(), exact_copy, preview_.changes().size()).size();
    ui_->shown_label->setVisible(all > shown.size());
    ui_->shown_label->setText(translate(
        QStringLiteral("RestorePreviewDialog"),
        QStringLiteral("The largest %{shown} of %{count} files are listed; type a name to find the others."),
        {{QStringLiteral("shown"), locale.toString(shown.size())}, {QStringLiteral("count"), locale.toString(all)}}));
}

// itemChanged comes for other changes to a row as well, which does no harm: adding a path twice or
// removing an absent one leaves the set as it was.
void RestorePreviewDialog::ticked(QTreeWidgetItem* item)
{
    const QString path = item->data(0, PATH_ROLE).toString();
    if (item->checkState(0) == Qt::Checked)
        replace_newer_.insert(path);
    else
        replace_newer_.remove(path);
}

void RestorePreviewDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("What the Restore Will Change")));
    ui_->place_label->setText(
        translate(QStringLiteral("RestorePreviewDialog"),
                  QStringLiteral("Restoring to the original place, %{path}. Nothing has been changed yet."),
                  {{QStringLiteral("path"), QDir::toNativeSeparators(place_)}}));
    ui_->filter_line_edit->setPlaceholderText(
        translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Filter by name")));
    // Reads the placeholder back, so it has to follow the line that sets it.
    ui_->filter_line_edit->setAccessibleName(ui_->filter_line_edit->placeholderText());
    // The order matches the columns that show_changes fills: path, size, group.
    ui_->changes_tree_widget->setHeaderLabels(
        {translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("File")),
         translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Size")),
         translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("What happens"))});
    ui_->changes_tree_widget->setAccessibleName(
        translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Files the restore will change")));
    ui_->keep_aside_check_box->setText(translate(
        QStringLiteral("RestorePreviewDialog"),
        QStringLiteral("Keep a copy of every file that is replaced or removed, in a dated folder beside them")));
    ui_->exact_copy_check_box->setText(
        translate(QStringLiteral("RestorePreviewDialog"),
                  QStringLiteral("Exact copy: also remove the files on disk that the backup does not hold")));
    ui_->cancel_button->setText(translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Cancel")));
    ui_->restore_button->setText(translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Restore")));
}

}  // namespace corvantis
