/*
 * Checks QLazyTreeWidget against small folder maps made from lists of paths, with no engine or
 * backup involved. Each test turns its paths into listing lines, has prepare_lazy_tree parse them,
 * hands the map to initialize and reads the resulting items back. A folder gets its real children
 * when it is opened, so a test expands the parents, or lets show_matches do so, before it asks
 * item_at for something deeper. Every test builds its own tree, so none depends on another.
 */
#include "restore/qlazytreewidget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace corvantis;

namespace {

// Each path goes in with type "file", so an entry becomes a folder here through the paths below
// it: "/a/inner" makes "a" a folder. The path is pasted into the JSON unescaped and must hold no
// quote or backslash. The result is null if the lines give no map.
std::shared_ptr<const FolderMap> map_of(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        lines
            << QStringLiteral("{\"name\":\"x\",\"type\":\"file\",\"path\":\"%1\",\"struct_type\":\"node\"}").arg(path);
    std::optional<FolderMap> map = prepare_lazy_tree(lines);
    return map ? std::make_shared<const FolderMap>(std::move(*map)) : nullptr;
}

// Counts hidden children and the ".." placeholder too, so it shows exactly which items exist.
QStringList child_texts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// isHidden tells an item's own flag, not whether its parent is open, so this works on closed
// folders and on a tree that was not shown.
QStringList shown_child_texts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) {
        if (!item->child(i)->isHidden())
            texts << item->child(i)->text(0);
    }
    return texts;
}

// The top and "/home" hold two entries each, so only the root opens by itself. "/etc" is listed
// last but sorts first, which lets the order checks tell sorting from listing order.
const QStringList HOME_TREE{"/home/ann/docs/letter.txt", "/home/ann/docs/plan.txt", "/home/ann/photo.jpg",
                            "/home/bob/notes.txt", "/etc/hosts"};

}  // namespace

class TestLazyTree : public QObject {
    Q_OBJECT
private slots:
    void folders_come_first_then_files_each_by_character_code()
    {
        QLazyTreeWidget tree;
        // By character code "B" (66) comes before "a" (97) and "C" (67) before "b" (98). Sorting
        // without regard to case would put "a" before "B".
        tree.initialize(map_of({"/b", "/C", "/a/inner", "/B/inner"}), "Ann's PC");
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(root->text(0), QStringLiteral("Ann's PC"));
        QCOMPARE(root->data(0, Qt::WhatsThisRole).toString(), QStringLiteral("/"));
        QVERIFY(root->isExpanded());
        QCOMPARE(child_texts(root), (QStringList{"B", "a", "C", "b"}));
        // Each unopened folder holds one placeholder, without a check box.
        QCOMPARE(child_texts(root->child(0)), QStringList{".."});
        QVERIFY(!root->child(0)->child(0)->data(0, Qt::CheckStateRole).isValid());
        // Child 0 is the folder "B" and child 2 the file "C": folders carry an icon, files do not.
        QVERIFY(!root->child(0)->icon(0).isNull());
        QVERIFY(root->child(2)->icon(0).isNull());
    }

    void the_tree_opens_down_to_the_first_folder_with_more_than_one_entry_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("closed");
        // "/", "/Users" and "/Users/ann" lead one into the next; "/Users/ann" is the first with
        // two entries, so opening stops there and both entries stay closed.
        QTest::newRow("a home folder deep down")
            << QStringList{"/Users/ann/Documents/a.txt", "/Users/ann/Pictures/b.jpg"}
            << QStringList{"/", "/Users", "/Users/ann"} << QStringList{"/Users/ann/Documents", "/Users/ann/Pictures"};
        // No folder on this way has a second entry, so all of them open and there is nothing left
        // to be closed.
        QTest::newRow("a single file at the end of the way")
            << QStringList{"/a/b/only.txt"} << QStringList{"/", "/a", "/a/b"} << QStringList();
        QTest::newRow("several entries at the top") << HOME_TREE << QStringList{"/"} << QStringList{"/home", "/etc"};
    }
    void the_tree_opens_down_to_the_first_folder_with_more_than_one_entry()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, closed);
        QLazyTreeWidget tree;
        tree.initialize(map_of(paths), "PC");
        // item_at is tested first, so an absent item fails with its path instead of being
        // dereferenced.
        for (const QString& path : opened)
            QVERIFY2(tree.item_at(path) && tree.item_at(path)->isExpanded(), qPrintable(path));
        for (const QString& path : closed)
            QVERIFY2(tree.item_at(path) && !tree.item_at(path)->isExpanded(), qPrintable(path));
        // Opening folders on its own must not tick anything.
        QCOMPARE(get_selected_nodes(tree), QStringList());
    }

    void a_file_offers_to_open_it_and_its_versions_and_a_folder_to_open_it()
    {
        QLazyTreeWidget tree;
        // visualItemRect gives a usable position only for items laid out in the view, so the tree
        // is sized and shown and the parents are opened first.
        tree.resize(400, 300);
        tree.show();
        tree.initialize(map_of(HOME_TREE), "PC");
        // The order matters: "/home/ann" has no item until "/home" is open.
        tree.item_at("/home")->setExpanded(true);
        tree.item_at("/home/ann")->setExpanded(true);
        QSignalSpy asked(&tree, &QLazyTreeWidget::versions_requested);
        QSignalSpy opened(&tree, &QLazyTreeWidget::open_requested);
        QSignalSpy folder_opened(&tree, &QLazyTreeWidget::folder_open_requested);

        // A folder opens as a folder, the computer's own item as the whole backup; neither has versions.
        for (const QString& path : {QStringLiteral("/home/ann"), QStringLiteral("/")}) {
            // The signal is emitted with the item's centre in place of a right click.
            emit tree.customContextMenuRequested(tree.visualItemRect(tree.item_at(path)).center());
            auto* menu = tree.findChild<QMenu*>("tree_context_menu");
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open"));
            menu->actions().first()->trigger();
            // Without this the next findChild could return the old menu, which has the same object
            // name.
            delete menu;
        }
        QCOMPARE(folder_opened.size(), 2);
        QCOMPARE(folder_opened.first().first().toString(), QStringLiteral("/home/ann"));
        // The root item's path is "/", but the request for the whole backup carries an empty path.
        QCOMPARE(folder_opened.last().first().toString(), QString());
        QVERIFY(opened.isEmpty());

        const QRect file = tree.visualItemRect(tree.item_at("/home/ann/photo.jpg"));
        emit tree.customContextMenuRequested(file.center());
        auto* menu = tree.findChild<QMenu*>("tree_context_menu");
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Open"));
        menu->actions().first()->trigger();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("/home/ann/photo.jpg"));
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Show versions…"));
        menu->actions().last()->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("/home/ann/photo.jpg"));
        menu->close();
        // Nothing here set the current item, so the menu request itself made the clicked file
        // current. The shortcut below depends on that.
        QCOMPARE(tree.current_file(), QStringLiteral("/home/ann/photo.jpg"));
        QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().first().toString(), QStringLiteral("/home/ann/photo.jpg"));
        // With a folder as the current item there is no current file, so current_file is empty.
        tree.setCurrentItem(tree.item_at("/home/ann/docs"));
        QCOMPARE(tree.current_file(), QString());
    }

    void an_empty_backup_shows_the_computer_alone_without_a_check_box()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of({}), "Ann's PC");
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(root->childCount(), 0);
        QVERIFY(!root->data(0, Qt::CheckStateRole).isValid());
        QCOMPARE(get_selected_nodes(tree), QStringList());
    }

    void an_empty_folder_is_a_leaf_and_unlisted_parents_are_folders()
    {
        // Neither "/deep" nor "/deep/down" has a line of its own; both must come from the path of
        // the file below them.
        QLazyTreeWidget tree;
        tree.initialize(map_of({"/empty", "/deep/down/file.txt"}), "PC");
        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(child_texts(root), (QStringList{"deep", "empty"}));
        // An entry with nothing below it gets no placeholder, so it cannot be expanded.
        QCOMPARE(root->child(1)->childCount(), 0);
        QVERIFY(root->child(1)->icon(0).isNull());
        root->child(0)->setExpanded(true);
        QCOMPARE(child_texts(root->child(0)), QStringList{"down"});
        QCOMPARE(child_texts(root->child(0)->child(0)), QStringList{".."});
    }

    // The first opening swaps the placeholder for the children. Filling again on the second would
    // give ann, bob, ann, bob.
    void opening_a_folder_twice_adds_its_children_once()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        QTreeWidgetItem* home = tree.item_at("/home");
        home->setExpanded(true);
        home->setExpanded(false);
        home->setExpanded(true);
        QCOMPARE(child_texts(home), (QStringList{"ann", "bob"}));
    }

    void a_ticked_folder_passes_its_state_to_the_children_it_opens()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        QTreeWidgetItem* home = tree.item_at("/home");
        // While closed, the folder has just its placeholder, which has no check box, so the
        // folder's own path is the whole selection.
        home->setCheckState(0, Qt::Checked);
        QCOMPARE(get_selected_nodes(tree), QStringList{"/home"});

        home->setExpanded(true);
        QCOMPARE(home->child(0)->checkState(0), Qt::Checked);
        QCOMPARE(home->child(1)->checkState(0), Qt::Checked);
        QCOMPARE(get_selected_nodes(tree), (QStringList{"/home", "/home/ann", "/home/bob"}));

        // One unticked child turns every folder above it partial. Partial folders are left out of
        // the selection, otherwise "/home" would bring bob back in.
        tree.item_at("/home/bob")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(home->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(tree.topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(get_selected_nodes(tree), QStringList{"/home/ann"});
    }

    void a_ticked_root_yields_itself_then_every_item_in_tree_order()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        tree.topLevelItem(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(get_selected_nodes(tree), (QStringList{"/", "/etc", "/home"}));
        tree.item_at("/home")->setExpanded(true);
        tree.item_at("/home/ann")->setExpanded(true);
        // Unopened folders stand for their contents: "/home/ann/docs" is listed, its two files
        // have no items yet.
        QCOMPARE(
            get_selected_nodes(tree),
            (QStringList{"/", "/etc", "/home", "/home/ann", "/home/ann/docs", "/home/ann/photo.jpg", "/home/bob"}));
    }

    void nothing_ticked_selects_nothing()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        tree.item_at("/home")->setExpanded(true);
        QCOMPARE(get_selected_nodes(tree), QStringList());
    }

    void a_search_opens_the_way_to_its_matches_and_hides_the_rest()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        const FolderMap::Matches matches = tree.folder_map()->search(u"PLAN", 10);
        QCOMPARE(matches.paths, QStringList{"/home/ann/docs/plan.txt"});
        // No folder was expanded by the test; show_matches has to create the items down to the
        // match itself.
        tree.show_matches(matches.paths);

        QTreeWidgetItem* root = tree.topLevelItem(0);
        QCOMPARE(shown_child_texts(root), QStringList{"home"});
        QCOMPARE(shown_child_texts(tree.item_at("/home")), QStringList{"ann"});
        QCOMPARE(shown_child_texts(tree.item_at("/home/ann")), QStringList{"docs"});
        QCOMPARE(shown_child_texts(tree.item_at("/home/ann/docs")), QStringList{"plan.txt"});
        QTreeWidgetItem* plan = tree.item_at("/home/ann/docs/plan.txt");
        QVERIFY(tree.item_at("/home/ann/docs")->isExpanded());
        QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem*>{plan});

        plan->setCheckState(0, Qt::Checked);
        // Selecting a match does not tick it. Once it is ticked, the folders above are partial and
        // stay out of the list.
        QCOMPARE(get_selected_nodes(tree), QStringList{"/home/ann/docs/plan.txt"});

        // Clearing unhides the items rather than rebuilding them, so the tick survives.
        tree.clear_matches();
        QCOMPARE(shown_child_texts(root), (QStringList{"etc", "home"}));
        QCOMPARE(shown_child_texts(tree.item_at("/home/ann/docs")), (QStringList{"letter.txt", "plan.txt"}));
        QCOMPARE(get_selected_nodes(tree), QStringList{"/home/ann/docs/plan.txt"});
    }

    void a_new_search_shows_its_own_matches_only()
    {
        QLazyTreeWidget tree;
        tree.initialize(map_of(HOME_TREE), "PC");
        tree.show_matches({"/home/ann/docs/plan.txt"});
        // The first search hid "etc" and "bob". The second has to show them again before it hides
        // what it does not match.
        tree.show_matches({"/home/bob/notes.txt", "/etc/hosts"});
        QCOMPARE(shown_child_texts(tree.topLevelItem(0)), (QStringList{"etc", "home"}));
        QCOMPARE(shown_child_texts(tree.item_at("/home")), QStringList{"bob"});
        // An empty list of matches hides everything, unlike clear_matches, which shows everything.
        tree.show_matches({});
        QCOMPARE(shown_child_texts(tree.topLevelItem(0)), QStringList());
    }
};

// Creates the QApplication that widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLazyTree)
#include "tst_lazytree.moc"
