/*
 * Drives the versions list and its difference window through real backups. A test writes a file
 * into the client's data folder, backs it up, changes or removes it, opens the list with
 * versions_of(), emits a button's signal and reads the labels, text and colours that result. The
 * client is built once for the class, so snapshots pile up from test to test; every test therefore
 * works on a path of its own, which keeps its count of versions exact. Leak recording starts
 * before each test and is checked after it, once the workers have been waited for.
 */
#include "backupfixture.h"
#include "core/translator.h"
#include "core/worker.h"
#include "keyringtestmain.h"
#include "leakwatch.h"
#include "restore/backuptime.h"
#include "restore/diffdialog.h"
#include "restore/openedversions.h"
#include "restore/versionsdialog.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTreeWidget>

using namespace corvantis;

namespace {

// Two minutes for each wait on the engine. The waits end as soon as their condition holds, so the
// length is paid in full only when something fails.
constexpr int ENGINE_TIMEOUT_MS = 120000;

// The name has to belong to a label somewhere below the window, because the result of the search
// is used without a check.
QString label_text(const QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(name)->text();
}

// Gives a mutable button from a const window: findChild() hands out a plain pointer, and the tests
// need one to emit the button's signal.
QPushButton& button(const QWidget& window, const char* name)
{
    return *window.findChild<QPushButton*>(name);
}

// The shown difference's lines, each with the colour under it (none for an unchanged line).
QList<std::pair<QString, QColor>> marked_lines(const DiffDialog& diff)
{
    QList<std::pair<QString, QColor>> lines;
    const QTextDocument& document = *diff.findChild<QPlainTextEdit*>("difference_text_edit")->document();
    // The colour belongs to the block format, not to the characters, so the document is walked
    // block by block, one block for each shown line.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A brush with no style still reports a valid colour, black by default. The style is
        // therefore asked first, and an invalid QColor stands for an unmarked line.
        const QBrush background = block.blockFormat().background();
        lines.append({block.text(), background.style() == Qt::NoBrush ? QColor() : background.color()});
    }
    return lines;
}

}  // namespace

// Comparing versions of a file from the versions list, with the real engine against the local
// service: a version against the file as it is on disk now, two versions against each other, a
// file that is not text, and a file that has gone from disk.
class TestCompareVersions : public QObject {
    Q_OBJECT

    std::unique_ptr<test::InitializedClient> client_;
    test::LeakWatch leaks_;

    // One spelling of the path serves for writing the file, for asking for its versions and for
    // the path expected in the labels.
    QString path_of(const QString& relative_path) const { return QDir(client_->data_folder()).filePath(relative_path); }

    bool write(const QString& relative_path, const QByteArray& content)
    {
        const QString path = path_of(relative_path);
        // Opening a file for writing does not create its folders, so they are made first.
        // WriteOnly empties an existing file, so a second write replaces the content.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // The versions list of the file, as the restore dialog opens it, once its search has ended.
    std::unique_ptr<VersionsDialog> versions_of(const QString& relative_path)
    {
        QList<BackupOfFile> backups;
        const QJsonArray snapshots = client_->snapshots();
        // Goes from the last snapshot to the first, since the tests count on row 0 being the
        // newest backup and higher rows being older.
        for (qsizetype i = snapshots.size() - 1; i >= 0; --i) {
            const QJsonObject snapshot = snapshots.at(i).toObject();
            backups.append({snapshot.value("id").toString(),
                            backup_time_text(snapshot.value("time").toString(), chosen_locale()),
                            snapshot.value("tree").toString()});
        }
        auto dialog = std::make_unique<VersionsDialog>(client_->computer_id(), path_of(relative_path), backups);
        // The dialog has to be shown before the wait: a child of a hidden window is never visible,
        // so the wait would otherwise end at once, with the search still running.
        dialog->show();
        const auto* busy = dialog->findChild<QProgressBar*>("progress_bar");
        // The progress bar going out of sight marks the end of the search. A timeout gives null,
        // which the callers check before using the list.
        if (!QTest::qWaitFor([busy] { return !busy->isVisible(); }, ENGINE_TIMEOUT_MS))
            return nullptr;
        return dialog;
    }

    static QTreeWidget& list_of(const VersionsDialog& dialog)
    {
        return *dialog.findChild<QTreeWidget*>("versions_tree_widget");
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first test. If the client is not ready, Qt Test runs none of the
        // tests and shows the client's own error.
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
    }
    void init() { leaks_.begin_test(); }
    // Neither the engine's command lines nor the log tells a password or a key.
    void cleanup()
    {
        // Workers get up to 30 seconds to end before the opened copies are removed and the records
        // checked, so that late work does not slip past the check.
        wait_for_workers(QDeadlineTimer(30000));
        remove_opened_versions();
        test::verify_client_leaked_nothing(leaks_, *client_);
    }

    // The backed-up version against the file changed since: a line changed and one added, marked
    // by sign and colour with both line numbers, and the list as it was once the comparison is done.
    void a_version_against_the_changed_file_on_disk()
    {
        QVERIFY(write("notes/plan.txt", "Plan\n\nbuy milk\ncall Ann\nfix the bike\npay the rent\n"));
        QVERIFY(!client_->back_up().isEmpty());
        QVERIFY(
            write("notes/plan.txt", "Plan\n\nbuy milk\ncall Ann and Bob\nfix the bike\npay the rent\nbook the trip\n"));
        test::ScriptedInteraction person;
        const auto dialog = versions_of("notes/plan.txt");
        QVERIFY(dialog);
        QTreeWidget& list = list_of(*dialog);
        QCOMPARE(list.topLevelItemCount(), 1);
        // One row cannot make a pair, so only the comparison with the file on disk is on offer.
        QVERIFY(!button(*dialog, "compare_button").isEnabled());
        emit button(*dialog, "compare_current_button").pressed();
        // The window exists only once a comparison has produced it, so each poll looks for it
        // before asking whether it is visible.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<DiffDialog*>() && dialog->findChild<DiffDialog*>()->isVisible(),
                                 ENGINE_TIMEOUT_MS);
        const DiffDialog& diff = *dialog->findChild<DiffDialog*>();
        QCOMPARE(label_text(diff, "file_label"), path_of("notes/plan.txt"));
        QCOMPARE(label_text(diff, "from_label"), "Version of " + list.topLevelItem(0)->text(0));
        QCOMPARE(label_text(diff, "to_label"), QStringLiteral("The file on disk now"));
        QCOMPARE(label_text(diff, "summary_label"), QStringLiteral("Lines added: 2, removed: 1"));

        const QList<std::pair<QString, QColor>> lines = marked_lines(diff);
        QStringList texts;
        for (const auto& [text, colour] : lines)
            texts << text;
        QCOMPARE(texts,
                 (QStringList{"1 1   Plan", "2 2   ", "3 3   buy milk", "4   - call Ann", "  4 + call Ann and Bob",
                              "5 5   fix the bike", "6 6   pay the rent", "  7 + book the trip"}));
        const QColor removed = lines.at(3).second;
        const QColor added = lines.at(4).second;
        // The colours themselves are not fixed here, only that both marks have one, that they
        // differ and that the second added line shares the colour of the first.
        QVERIFY(removed.isValid() && added.isValid() && removed != added);
        QCOMPARE(lines.at(7).second, added);
        for (const int same : {0, 1, 2, 5, 6})
            QVERIFY2(!lines.at(same).second.isValid(), qPrintable(lines.at(same).first));

        QCOMPARE(label_text(*dialog, "status_label"), QStringLiteral("Versions found: 1"));
        QVERIFY(button(*dialog, "compare_current_button").isEnabled());
        QVERIFY(person.boxes().isEmpty());
    }

    // Two of three versions chosen in the list: the older one is compared from, whichever was
    // chosen first, while Restore still has the current row to take.
    void two_versions_compare_the_older_first()
    {
        // Each pass makes one backup, so row 2 ends up with a, b, c, row 1 with a, B, c and row 0
        // with a, B, c, d. The last content also stays on disk.
        for (const QByteArray& content :
             {QByteArray("a\nb\nc\n"), QByteArray("a\nB\nc\n"), QByteArray("a\nB\nc\nd\n")}) {
            QVERIFY(write("notes/abc.txt", content));
            QVERIFY(!client_->back_up().isEmpty());
        }
        const auto dialog = versions_of("notes/abc.txt");
        QVERIFY(dialog);
        QTreeWidget& list = list_of(*dialog);
        QCOMPARE(list.topLevelItemCount(), 3);
        QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
        list.setCurrentItem(list.topLevelItem(2));
        QVERIFY(!button(*dialog, "compare_button").isEnabled());
        // The flags add the newest row to the selection; the plain call above selects its row
        // alone. The newest is thus current and chosen last, yet has to end up on the "to" side.
        list.setCurrentItem(list.topLevelItem(0), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(list.selectedItems().size(), 2);
        QVERIFY(button(*dialog, "compare_button").isEnabled());
        QVERIFY(button(*dialog, "restore_version_button").isEnabled());

        emit button(*dialog, "compare_button").pressed();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<DiffDialog*>() && dialog->findChild<DiffDialog*>()->isVisible(),
                                 ENGINE_TIMEOUT_MS);
        const DiffDialog& diff = *dialog->findChild<DiffDialog*>();
        QCOMPARE(label_text(diff, "from_label"), "Version of " + list.topLevelItem(2)->text(0));
        QCOMPARE(label_text(diff, "to_label"), "Version of " + list.topLevelItem(0)->text(0));
        QCOMPARE(label_text(diff, "summary_label"), QStringLiteral("Lines added: 2, removed: 1"));
        QCOMPARE(diff.findChild<QPlainTextEdit*>("difference_text_edit")->toPlainText(),
                 QStringLiteral("1 1   a\n2   - b\n  2 + B\n3 3   c\n  4 + d"));

        // The same dialog shows the next comparison.
        list.clearSelection();
        // Row 1 lacks only the line d that is on disk, hence one added and none removed below.
        list.setCurrentItem(list.topLevelItem(1));
        emit button(*dialog, "compare_current_button").pressed();
        // The window is already visible, so its changed label is what tells that the new
        // comparison has arrived. The count below rules out a second window.
        QTRY_COMPARE_WITH_TIMEOUT(label_text(diff, "from_label"), "Version of " + list.topLevelItem(1)->text(0),
                                  ENGINE_TIMEOUT_MS);
        QCOMPARE(dialog->findChildren<DiffDialog*>().size(), 1);
        QCOMPARE(label_text(diff, "summary_label"), QStringLiteral("Lines added: 1, removed: 0"));
    }

    // Not text: both sizes and times, and each side opens from where it was compared.
    void a_file_that_is_not_text_shows_its_sizes_and_opens()
    {
        QByteArray backed_up(3000, Qt::Uninitialized);
        // The 3000 bytes are filled as 750 numbers of four bytes. The null byte put at the front
        // afterwards keeps the content binary whatever the generator gave.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(backed_up.data()), backed_up.size() / 4);
        backed_up[0] = '\0';
        QVERIFY(write("photos/cat.jpg", backed_up));
        QVERIFY(!client_->back_up().isEmpty());
        QVERIFY(write("photos/cat.jpg", backed_up + backed_up));
        test::ScriptedInteraction person;
        const auto dialog = versions_of("photos/cat.jpg");
        QVERIFY(dialog);
        emit button(*dialog, "compare_current_button").pressed();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<DiffDialog*>() && dialog->findChild<DiffDialog*>()->isVisible(),
                                 ENGINE_TIMEOUT_MS);
        const DiffDialog& diff = *dialog->findChild<DiffDialog*>();
        QCOMPARE(diff.findChild<QStackedWidget*>("pages_stacked_widget")->currentWidget()->objectName(),
                 QStringLiteral("facts_page"));
        QCOMPARE(
            label_text(diff, "summary_label"),
            QStringLiteral("The lines cannot be compared: one of the two is not text, or is larger than 4.00 MiB."));
        // 3000 bytes are 2.93 KiB and the doubled file's 6000 are 5.86 KiB, both far below the
        // limit, so it is the content that stops the line comparison.
        QCOMPARE(label_text(diff, "from_size_label"), QStringLiteral("2.93 KiB"));
        QCOMPARE(label_text(diff, "to_size_label"), QStringLiteral("5.86 KiB"));
        QCOMPARE(label_text(diff, "from_modified_label"), list_of(*dialog).topLevelItem(0)->text(2));

        emit button(diff, "open_from_button").pressed();
        emit button(diff, "open_to_button").pressed();
        // Counted without a wait: both files have to be handed over by the time the signals
        // return. The first is a fetched copy with the backed-up bytes, the second the live file
        // itself.
        QCOMPARE(person.opened_urls().size(), 2);
        QFile fetched(person.opened_urls().at(0).toLocalFile());
        QVERIFY(fetched.open(QIODevice::ReadOnly));
        QCOMPARE(fetched.readAll(), backed_up);
        QCOMPARE(person.opened_urls().at(1), QUrl::fromLocalFile(path_of("photos/cat.jpg")));
    }

    // A file gone from disk is said in the status line at once, without fetching anything.
    void a_file_gone_from_disk_is_said_without_fetching()
    {
        QVERIFY(write("notes/gone.txt", "here for a while\n"));
        QVERIFY(!client_->back_up().isEmpty());
        QVERIFY(QFile::remove(path_of("notes/gone.txt")));
        const auto dialog = versions_of("notes/gone.txt");
        QVERIFY(dialog);
        emit button(*dialog, "compare_current_button").pressed();
        // Read straight after the signal with no wait, so an answer that needed the engine first
        // would come too late.
        QCOMPARE(label_text(*dialog, "status_label"),
                 QStringLiteral("The file is no longer on disk, so there is nothing to compare with."));
        QVERIFY(!dialog->findChild<QProgressBar*>("progress_bar")->isVisible());
        QVERIFY(!dialog->findChild<DiffDialog*>());
        // The last snapshot is the one just made. The path is where its opened copy would lie, so
        // its absence shows that nothing was fetched.
        const QString snapshot = client_->snapshots().last().toObject().value("id").toString();
        QVERIFY(!QFileInfo::exists(opened_version_path(snapshot, path_of("notes/gone.txt"))));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestCompareVersions)
#include "tst_compareversions.moc"
