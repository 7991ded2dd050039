/*
 * Runs RestoreDialog against real backups and the real engine, with a ScriptedInteraction
 * answering message boxes and folder pickers in a person's place. One client, its data folder and
 * one BackupBrowsing are made at the start and shared, so backups and files pile up from test to
 * test. A typical test opens the dialog, waits until it is idle, ticks items in the tree, queues
 * the person's answers, presses a button and waits for the boxes that follow. Where the engine has
 * to fail or hang, a FakeEngine script stands before the real one and passes the other commands
 * on.
 */
#include "backupfixture.h"
#include "bytenamedfiles.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "engine/foldermapstore.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "platform/fusemounts.h"
#include "restore/backupbrowsing.h"
#include "restore/backupmount.h"
#include "restore/browsingprompts.h"
#include "restore/openedversions.h"
#include "restore/qlazytreewidget.h"
#include "restore/restoredialog.h"
#include "restore/restorepreviewdialog.h"
#include "restore/restorethread.h"
#include "restore/versionsdialog.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "ui/loadingdialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <csignal>

using namespace corvantis;

namespace {

// An upper limit, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int ENGINE_TIMEOUT_MS = 60000;
const QString PASSWORD = QStringLiteral("alice-password");
// The title changes while the dialog loads or restores, so seeing this one again is half of what
// idle checks.
const QString IDLE_TITLE = QStringLiteral("Restore Files - Corvantis");

// Opens the folders above `path` as a person would, one after the other, and returns its item.
QTreeWidgetItem* open_to(QLazyTreeWidget& tree, const QString& path)
{
    // Runs one step behind the path: for "/a/b" the loop opens "/", then "/a", and ends with
    // "/a/b", which is looked up but not opened.
    QString folder;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        QTreeWidgetItem* item = tree.item_at(folder.isEmpty() ? QStringLiteral("/") : folder);
        // A folder absent from this backup ends the walk with null, so callers can also use it to
        // test for presence.
        if (!item)
            return nullptr;
        item->setExpanded(true);
        folder += u'/' + part;
    }
    return tree.item_at(path);
}

// A file that cannot be opened reads as "(missing)", which keeps it apart from an empty file.
QByteArray content_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The files below `root`, as paths relative to it.
QStringList files_below(const QString& root)
{
    QStringList files;
    // Hidden files count, but folders do not: an empty folder leaves no trace in the list and
    // needs a check of its own.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, and the callers compare whole lists.
    files.sort();
    return files;
}

// Finds the dialog by title whether or not it is on screen; callers check isVisible themselves.
// Null if there is none with that title.
LoadingDialog* busy_dialog(const QDialog& dialog, const QString& title)
{
    for (LoadingDialog* busy : dialog.findChildren<LoadingDialog*>()) {
        if (busy->windowTitle() == title)
            return busy;
    }
    return nullptr;
}

QString busy_message(const LoadingDialog* busy)
{
    return busy->findChild<QLabel*>("message_label")->text();
}

// The real engine for every command but `command`, which records its process id and hangs.
QString engine_hanging_on(const QString& command)
{
    // exec replaces the shell with sleep under the same process id, so the recorded id is that of
    // the process which hangs. Other commands are handed to the real engine with their arguments
    // unchanged.
    return QStringLiteral("if [ \"$1\" = %1 ]; then echo $$ > \"$here/engine-pid\"; exec /bin/sleep 600; fi\n"
                          "exec %2 \"$@\"\n")
        .arg(command, RESTIC_PATH());
}

// The person presses Restore To, picks `folder` and confirms.
void restore_into(const QDialog& dialog, test::ScriptedInteraction& person, const QString& folder)
{
    // The answers are queued before the press, because the picker and the question come up while
    // the pressed signal is still being handled.
    person.choose_next_folder(folder);
    person.answer_next_question(true);
    emit dialog.findChild<QPushButton*>("restore_button")->pressed();
}

// Both signs are required, so a dialog whose title is back but whose button is still disabled
// counts as busy.
bool idle(const QDialog& dialog)
{
    return dialog.windowTitle() == IDLE_TITLE && dialog.findChild<QPushButton*>("restore_button")->isEnabled();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and that order matters: the first test
// needs a client without backups, the second makes the ones that later tests use. A test that adds
// a backup changes what the newest one holds, so it belongs towards the end.
class TestRestoreDialog : public QObject {
    Q_OBJECT
private slots:
    // Makes the client and the files but no backup yet, since the first test needs to find none.
    void initTestCase()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        data_ = client_->data_folder();
        browsing_ = std::make_unique<BackupBrowsing>(BACKUP_MOUNT_PATH());
        // The names are chosen to trip path handling: spaces, a "%20" that would turn into a space
        // if it were decoded like a URL, letters outside ASCII, a deep folder and an empty one.
        write("docs/a b %20.txt", "spaces and a percent");
        write("docs/ünïcødé €.txt", "unicode");
        write("docs/sub/deep/note.md", "deep");
        QVERIFY(QDir().mkpath(data_ + "/docs/empty"));
    }

    // Each test lists its backups afresh unless it keeps maps itself.
    void init() { remove_folder_maps(std::nullopt); }
    // Also runs after a failed test, so that no worker of a closed dialog is still busy when the
    // next test starts.
    void cleanup() { wait_for_workers(QDeadlineTimer(30000)); }

    void without_backups_the_person_is_told_and_the_dialog_closes()
    {
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        // Checked without waiting: the dialog shows its loading state at once, and the result of
        // the listing arrives later through the event loop.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading Backups. Please Wait..."));
        QVERIFY(!dialog.findChild<QComboBox*>("snapshots_combo_box")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!person.boxes().isEmpty(), ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().first().title, QStringLiteral("No Backups Found"));
        QCOMPARE(person.boxes().first().text,
                 QStringLiteral("Your first backup hasn't finished yet. You'll be able to "
                                "restore files once that happens."));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("No Backups Found"));
        // The dialog closes itself after the message; the test never calls reject.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    void the_backups_show_newest_first_and_the_newest_tree_loads()
    {
        QVERIFY(!client_->back_up().isEmpty());
        // Written between the two backups, so this file tells the newer tree from the older.
        write("docs/later.txt", "added after the first backup");
        QVERIFY(!client_->back_up().isEmpty());
        // Has to happen before the dialog is made, since the busy message checked below depends on
        // an empty cache folder.
        QDir(CACHE_PATH()).removeRecursively();

        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        // With the cache folder empty, the first tree takes long, and the person is told why.
        QVERIFY(busy_dialog(dialog, "Retrieving Backups. Please Wait..."));
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);

        auto* backups = dialog.findChild<QComboBox*>("snapshots_combo_box");
        QCOMPARE(backups->count(), 2);
        // The client lists the oldest backup first and the box shows the newest first, so row 0
        // must match index 1 and row 1 index 0.
        const QJsonArray snapshots = client_->snapshots();
        QCOMPARE(backups->itemData(0).toString(), snapshots.at(1).toObject().value("id").toString());
        QCOMPARE(backups->itemData(1).toString(), snapshots.at(0).toObject().value("id").toString());
        // Matches a text such as "Mar 5 2024, 9:07:30 PM", with one or two digits for the day and
        // the hour.
        QVERIFY(QRegularExpression("^[A-Z][a-z]{2} \\d{1,2} \\d{4}, \\d{1,2}:\\d\\d:\\d\\d\\s[AP]M$")
                    .match(backups->itemText(0))
                    .hasMatch());

        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        QCOMPARE(tree.topLevelItem(0)->text(0), get_computer(client_->computer_id()).record->name);
        // The folders above the backed-up one hold nothing else, so the tree opens down to it.
        QVERIFY(tree.item_at(data_) && tree.item_at(data_)->isExpanded());
        QVERIFY(tree.item_at(data_ + "/docs") && !tree.item_at(data_ + "/docs")->isExpanded());
        QVERIFY(open_to(tree, data_ + "/docs/later.txt"));
        QCOMPARE(open_to(tree, data_ + "/docs/empty")->childCount(), 0);
        // The busy dialog still exists after loading and is merely hidden, so it has to be found
        // first and then checked for visibility.
        QVERIFY(busy_dialog(dialog, "Loading File Tree. Please Wait..."));
        QVERIFY(!busy_dialog(dialog, "Loading File Tree. Please Wait...")->isVisible());

        // The older backup has no later.txt.
        backups->setCurrentIndex(1);
        // Choosing another backup empties the tree at once, before the new one has loaded, so
        // nobody can tick files of the old backup under the new one's name.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading File Tree. Please Wait..."));
        QCOMPARE(tree.topLevelItemCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QVERIFY(open_to(tree, data_ + "/docs/a b %20.txt"));
        QVERIFY(!tree.item_at(data_ + "/docs/later.txt"));

        // Going back to a backup shown before needs no engine: its tree is there at once.
        backups->setCurrentIndex(0);
        QVERIFY(idle(dialog));
        QVERIFY(open_to(tree, data_ + "/docs/later.txt"));
    }

    // The maps listed before are kept on disk: an engine that can no longer list is not asked.
    void a_backup_listed_before_opens_again_without_the_engine()
    {
        {
            // init removed the kept maps, so this first dialog has to list the backup and leave a
            // map on disk. It is gone before the second one opens.
            RestoreDialog listing(client_->computer_id(), *browsing_);
            listing.show();
            QTRY_VERIFY_WITH_TIMEOUT(idle(listing), ENGINE_TIMEOUT_MS);
        }
        // Fails "ls" alone; every other command still reaches the real engine.
        const test::FakeEngine engine(QStringLiteral("[ \"$1\" = ls ] && exit 1\nexec %1 \"$@\"\n").arg(RESTIC_PATH()));
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        // Had the engine been asked to list, its failure would have brought up a "Load failed"
        // box.
        QVERIFY(person.boxes().isEmpty());
        QVERIFY(open_to(*dialog.snapshot_tree_widget(), data_ + "/docs/later.txt"));
    }

    void ticked_files_come_back_byte_for_byte_with_progress_to_the_end()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        QTreeWidgetItem* docs = open_to(tree, data_ + "/docs");
        // Ticked while still closed, so the children get their tick when the folder opens.
        // Unticking one of them then leaves the folder partial, and its other children are
        // restored one by one.
        docs->setCheckState(0, Qt::Checked);
        docs->setExpanded(true);
        open_to(tree, data_ + "/docs/later.txt")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(docs->checkState(0), Qt::PartiallyChecked);
        // A file from a second folder makes the data folder the closest one that holds everything
        // chosen, which is the place the messages have to name.
        open_to(tree, data_ + "/photos/two.jpg")->setCheckState(0, Qt::Checked);

        QTemporaryDir target;
        test::ScriptedInteraction person;
        // Button 0 of the closing message is "Open Folder". The question before it takes its
        // answer from answer_next_question instead, so queuing this first does no harm.
        person.press_next_button(0);
        restore_into(dialog, person, target.path());
        QCOMPARE(person.folder_pickers().first().first(), QStringLiteral("Choose Where to Restore"));
        // The engine puts each file below the target under its whole original path: the person
        // is told that place, the folder that holds all of the chosen files.
        const QString place = target.path() + data_;
        // The data folder's path is absolute, so it is simply appended: a target "/tmp/t" and data
        // in "/home/x" give "/tmp/t/home/x".
        QCOMPARE(person.boxes().first().title, QStringLiteral("Start Restore?"));
        QCOMPARE(person.boxes().first().text, QStringLiteral("You are about to restore to %1. Continue?").arg(place));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Restoring. Please Wait..."));
        // Two boxes in all: the question before the restore and the report after it.
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Complete"));
        QCOMPARE(person.boxes().last().text, QStringLiteral("Your files have been restored to %1.").arg(place));
        QCOMPARE(person.button_texts().last(), (QStringList{"Open Folder", "OK"}));
        QCOMPARE(person.opened_urls(), QList<QUrl>{QUrl::fromLocalFile(place)});
        QVERIFY(idle(dialog));
        // The hidden busy dialog keeps its last message, so the final progress can still be read
        // after the restore.
        QCOMPARE(busy_message(busy_dialog(dialog, "Restoring. Please Wait...")),
                 QStringLiteral("In Progress ( 100.00 %)."));

        // later.txt was unticked and must be absent here, although the rest of its folder comes
        // back.
        const QString restored = target.path() + data_;
        QCOMPARE(files_below(restored),
                 (QStringList{"docs/a b %20.txt", "docs/sub/deep/note.md", "docs/ünïcødé €.txt", "photos/two.jpg"}));
        for (const QString& file : files_below(restored))
            QCOMPARE(content_of(restored + u'/' + file), content_of(data_ + u'/' + file));
        // files_below does not see empty folders, so this one is checked separately.
        QVERIFY(QFileInfo(restored + "/docs/empty").isDir());
        QVERIFY(QFileInfo::exists(restore_log_path()));
    }

    // A file the target holds already is replaced only when the person says so.
    void files_already_there_are_kept_unless_the_person_replaces_them_data()
    {
        // The columns are the index of the button pressed, what the file already there holds
        // afterwards, and whether the restore runs at all.
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QByteArray>("left_there");
        QTest::addColumn<bool>("restored");
        QTest::newRow("replace") << 0 << QByteArray("deep") << true;
        // Keeping the existing file does not stop the restore: the other ticked file still comes
        // back.
        QTest::newRow("keep existing") << 1 << QByteArray("mine, not the backup's") << true;
        QTest::newRow("cancel") << 2 << QByteArray("mine, not the backup's") << false;
    }
    void files_already_there_are_kept_unless_the_person_replaces_them()
    {
        QFETCH(int, pressed);
        QFETCH(QByteArray, left_there);
        QFETCH(bool, restored);
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        // One of the two ticked entries clashes with a file in the target and the other does not,
        // which shows that the choice concerns the clashing file alone.
        open_to(tree, data_ + "/docs/sub")->setCheckState(0, Qt::Checked);
        open_to(tree, data_ + "/docs/a b %20.txt")->setCheckState(0, Qt::Checked);

        QTemporaryDir target;
        // The exact place the engine would write to: the target followed by the file's whole
        // original path.
        const QString there = target.path() + data_ + "/docs/sub/deep/note.md";
        QDir().mkpath(QFileInfo(there).path());
        QFile mine(there);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine, not the backup's");
        mine.close();

        test::ScriptedInteraction person;
        person.choose_next_folder(target.path());
        person.press_next_button(pressed);
        emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        // This question stands in for "Start Restore?", so no yes or no answer is queued and a
        // finished restore still makes two boxes.
        QCOMPARE(person.boxes().first().title, QStringLiteral("Replace Existing Files?"));
        QCOMPARE(person.button_texts().first(), (QStringList{"Replace", "Keep Existing", "Cancel"}));
        // After Cancel there is no second box to wait for, and the dialog is idle straight away.
        if (restored)
            QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        QVERIFY(idle(dialog));
        QCOMPARE(content_of(there), left_there);
        QCOMPARE(content_of(target.path() + data_ + "/docs/a b %20.txt"),
                 restored ? QByteArray("spaces and a percent") : QByteArray("(missing)"));
        // The picker opens where the last restore went.
        person.choose_next_folder(QString());
        // The empty folder queued above cancels the picker, so this press restores nothing. It
        // serves to read the picker's last argument, the folder it starts in, which is remembered
        // even after Cancel.
        emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        QCOMPARE(person.folder_pickers().last().last(), target.path());
    }

    void nothing_ticked_restores_the_whole_backup()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QTemporaryDir target;
        test::ScriptedInteraction person;
        restore_into(dialog, person, target.path());
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Complete"));
        // Holds as long as the data folder has not changed since the newest backup. A test placed
        // before this one that writes a file must also back it up.
        QCOMPARE(files_below(target.path() + data_), files_below(data_));
    }

    void a_found_file_ticked_comes_back_alone()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        auto* search = dialog.findChild<QLineEdit*>("search_line_edit");
        QTemporaryDir target;
        test::ScriptedInteraction person;
        // Queued before Return is pressed: if Return started a restore, it would run through to a
        // box and the check below would notice.
        person.choose_next_folder(target.path());
        person.answer_next_question(true);
        // Capital letters outside ASCII must still find "ünïcødé", so the search ignores case for
        // them as well.
        search->setText(QStringLiteral("ÜNÏ"));
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY2(person.boxes().isEmpty(), "Return in the search field must not start a restore");
        auto* status = dialog.findChild<QLabel*>("search_status_label");
        QVERIFY(status->isVisibleTo(&dialog));
        QCOMPARE(status->text(), QStringLiteral("Found: 1"));
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        // The search selects its match but does not tick it; the test ticks it below, as only
        // ticked items limit a restore.
        QCOMPARE(tree.selectedItems().size(), 1);
        QTreeWidgetItem* found = tree.selectedItems().first();
        QCOMPARE(found->data(0, Qt::WhatsThisRole).toString(), data_ + "/docs/ünïcødé €.txt");
        found->setCheckState(0, Qt::Checked);

        emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        // The list is relative to the target, so the leading slash of the data folder's path is
        // cut off.
        QCOMPARE(files_below(target.path()), QStringList{data_.mid(1) + "/docs/ünïcødé €.txt"});

        // Searching for nothing ends the search and hides the count again.
        search->clear();
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!status->isVisibleTo(&dialog));
    }

    void no_folder_or_no_confirmation_restores_nothing()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        test::ScriptedInteraction person;
        // No folder is queued, so the picker returns none and the dialog stops before it asks
        // anything.
        emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        QVERIFY(person.boxes().isEmpty());
        person.choose_next_folder(QDir::tempPath());
        // This time a folder is chosen but the question is answered with no: one box, and no
        // restore behind it.
        person.answer_next_question(false);
        emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        QCOMPARE(person.boxes().size(), 1);
        QVERIFY(idle(dialog));
    }

    void a_busy_dialog_stays_while_minimized_until_the_dialog_comes_back()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        test::ScriptedInteraction person;
        LoadingDialog* busy = busy_dialog(dialog, "Restoring. Please Wait...");
        // The states are set by calling the dialog's own methods, without an engine, so the window
        // can be minimized at an exact point of the restore.
        dialog.restoring_gui_state();
        dialog.setWindowState(Qt::WindowMinimized);
        dialog.update_restore_status("50.00");
        QCOMPARE(busy_message(busy), QStringLiteral("In Progress ( 50.00 %)."));
        // The restore ends while the window is minimized: the dialog itself is idle again, but its
        // busy dialog stays up until the window state changes back.
        dialog.restored("/somewhere");
        QVERIFY(busy->isVisible());
        QVERIFY(idle(dialog));
        dialog.setWindowState(Qt::WindowNoState);
        QVERIFY(!busy->isVisible());
    }

    void an_engine_failure_is_reported_and_the_dialog_stays_usable_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Without a list of backups the dialog has nothing to offer and closes; after the other
        // two failures it stays open and idle.
        QTest::addColumn<bool>("closes");
        QTest::newRow("backup list") << "snapshots"
                                     << "Load failed"
                                     << "Failed to load backups." << true;
        QTest::newRow("file tree") << "ls"
                                   << "Load failed"
                                   << "Failed to load backups." << false;
        QTest::newRow("restore") << "restore"
                                 << "Restore Failed"
                                 << "Corvantis was unable to restore your files." << false;
    }
    void an_engine_failure_is_reported_and_the_dialog_stays_usable()
    {
        QFETCH(QString, failing);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, closes);
        // The real engine for everything but the one command that fails.
        const test::FakeEngine engine(
            QStringLiteral("[ \"$1\" = \"%1\" ] && { echo 'Fatal: the repository is damaged' >&2; exit 1; }\n"
                           "exec %2 \"$@\"\n")
                .arg(failing, RESTIC_PATH()));
        test::ScriptedInteraction person;
        // Queued for every row, though only the restore row gets as far as using them.
        person.choose_next_folder(QDir::tempPath() + "/never-written");
        person.answer_next_question(true);
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        // The listing commands fail while the dialog loads, but a restore must be started first,
        // and that needs a loaded tree.
        if (failing == "restore") {
            QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
            emit dialog.findChild<QPushButton*>("restore_button")->pressed();
        }
        // The last box is compared, because in the restore row the first one is the question
        // before the start.
        QTRY_VERIFY_WITH_TIMEOUT(!person.boxes().isEmpty() && person.boxes().last().title == title, ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().text, text);
        QCOMPARE(dialog.isVisible(), !closes);
        if (!closes)
            QVERIFY(idle(dialog));
        if (failing == "ls")
            QCOMPARE(dialog.snapshot_tree_widget()->topLevelItemCount(), 0);
    }

    void closing_while_the_tree_loads_ends_the_engine()
    {
        // init removed the kept maps, so the dialog has to run "ls" and meets the hanging script.
        const test::FakeEngine engine(engine_hanging_on(QStringLiteral("ls")));
        test::ScriptedInteraction person;
        auto dialog = std::make_unique<RestoreDialog>(client_->computer_id(), *browsing_);
        dialog->show();
        // A recorded id shows that the engine is running, so the dialog is closed in the middle of
        // its work and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() > 0, ENGINE_TIMEOUT_MS);
        dialog->reject();
        QVERIFY(!dialog->isVisible());
        QVERIFY(person.boxes().isEmpty());
        // The dialog is destroyed before the wait, which shows that its worker can finish without
        // it.
        dialog.reset();
        QCOMPARE(wait_for_workers(QDeadlineTimer(30000)), 0);
        // Signal 0 sends nothing and just tests whether the process exists; -1 means it is gone.
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
    }

    void closing_while_restoring_asks_first()
    {
        const test::FakeEngine engine(engine_hanging_on(QStringLiteral("restore")));
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        restore_into(dialog, person, QDir::tempPath() + "/never-written");
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() > 0, ENGINE_TIMEOUT_MS);

        // Answering no must leave both the dialog and the engine as they were, hence the result 0
        // from kill below.
        person.answer_next_question(false);
        dialog.reject();
        QCOMPARE(person.boxes().last().title, QStringLiteral("Stop Restore?"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), 0);

        person.answer_next_question(true);
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(wait_for_workers(QDeadlineTimer(30000)), 0);
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        // The question before the start and the two questions about stopping. An engine ended on
        // request is not reported as a failed restore.
        QCOMPARE(person.boxes().size(), 3);
    }

    // Near the end, since it adds a backup. A U+FEFF that begins a name, and bytes that are not
    // UTF-8 (which show as U+FFFD), come back exactly as ticked.
    void names_a_decoder_could_mistake_come_back_exactly()
    {
        // Paths are built as bytes here, because two of the names have no exact QString form.
        const QByteArray names = QFile::encodeName(data_) + "/names/";
        // Each file holds its own name as content, so a mix-up between similar names shows when
        // the content is read back.
        for (const QByteArray& name :
             QList<QByteArray>{"\xEF\xBB\xBF", "\xEF\xBB\xBFreport.txt", "report.txt", "bad\xFF.txt", "bad\xFE.txt"})
            test::write_byte_named(names + name, name);
        // Declared before the guard below and so destroyed after it: by the time the folder
        // removes itself, the names it could not remove are gone.
        QTemporaryDir target;
        // QDir, and so QTemporaryDir, cannot remove a name that is not UTF-8.
        const auto remove_names = qScopeGuard([&] {
            test::remove_byte_named_below(names);
            test::remove_byte_named_below(QFile::encodeName(target.path()));
        });
        QVERIFY(!client_->back_up().isEmpty());
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        const QString bom(QChar(0xFEFF));
        QVERIFY(open_to(tree, data_ + "/names/" + bom + "report.txt"));
        QCOMPARE(tree.item_at(data_ + "/names/" + bom)->text(0), bom);
        // The bytes FF and FE both decode to the replacement character, so two files share this
        // one item.
        QTreeWidgetItem* unreadable = tree.item_at(data_ + "/names/bad" + QChar(QChar::ReplacementCharacter) + ".txt");
        QVERIFY(unreadable);
        // Two files show as that one name; the person is told they come back together.
        QCOMPARE(unreadable->toolTip(0),
                 QStringLiteral("Part of this name could not be read from the backup. Every "
                                "file shown with this name is restored together."));
        // A name that was read in full carries no warning.
        QCOMPARE(tree.item_at(data_ + "/names/report.txt")->toolTip(0), QString());
        // The name made of U+FEFF alone is ticked and "report.txt" with the same beginning is not,
        // so a match by beginning would bring back one file too many.
        tree.item_at(data_ + "/names/" + bom)->setCheckState(0, Qt::Checked);
        unreadable->setCheckState(0, Qt::Checked);

        test::ScriptedInteraction person;
        // Button 1 of the closing message is "OK", so no folder is opened.
        person.press_next_button(1);
        restore_into(dialog, person, target.path());
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Complete"));
        const QByteArray restored = QFile::encodeName(target.path() + data_) + "/names/";
        // Three files from two ticks, in the order of their bytes: "b" is 62 in hexadecimal and
        // comes before EF, and FE comes before FF.
        QCOMPARE(test::byte_named_files_below(restored),
                 (QList<QByteArray>{"bad\xFE.txt", "bad\xFF.txt", "\xEF\xBB\xBF"}));
        QCOMPARE(test::byte_named_content(restored + "\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF"));
        QCOMPARE(test::byte_named_content(restored + "bad\xFF.txt"), QByteArray("bad\xFF.txt"));
    }

    // A chosen path that does not come back is named, and the person is told nothing was
    // restored: one the backup does not hold (the engine ends well), and one with an empty name,
    // which never reaches the engine, as without a pattern it would restore the whole backup.
    void a_chosen_file_that_does_not_come_back_is_named_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a file the backup does not hold") << "/docs/gone.txt";
        QTest::newRow("a folder's path with a slash at its end") << "/docs/";
    }
    void a_chosen_file_that_does_not_come_back_is_named()
    {
        QFETCH(QString, chosen);
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QTemporaryDir target;
        test::ScriptedInteraction person;
        person.choose_next_folder(target.path());
        person.answer_next_question(true);
        const QString path = data_ + chosen;
        // Called directly, since the tree has no item for such a path that could be ticked.
        dialog.restore_version(dialog.findChild<QComboBox*>("snapshots_combo_box")->currentData().toString(), path);
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, ENGINE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Incomplete"));
        QCOMPARE(person.boxes().last().text,
                 QStringLiteral("These files could not be restored:\n%1\n\nNothing was restored.").arg(path));
        QVERIFY(idle(dialog));
        // The second path names a real folder with files in it, so an empty target also shows that
        // its contents were not restored.
        QCOMPARE(files_below(target.path()), QStringList());
    }

    // A long list names the first ten and counts the rest; where the others went is said too.
    void a_partial_restore_names_what_did_not_come_back()
    {
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QStringList not_restored;
        // Twelve names: the message lists 1 to 10 and sums up the other two as "and 2 more".
        for (int i = 1; i <= 12; ++i)
            not_restored << QStringLiteral("/docs/%1.txt").arg(i);
        test::ScriptedInteraction person;
        person.press_next_button(1);
        dialog.restored_in_part("/target", not_restored, true);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Incomplete"));
        QCOMPARE(person.boxes().last().text,
                 "These files could not be restored:\n" + not_restored.mid(0, 10).join(u'\n')
                     + "\nand 2 more\n\nThe rest of your files have been restored to /target.");
        QCOMPARE(person.button_texts().last(), (QStringList{"Open Folder", "OK"}));
    }

    // Last, since it adds backups: a file changed in three of six backups and deleted in the last.
    void every_version_of_a_file_is_listed_and_restores_alone()
    {
        const QString file = data_ + "/notes/diary.txt";
        // One entry for each backup, the oldest first; the empty one stands for deleting the file.
        const QList<QByteArray> contents{"first", "first", "second, longer", "second, longer", "third", ""};
        for (const QByteArray& content : contents) {
            if (content.isEmpty())
                QFile::remove(file);
            else if (content != content_of(file))
                write("notes/diary.txt", content);
            // A repeated content is not written again, so the file keeps its modification time and
            // the two backups hold the same version.
            QVERIFY(!client_->back_up().isEmpty());
        }
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        // The newest backup no longer holds it: an older one is where the person finds it.
        auto* backups = dialog.findChild<QComboBox*>("snapshots_combo_box");
        // Row 0 is the sixth backup, without the file; row 1 is the fifth, which holds "third".
        backups->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        // Key presses reach a shortcut only in an active window, so the test waits for that before
        // it sends one.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        tree.setFocus();
        tree.setCurrentItem(open_to(tree, file));
        QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        auto* versions = dialog.findChild<VersionsDialog*>();
        QVERIFY(versions);
        auto* list = versions->findChild<QTreeWidget*>("versions_tree_widget");
        // The list fills while the backups are being read; the progress bar disappears once it is
        // complete.
        QTRY_VERIFY_WITH_TIMEOUT(!versions->findChild<QProgressBar*>("progress_bar")->isVisibleTo(versions),
                                 ENGINE_TIMEOUT_MS);
        // Newest first, with equal neighbours joined: deleted (backup 6), "third" (5), "second,
        // longer" (4 and 3), "first" (2 and 1).
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Missing (deleted)"));
        QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("Unchanged in 2 backups"));
        QCOMPARE(list->topLevelItem(3)->text(3), QStringLiteral("Unchanged in 2 backups"));
        // A joined row shows the time of its newest backup. For "second, longer" that is the
        // fourth, which is row 2 in the box of backups.
        QCOMPARE(list->topLevelItem(2)->text(0), backups->itemText(2));

        // Each version restores alone, byte for byte.
        const QList<QByteArray> expected{"third", "second, longer", "first"};
        // Row 0 is the deletion and has nothing to restore, so the loop starts at 1 and row 1 goes
        // with the first expected content.
        for (int row = 1; row <= 3; ++row) {
            // Restoring a version closes the list of versions, so each further row needs it opened
            // anew and both pointers fetched again.
            if (row > 1) {
                tree.setFocus();
                tree.setCurrentItem(tree.item_at(file));
                QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
                versions = dialog.findChild<VersionsDialog*>();
                list = versions->findChild<QTreeWidget*>("versions_tree_widget");
                QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 4, ENGINE_TIMEOUT_MS);
            }
            list->setCurrentItem(list->topLevelItem(row));
            QTemporaryDir target;
            person.choose_next_folder(target.path());
            person.answer_next_question(true);
            // The boxes of earlier rows are still counted, so the wait is for two more: the
            // question and the report.
            const qsizetype boxes = person.boxes().size();
            emit versions->findChild<QPushButton*>("restore_version_button")->pressed();
            QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), boxes + 2, ENGINE_TIMEOUT_MS);
            QCOMPARE(person.boxes().last().title, QStringLiteral("Restore Complete"));
            // The one file alone, under its whole original path without the leading slash.
            QCOMPARE(files_below(target.path()), QStringList{file.mid(1)});
            QCOMPARE(content_of(target.path() + file), expected.at(row - 1));
            // Waits until the old list is gone; otherwise the next round could find it in place of
            // the new one.
            QTRY_VERIFY(!dialog.findChild<VersionsDialog*>());
        }
    }

    // After the versions, since it adds a backup too: a file of the backup on show opens with the
    // desktop's application from a copy of its own, as it was then, and the dialog stays as it was.
    void a_file_of_the_backup_opens_without_a_restore()
    {
        write("docs/open me.txt", "the version in the backup");
        QVERIFY(!client_->back_up().isEmpty());
        // Changed on disk after the backup, so opening the file itself instead of the backup's
        // copy would give the wrong text.
        write("docs/open me.txt", "changed since");
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        // Emits what the menu's Open entry leads to, so neither the menu nor a visible item is
        // needed.
        emit dialog.snapshot_tree_widget()->open_requested(data_ + "/docs/open me.txt");
        QTRY_COMPARE_WITH_TIMEOUT(person.opened_urls().size(), 1, ENGINE_TIMEOUT_MS);
        QFile opened(person.opened_urls().first().toLocalFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), QByteArray("the version in the backup"));
        QVERIFY(person.boxes().isEmpty());
        QVERIFY(idle(dialog));
        // The copy stays after it was opened and is not tied to the dialog, so the test clears it
        // away.
        remove_opened_versions();
    }

    // Open on a folder of the backup shows that folder of the mounted backup in the file manager.
    void a_folder_of_the_backup_opens_in_the_file_manager()
    {
        if (fuse_absence() != FuseAbsence::None)
            QSKIP("This machine offers no FUSE to mount with.");
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        follow_browsing(*browsing_, &dialog);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        emit dialog.snapshot_tree_widget()->folder_open_requested(data_ + "/docs");
        QTRY_COMPARE_WITH_TIMEOUT(person.opened_urls().size(), 1, ENGINE_TIMEOUT_MS);
        const QString folder = person.opened_urls().first().toLocalFile();
        // The mount shows each backup under "ids", followed by its id and then the file's whole
        // original path.
        QVERIFY2(folder.startsWith(BACKUP_MOUNT_PATH() + "/ids/") && folder.endsWith(data_ + "/docs"),
                 qPrintable(folder));
        // Reads through the mount itself, which shows that the folder can be used and not just
        // that its path looks right.
        QCOMPARE(content_of(folder + "/sub/deep/note.md"), QByteArray("deep"));
        QVERIFY(person.boxes().isEmpty());
        // Closing goes on in the background, so the state is waited for. The BackupBrowsing is
        // shared, and the next test expects to find it closed.
        browsing_->close();
        QTRY_COMPARE_WITH_TIMEOUT(browsing_->state(), BackupBrowsing::State::Closed, ENGINE_TIMEOUT_MS);
        QVERIFY(!is_mount_point(BACKUP_MOUNT_PATH()));
    }

    // Without FUSE's helper the person is told what is missing and offered a restore of the folder
    // instead; nothing is mounted.
    void without_fuse_a_folder_offers_a_restore()
    {
        const QByteArray path = qgetenv("PATH");
        // A failed check returns from the test early; the guard puts PATH back on that way out
        // too.
        const auto restore_path = qScopeGuard([&] { qputenv("PATH", path); });
        QTemporaryDir no_tools;
        // With an empty folder as the whole PATH, no helper program can be found by name.
        qputenv("PATH", QFile::encodeName(no_tools.path()));
        test::ScriptedInteraction person;
        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        // Button 0 is "Restore This Folder…"; pressing the other one turns the offer down, so no
        // restore follows.
        person.press_next_button(1);
        emit dialog.snapshot_tree_widget()->folder_open_requested(data_ + "/docs");
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Browsing Not Available"));
        QVERIFY(person.boxes().first().text.contains("fuse3"));
        QCOMPARE(person.button_texts().first().first(), QStringLiteral("Restore This Folder…"));
        QVERIFY(person.opened_urls().isEmpty());
        QCOMPARE(browsing_->state(), BackupBrowsing::State::Closed);
    }

    // At the end, since it adds a backup. The window shows the preview's groups, and the message
    // after the restore what was done, with the kept copy where the message says.
    void a_folder_goes_back_where_it_was_after_its_preview()
    {
        write("put back/gone.txt", "gone since the backup");
        write("put back/changed.txt", "as backed up");
        QVERIFY(!client_->back_up().isEmpty());
        QVERIFY(QFile::remove(data_ + "/put back/gone.txt"));
        // Needs to happen after the backup: one file is now gone and the other differs, which
        // gives one row for each kind of change.
        write("put back/changed.txt", "changed on disk, before the backup's time");
        QFile changed(data_ + "/put back/changed.txt");
        // ReadWrite opens the file without emptying it; WriteOnly would wipe the text just
        // written.
        QVERIFY(changed.open(QIODevice::ReadWrite));
        // One hour back (3600 seconds) makes the file on disk older than the copy in the backup.
        QVERIFY(changed.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        changed.close();

        RestoreDialog dialog(client_->computer_id(), *browsing_);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(idle(dialog), ENGINE_TIMEOUT_MS);
        QLazyTreeWidget& tree = *dialog.snapshot_tree_widget();
        open_to(tree, data_ + "/put back")->setCheckState(0, Qt::Checked);
        test::ScriptedInteraction person;
        // Button 1 of the closing message is "Open Kept Files", which is how the test learns the
        // folder with the kept copy.
        person.press_next_button(1);
        emit dialog.findChild<QPushButton*>("restore_original_button")->pressed();
        RestorePreviewDialog* preview = nullptr;
        // The preview opens later, so the pointer is assigned inside the condition, which is
        // evaluated again until the dialog is there and visible.
        QTRY_VERIFY_WITH_TIMEOUT((preview = dialog.findChild<RestorePreviewDialog*>()) && preview->isVisible(),
                                 ENGINE_TIMEOUT_MS);
        const QTreeWidget* list = preview->findChild<QTreeWidget*>("changes_tree_widget");
        // In the backup gone.txt has 21 bytes and changed.txt 12, so gone.txt comes first. By the
        // 41 bytes now on disk, changed.txt would lead.
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + " | " + list->topLevelItem(i)->text(2);
        // Largest first, by the backup's size.
        QCOMPARE(
            rows,
            (QStringList{data_ + "/put back/gone.txt | Brought back", data_ + "/put back/changed.txt | Replaced"}));
        // The preview alone writes nothing: the deleted file is still absent until the button
        // below is pressed.
        QVERIFY(content_of(data_ + "/put back/gone.txt") == "(missing)");

        emit preview->findChild<QPushButton*>("restore_button")->pressed();
        // A single box: the preview has already served as the question, so just the report
        // follows.
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 1, ENGINE_TIMEOUT_MS);
        QVERIFY(idle(dialog));
        QCOMPARE(person.boxes().first().title, QStringLiteral("Restore Complete"));
        QCOMPARE(person.button_texts().first(), (QStringList{"Open Folder", "Open Kept Files", "OK"}));
        // value gives an empty URL when nothing was opened, so the next check fails cleanly
        // instead of reading past the end.
        const QString kept = person.opened_urls().value(0).toLocalFile();
        QVERIFY2(kept.startsWith(data_ + "/put back/Kept by Corvantis "), qPrintable(kept));
        QVERIFY(person.boxes().first().text.contains("Brought back: 1 files\nReplaced: 1 files\n"));
        QVERIFY(person.boxes().first().text.contains(kept));
        QCOMPARE(content_of(data_ + "/put back/gone.txt"), QByteArray("gone since the backup"));
        QCOMPARE(content_of(data_ + "/put back/changed.txt"), QByteArray("as backed up"));
        // The text that was replaced is kept under the same file name, so putting the folder back
        // loses nothing that was on disk.
        QCOMPARE(content_of(kept + "/changed.txt"), QByteArray("changed on disk, before the backup's time"));
    }

private:
    // Creates the folders on the way and replaces any former content. The file closes when the
    // function returns, so a backup made next sees all of it.
    void write(const QString& relative_path, const QByteArray& content)
    {
        const QString path = data_ + u'/' + relative_path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failure here marks the test as failed but leaves only this helper; the calling test
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Owned for the whole run. Members are destroyed in reverse order, so the browsing goes before
    // the client.
    std::unique_ptr<test::InitializedClient> client_;
    // Each dialog receives this by reference and lives within one test, so it outlasts them all. A
    // test that mounts has to close it again.
    std::unique_ptr<BackupBrowsing> browsing_;
    // Absolute and without a slash at the end; the tests append "/docs" to it and append it to a
    // target as it stands.
    QString data_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestRestoreDialog)
#include "tst_restoredialog.moc"
