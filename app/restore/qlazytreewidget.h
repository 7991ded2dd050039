#pragma once

#include "engine/foldermap.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

namespace corvantis {

// The file tree of one backup, built lazily from its folder map: items exist for the root's
// children and for the folders the person has opened, each unopened folder holding one ".."
// placeholder. Every item carries its last path component as text and its full path in the
// what's-this field; check boxes follow the automatic tristate rule of every opened folder, and an
// unopened folder passes its own state on to its children when it is opened.
//
// A search shows its matches in place: the folders on the way to them are opened (as the person
// would open them), everything else is hidden until the search is cleared, and the matches are
// selected. Ticking works as usual meanwhile.
//
// A name with bytes the engine could not list as UTF-8 (shown as U+FFFD) says so in its tool tip.
// A file's context menu opens its version of the backup on show (open_requested) or, like
// Ctrl+Shift+V on the current file, asks for its versions (versions_requested); a folder's
// (the computer's own item included) opens it (folder_open_requested, the whole backup for the
// computer's item). GUI thread only.
class QLazyTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit QLazyTreeWidget(QWidget* parent = nullptr);

    // Replaces everything with `tree` under one root item named `computer_name`, opened down to
    // the first folder that holds more than one entry.
    void initialize(std::shared_ptr<const FolderMap> tree, const QString& computer_name);
    // Empties the tree (no root, no map).
    void clear_tree();
    const FolderMap* folder_map() const { return tree_.get(); }
    std::shared_ptr<const FolderMap> shared_folder_map() const { return tree_; }
    // The item of `path` once it has been made (its folder opened); nullptr before and for a path
    // the backup does not hold.
    QTreeWidgetItem* item_at(const QString& path) const { return items_.value(path); }

    // Shows these paths of the map (search results) with their folders opened; an empty list
    // shows nothing but the root. Replaces the matches shown before.
    void show_matches(const QStringList& paths);
    // Shows the whole tree again, keeping what was opened and ticked.
    void clear_matches();
    // The path of the current item when it is a file of the backup; empty otherwise.
    QString current_file() const;

signals:
    void versions_requested(const QString& path);
    void open_requested(const QString& path);
    // `path` is empty for the computer's item: the whole backup.
    void folder_open_requested(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void populate_initial(const QString& computer_name);
    void populate_children(QTreeWidgetItem* parent_item, const QString& parent_node);
    void item_expanded(QTreeWidgetItem* item);
    // The item of `path`, opening the folders above it; nullptr for a path the map does not hold.
    QTreeWidgetItem* reveal(const QString& path);
    void unhide_all();
    void show_context_menu(const QPoint& position);

    std::shared_ptr<const FolderMap> tree_;
    QSet<QString> loaded_nodes_;
    QHash<QString, QTreeWidgetItem*> placeholders_;
    QHash<QString, QTreeWidgetItem*> items_;
    QList<QTreeWidgetItem*> hidden_;
};

// The ticked paths of the tree, in pre-order: every item (placeholders included) whose check state
// is exactly Checked. Partially checked items and items without a check box are left out.
QStringList get_selected_nodes(const QTreeWidget& tree_widget);

}  // namespace corvantis
