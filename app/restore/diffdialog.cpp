/*
 * Fills one dialog from a FileComparison: labels, summary, sizes and times first, then either the
 * coloured lines or the page of facts. shows_lines() decides between the two pages, so
 * show_lines() runs only when a diff is there. The paths of both sides are kept in members because
 * the open buttons are connected once, in the constructor, and send whichever path is current when
 * pressed; before the first comparison both are empty.
 */
#include "restore/diffdialog.h"

#include "core/translator.h"
#include "restore/backuptime.h"
#include "ui/style.h"
#include "ui_diffdialog.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace corvantis {
namespace {

// Light backgrounds under the view's dark text, so that the marks of a change read at a glance
// without taking the text's contrast away; the signs say the same for those who cannot tell the
// colours apart.
QTextBlockFormat line_format(ShownDiffLine::Kind kind)
{
    QTextBlockFormat format;
    switch (kind) {
    case ShownDiffLine::Kind::added:
        format.setBackground(QColor(0xe6, 0xff, 0xec));
        break;
    case ShownDiffLine::Kind::removed:
        format.setBackground(QColor(0xff, 0xeb, 0xe9));
        break;
    case ShownDiffLine::Kind::gap:
        format.setBackground(QColor(0xf0, 0xf3, 0xf6));
        break;
    // No background is set here, so the view's own shows through.
    case ShownDiffLine::Kind::same:
        break;
    }
    return format;
}

// The colour is set on each line rather than left to the palette, whose light text in a dark theme
// could be lost on the light backgrounds of line_format().
QTextCharFormat text_format(ShownDiffLine::Kind kind)
{
    QTextCharFormat format;
    format.setForeground(kind == ShownDiffLine::Kind::gap ? QColor(0x59, 0x63, 0x6e) : QColor(0x1f, 0x23, 0x28));
    return format;
}

}  // namespace

DiffDialog::DiffDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::DiffDialog>())
{
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui_->difference_text_edit->setFont(fixed);
    // The tab stop is a distance, not a count of characters, so four columns are measured in the
    // same font the view was just given.
    ui_->difference_text_edit->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(u' ') * 4);
    // Leaving out the editable flag makes the view read-only, while lines can still be selected
    // and copied by mouse or keyboard.
    ui_->difference_text_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(ui_->open_from_button, &QPushButton::pressed, this, [this] { emit open_requested(from_file_); });
    connect(ui_->open_to_button, &QPushButton::pressed, this, [this] { emit open_requested(to_file_); });
    connect(ui_->close_button, &QPushButton::pressed, this, &QDialog::reject);
}

// Defined here because the header only declares Ui::DiffDialog, and unique_ptr needs the complete
// type to delete it.
DiffDialog::~DiffDialog() = default;

void DiffDialog::show_comparison(const QString& path, const FileComparison& comparison)
{
    ui_->file_label->setText(path);
    ui_->from_label->setText(comparison.from.label);
    ui_->to_label->setText(comparison.to.label);
    ui_->summary_label->setText(comparison_summary(comparison));
    from_file_ = comparison.from.file;
    to_file_ = comparison.to.file;
    const QLocale locale = chosen_locale();
    ui_->from_size_label->setText(locale.formattedDataSize(comparison.from_facts.size));
    ui_->to_size_label->setText(locale.formattedDataSize(comparison.to_facts.size));
    ui_->from_modified_label->setText(backup_time_text(comparison.from_facts.modified, locale));
    ui_->to_modified_label->setText(backup_time_text(comparison.to_facts.modified, locale));
    if (shows_lines(comparison)) {
        show_lines(*comparison.diff);
        ui_->pages_stacked_widget->setCurrentWidget(ui_->lines_page);
    } else {
        // Lines of an earlier comparison would otherwise stay in the hidden page.
        ui_->difference_text_edit->clear();
        ui_->pages_stacked_widget->setCurrentWidget(ui_->facts_page);
        // Two lines of facts need none of the room kept for lines of text.
        resize(width(), minimumHeight());
    }
}

void DiffDialog::show_lines(const TextDiff& diff)
{
    QPlainTextEdit& view = *ui_->difference_text_edit;
    view.clear();
    QTextCursor cursor(view.document());
    // Groups the insertions into one edit, so that the document is laid out once at the end rather
    // than after each line.
    cursor.beginEditBlock();
    bool first = true;
    for (const ShownDiffLine& line : unified_view(diff)) {
        // A cleared document already holds one empty block, which takes the first line. Three
        // lines thus need two new blocks; a third would leave a blank line at the top.
        if (!first)
            cursor.insertBlock();
        first = false;
        // A new block takes over the format of the one before it, so each line sets its own.
        // Without this, an unchanged line after an added one would stay green.
        cursor.setBlockFormat(line_format(line.kind));
        cursor.insertText(line.text, text_format(line.kind));
    }
    cursor.endEditBlock();
    view.moveCursor(QTextCursor::Start);
}

void DiffDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("DiffDialog"), QStringLiteral("Compare Versions - Corvantis")));
    ui_->difference_text_edit->setAccessibleName(
        translate(QStringLiteral("DiffDialog"), QStringLiteral("Lines added and removed")));
    ui_->size_caption_label->setText(translate(QStringLiteral("DiffDialog"), QStringLiteral("Size")));
    ui_->modified_caption_label->setText(translate(QStringLiteral("DiffDialog"), QStringLiteral("Modified")));
    ui_->open_from_button->setText(translate(QStringLiteral("DiffDialog"), QStringLiteral("Open")));
    ui_->open_to_button->setText(translate(QStringLiteral("DiffDialog"), QStringLiteral("Open")));
    ui_->close_button->setText(translate(QStringLiteral("DiffDialog"), QStringLiteral("Close")));
}

}  // namespace corvantis
