#pragma once

#include "restore/filecomparison.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class DiffDialog;
}

namespace corvantis {

// Shows one comparison of two versions of a file, or of a version with the file on disk now
// (restore/filecomparison.h), as a worker found it: what is compared with what, each side marked
// with the sign its lines wear, the line that sums the comparison up, and then either the unified
// difference in a read-only monospace view, removed lines marked "-" on red and added ones "+" on
// green, or, when the lines are not shown (not text, the same, too different), each side's size
// and modification time with a button that asks for it to be opened. File names, labels and lines
// are shown as plain text. A later comparison replaces the one on show. GUI thread only.
class DiffDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiffDialog(QWidget* parent = nullptr);
    ~DiffDialog() override;

    // Shows `comparison` of the file at `path`.
    void show_comparison(const QString& path, const FileComparison& comparison);

signals:
    // The person asked for the side whose bytes are in `file` to be opened.
    void open_requested(const QString& file);

private:
    void retranslate();
    void show_lines(const TextDiff& diff);

    std::unique_ptr<Ui::DiffDialog> ui_;
    QString from_file_;
    QString to_file_;
};

}  // namespace corvantis
