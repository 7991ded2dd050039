#pragma once

#include "restore/inplaceoutcome.h"
#include "restore/restorepreview.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>

namespace Ui {
class RestorePreviewDialog;
}

class QTreeWidgetItem;

namespace corvantis {

// Shows what a restore to the original place would do before anything is written: the place, the
// totals of each group (restore/inplacetexts.h) and the changed files below, largest first,
// filtered by name as the person types; files newer on disk carry a tick that has them replaced
// after all. Two choices go with it: keep a copy of what is replaced or removed (on by default)
// and an exact copy, which adds the files the backup does not hold to the changes. Restore tells
// the choice through restore_requested and closes; Cancel closes alone. Names are shown as plain
// text. GUI thread only.
class RestorePreviewDialog : public QDialog {
    Q_OBJECT
public:
    RestorePreviewDialog(RestorePreview preview, const QString& place, QWidget* parent = nullptr);
    ~RestorePreviewDialog() override;

    InPlaceChoice choice() const;

signals:
    void restore_requested(const corvantis::InPlaceChoice& choice);

private:
    void retranslate();
    // Lists the changes that match the filter and the choices, and sums them up.
    void show_changes();
    void ticked(QTreeWidgetItem* item);

    std::unique_ptr<Ui::RestorePreviewDialog> ui_;
    const RestorePreview preview_;
    const QString place_;
    QSet<QString> replace_newer_;
};

// The most changed files listed at once; the filter finds the others.
constexpr qsizetype PREVIEW_ROWS_SHOWN = 1000;

}  // namespace corvantis
