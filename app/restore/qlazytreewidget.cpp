/*
 * Shows a backup as a tree with check boxes and makes a folder's items only when it is first
 * expanded. Until then the folder holds one placeholder child; expanding swaps it for the real
 * children and notes the folder in loaded_nodes_. A real item carries its full path under
 * WhatsThisRole and is entered in items_ by that path. Searching relies on the same mechanism:
 * reveal() expands folder after folder down to a match, and show_matches() hides what lies beside
 * the way.
 */
#include "restore/qlazytreewidget.h"

#include "core/paths.h"
#include "core/translator.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace corvantis {
namespace {

const QString ROOT_PATH = QStringLiteral("/");
// Shared by the key handler and the menu entry, so that the menu shows the keys that really work.
const QKeyCombination VERSIONS_KEY(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);

// Gives an empty string for a placeholder, which is made without a path.
QString path_of(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::WhatsThisRole).toString();
}

QString last_component(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// For /etc the last slash is at 0, so the answer is the root instead of an empty string.
QString parent_path(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? ROOT_PATH : path.left(slash);
}

// Made at the first call and shared from then on, so that a folder with thousands of subfolders
// does not load the image for each.
const QIcon& folder_icon()
{
    static const QIcon icon(FOLDER_PATH());
    return icon;
}

void collect_checked(const QTreeWidgetItem* item, QStringList& selected)
{
    const QVariant state = item->data(0, Qt::CheckStateRole);
    // A placeholder has no check state and is passed over. A ticked folder is listed along with
    // its ticked children, so the list can hold both /a and /a/b; a partly ticked one is left out,
    // but the loop below still finds what is ticked inside it.
    if (state.isValid() && state.toInt() == Qt::Checked)
        selected.append(path_of(item));
    for (int i = 0; i < item->childCount(); ++i)
        collect_checked(item->child(i), selected);
}

}  // namespace

QLazyTreeWidget::QLazyTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    // Rows of equal height let the view skip measuring each of a large folder's items.
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemExpanded, this, &QLazyTreeWidget::item_expanded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QLazyTreeWidget::show_context_menu);
}

void QLazyTreeWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->keyCombination() != VERSIONS_KEY) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const QString file = current_file();
    if (!file.isEmpty())
        emit versions_requested(file);
    // The key is used up even when the current item is not a file, so it does not travel on to the
    // parent widget.
    event->accept();
}

QString QLazyTreeWidget::current_file() const
{
    const QTreeWidgetItem* item = currentItem();
    // Without a valid check state the item is a placeholder or a root with no children, and
    // neither stands for a file.
    if (!item || !tree_ || !item->data(0, Qt::CheckStateRole).isValid())
        return QString();
    const QString path = path_of(item);
    return tree_->is_folder(path) ? QString() : path;
}

void QLazyTreeWidget::show_context_menu(const QPoint& position)
{
    // A click on blank space leaves the current item as it was, and the menu is then about that
    // one.
    if (QTreeWidgetItem* item = itemAt(position))
        setCurrentItem(item);
    const QTreeWidgetItem* item = currentItem();
    if (!item || !tree_ || !item->data(0, Qt::CheckStateRole).isValid())
        return;
    const QString path = path_of(item);
    const bool whole_backup = path == ROOT_PATH;
    const bool folder = whole_backup || tree_->is_folder(path);
    // Shown without waiting for it, like every window of the program.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tree_context_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* open = menu->addAction(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Open")));
    open->setObjectName(QStringLiteral("open_action"));
    if (folder) {
        // The whole backup is announced as an empty string, not as "/". The actions capture paths
        // rather than items, because the menu stays open after this method returns and the tree
        // may be refilled meanwhile.
        const QString shown = whole_backup ? QString() : path;
        connect(open, &QAction::triggered, this, [this, shown] { emit folder_open_requested(shown); });
    } else {
        connect(open, &QAction::triggered, this, [this, path] { emit open_requested(path); });
        QAction* versions
            = menu->addAction(translate(QStringLiteral("RestoreDialog"), QStringLiteral("Show versions…")));
        versions->setShortcut(QKeySequence(VERSIONS_KEY));
        connect(versions, &QAction::triggered, this, [this, path] { emit versions_requested(path); });
    }
    menu->popup(viewport()->mapToGlobal(position));
}

void QLazyTreeWidget::initialize(std::shared_ptr<const FolderMap> tree, const QString& computer_name)
{
    // Must come before tree_ is set, since it resets it. The new tree is read straight away and so
    // must not be null.
    clear_tree();
    tree_ = std::move(tree);
    populate_initial(computer_name);
    if (QTreeWidgetItem* first = reveal(first_folder_with_choices(*tree_))) {
        first->setExpanded(true);
        scrollToItem(first, QAbstractItemView::PositionAtTop);
    }
}

void QLazyTreeWidget::clear_tree()
{
    // These containers hold plain pointers to items that clear() deletes, so they are emptied
    // along with it and none is left dangling.
    loaded_nodes_.clear();
    placeholders_.clear();
    items_.clear();
    hidden_.clear();
    tree_.reset();
    clear();
}

void QLazyTreeWidget::populate_initial(const QString& computer_name)
{
    auto* root = new QTreeWidgetItem({computer_name});
    root->setData(0, Qt::WhatsThisRole, ROOT_PATH);
    root->setIcon(0, folder_icon());
    addTopLevelItem(root);
    items_.insert(ROOT_PATH, root);
    // The root is filled at once and gets no placeholder; as this notes it as loaded, expanding it
    // later does not fill it again.
    populate_children(root, ROOT_PATH);
}

void QLazyTreeWidget::populate_children(QTreeWidgetItem* parent_item, const QString& parent_node)
{
    loaded_nodes_.insert(parent_node);
    // Auto tristate makes the folder's state follow from its children. It is set only now because
    // a placeholder has no state to derive one from.
    parent_item->setFlags(parent_item->flags() | Qt::ItemIsAutoTristate | Qt::ItemIsUserCheckable);
    // Read while the item has no children, so it is the folder's own tick: a folder ticked before
    // it was opened gets ticked children. The root has no state yet and counts as unticked.
    const Qt::CheckState state = parent_item->checkState(0) == Qt::Checked ? Qt::Checked : Qt::Unchecked;

    // Keeps the folder answer beside the path, so that the sort need not ask the tree again at
    // each comparison.
    struct Child {
        QString path;
        bool folder;
    };
    QList<Child> children;
    for (QString& path : tree_->children(parent_node)) {
        const bool folder = tree_->is_folder(path);
        children.append({std::move(path), folder});
    }
    // Folders come before files. Siblings share their parent path, so comparing whole paths orders
    // them by name, by character code: Zoo comes before apple.
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.path < b.path;
    });

    // The engine lists each byte of a name that is not UTF-8 as U+FFFD, so such a name may stand
    // for several files, which come back together.
    const QString unreadable_name_hint = translate(
        QStringLiteral("RestoreDialog"),
        QStringLiteral(
            "Part of this name could not be read from the backup. Every file shown with this name is restored together."));
    // Items are made complete before they join the tree, so the view hears of them once.
    QList<QTreeWidgetItem*> items;
    items.reserve(children.size());
    for (const Child& child : std::as_const(children)) {
        auto* item = new QTreeWidgetItem({last_component(child.path)});
        item->setData(0, Qt::WhatsThisRole, child.path);
        if (item->text(0).contains(QChar::ReplacementCharacter))
            item->setToolTip(0, unreadable_name_hint);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, state);
        if (child.folder) {
            item->setIcon(0, folder_icon());
            auto* placeholder = new QTreeWidgetItem({QStringLiteral("..")});
            placeholder->setIcon(0, folder_icon());
            item->addChild(placeholder);
            placeholders_.insert(child.path, placeholder);
        }
        items_.insert(child.path, item);
        items.append(item);
    }
    parent_item->addChildren(items);
}

void QLazyTreeWidget::item_expanded(QTreeWidgetItem* item)
{
    const QString path = path_of(item);
    // Expanding a folder again after a collapse arrives here too; without this test its children
    // would be added twice.
    if (loaded_nodes_.contains(path))
        return;
    // Deleting an item also takes it out of its parent, so the folder is without children when
    // populate_children reads its tick.
    delete placeholders_.take(path);
    populate_children(item, path);
}

// Finds the item for a path, filling folders on the way. For /a/b/c with only the root filled, the
// recursion climbs to /a, then expands /a and /a/b on its way back. A path that is not in the tree
// gives null, though folders above it may have been opened.
QTreeWidgetItem* QLazyTreeWidget::reveal(const QString& path)
{
    if (QTreeWidgetItem* item = item_at(path))
        return item;
    // Ends the recursion: parent_path gives the root for the root itself, so an empty tree would
    // otherwise never be left.
    if (path == ROOT_PATH)
        return nullptr;
    QTreeWidgetItem* parent = reveal(parent_path(path));
    if (!parent)
        return nullptr;
    // The signal is handled before this call returns, so the children are already in place for the
    // lookup below.
    parent->setExpanded(true);
    return item_at(path);
}

void QLazyTreeWidget::show_matches(const QStringList& paths)
{
    // Comes before the test for a tree, so that each search starts from a fully shown tree instead
    // of narrowing the last one.
    unhide_all();
    if (!tree_)
        return;
    clearSelection();
    QSet<const QTreeWidgetItem*> shown;
    QList<QTreeWidgetItem*> matches;
    for (const QString& path : paths) {
        QTreeWidgetItem* item = reveal(path);
        if (!item)
            continue;
        matches.append(item);
        // Stops at the first step already noted, as its parents were noted with it; a hundred
        // matches in one folder walk the shared way once.
        for (QTreeWidgetItem* step = item; step && !shown.contains(step); step = step->parent())
            shown.insert(step);
    }
    // Only the opened folders on the way to a match have children that must be hidden.
    QSet<QTreeWidgetItem*> ways;
    for (const QTreeWidgetItem* item : std::as_const(shown)) {
        if (item->parent())
            ways.insert(item->parent());
    }
    // When nothing matches, no way has been found; adding the root hides its children, so the tree
    // shows no results instead of everything.
    if (QTreeWidgetItem* root = items_.value(ROOT_PATH))
        ways.insert(root);
    for (QTreeWidgetItem* folder : std::as_const(ways)) {
        for (int i = 0; i < folder->childCount(); ++i) {
            QTreeWidgetItem* child = folder->child(i);
            // An item already hidden is not noted, so unhide_all shows again only what this method
            // hid.
            if (!shown.contains(child) && !child->isHidden()) {
                child->setHidden(true);
                hidden_.append(child);
            }
        }
    }
    for (QTreeWidgetItem* match : std::as_const(matches))
        match->setSelected(true);
    if (!matches.isEmpty())
        scrollToItem(matches.first());
}

void QLazyTreeWidget::clear_matches()
{
    unhide_all();
    clearSelection();
}

void QLazyTreeWidget::unhide_all()
{
    for (QTreeWidgetItem* item : std::as_const(hidden_))
        item->setHidden(false);
    hidden_.clear();
}

// Goes by the ticks of the items made so far: a ticked folder that was never opened gives just its
// own path, which stands for all it holds.
QStringList get_selected_nodes(const QTreeWidget& tree_widget)
{
    QStringList selected;
    for (int i = 0; i < tree_widget.topLevelItemCount(); ++i)
        collect_checked(tree_widget.topLevelItem(i), selected);
    return selected;
}

}  // namespace corvantis
