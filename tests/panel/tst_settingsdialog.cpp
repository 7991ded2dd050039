/*
 * Works a real SettingsDialog through its widgets and checks what then stands in the
 * configuration, at the service, in the log and on the panel. A client and a MainWindow are built
 * afresh before a test runs and taken down after it, and the dialog is created on that window.
 * Widgets are found by object name, and buttons are worked by emitting their signal. A
 * ScriptedInteraction plays the person: its answers are queued first and used up when the code
 * under test opens a dialog, a box or a picker. A save ends some time after the button press, so
 * tests wait for the dialog's result before they look at what follows from it.
 */
#include "account/choosecomputerdialog.h"
#include "backupfixture.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "filesizelimit.h"
#include "keyringtestmain.h"
#include "panel/mainwindow.h"
#include "panel/settingsdialog.h"
#include "panel/systemtrayicon.h"
#include "scopedoverrides.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "ui/loadingdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace corvantis;

namespace {

// This is only an upper bound: the waits that use it end as soon as their condition holds.
constexpr int SERVICE_TIMEOUT_MS = 60000;
// Passed together with the login "alice" when a test registers a further computer, so it has to be
// that account's password.
const QString PASSWORD = QStringLiteral("alice-password");

// Returns the rows in display order, so comparisons also check the order. The name must be that of
// a QListWidget inside the dialog.
QStringList list_texts(const SettingsDialog& dialog, const char* name)
{
    const auto* list = dialog.findChild<QListWidget*>(QLatin1String(name));
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Emits the signal instead of simulating a mouse click, so it works on a dialog that was never
// shown and on a tab that is not in front. Slots connected directly have run by the time this
// returns; work they started may still be going on.
void press(const QWidget& dialog, const char* button)
{
    emit dialog.findChild<QPushButton*>(QLatin1String(button))->pressed();
}

// Accepts the sign-in check, then picks the computer with this name in the computer choice.
void verify_and_choose(test::ScriptedInteraction& person, const QString& computer_name)
{
    // Nothing opens here. The two handlers are queued in the order in which the dialogs appear, so
    // this must be called before the action that opens them.
    person.handle_next_dialog([](QDialog& verification) {
        verification.accept();
        return verification.result();
    });
    // The name is captured by value because the handler runs after this function has returned.
    person.handle_next_dialog([computer_name](QDialog& shown) {
        auto* computers = shown.findChild<QComboBox*>("computers_combo_box");
        // The names may arrive after the dialog is shown, so the wait keeps events running for up
        // to 30 seconds. If the name never appears, the choice ends as Rejected and the calling
        // test fails on its own checks instead of hanging.
        if (!QTest::qWaitFor([computers, computer_name] { return computers->findText(computer_name) >= 0; }, 30000))
            return int(QDialog::Rejected);
        computers->setCurrentIndex(computers->findText(computer_name));
        emit shown.findChild<QPushButton*>("continue_button")->pressed();
        // The result is whatever the button's slots set; a dialog that did not accept the choice
        // still reports Rejected, the value a QDialog starts with.
        return shown.result();
    });
}

}  // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and data row. A failed check here skips the
    // test itself, so the tests can rely on a client that is ready.
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        // Stored before the window is built, so the window finds the Manual schedule from its
        // start.
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
        window_ = std::make_unique<MainWindow>();
    }
    // The order matters: the window goes first, then workers still running get up to two minutes
    // to end, and only then does the client go, so it outlives both. A worker left over fails the
    // test.
    void cleanup()
    {
        window_.reset();
        QCOMPARE(wait_for_workers(QDeadlineTimer(120000)), 0);
        client_.reset();
    }

    // Checks that the dialog repairs what it reads and that saving writes the repaired values back
    // without any edit by the person.
    void out_of_range_values_show_clamped_and_save_as_shown()
    {
        // The values are stored before the dialog is constructed, because it fills its widgets
        // from the configuration at that point.
        config().update([](IniDocument& document) {
            document.set(key::LANGUAGE, QStringLiteral("xx"));
            document.set(key::CACHE_TTL_IN_DAYS, QStringLiteral("150"));
            document.set(key::BACKUP_SCHEDULE, QString());
            // The two commas in a row enclose an empty entry. It is dropped on reading, so the
            // list shows two rows and the save writes "*.tmp,cache".
            document.set(key::EXCLUSIONS, QStringLiteral("*.tmp,,cache"));
        });
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        QCOMPARE(dialog.findChild<QComboBox*>("language_combo_box")->currentData(), QVariant("en"));
        // 150 lies above the largest value the box shows, so it appears as 99, and 99 is also what
        // the save stores below.
        QCOMPARE(dialog.findChild<QSpinBox*>("cache_ttl_spin_box")->value(), 99);
        QCOMPARE(dialog.findChild<QComboBox*>("backup_schedule_combo_box")->currentText(), QStringLiteral("Automatic"));
        QCOMPARE(list_texts(dialog, "exclusions_list_widget"), (QStringList{"*.tmp", "cache"}));
        QCOMPARE(dialog.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);

        press(dialog, "save_button");
        // The result starts as Rejected and turns to Accepted only when the save has gone through,
        // so it serves as the sign that the stored values can be checked.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        QCOMPARE(config().get(key::LANGUAGE), QStringLiteral("en"));
        QCOMPARE(config().get(key::CACHE_TTL_IN_DAYS), QStringLiteral("99"));
        QCOMPARE(config().get(key::BACKUP_SCHEDULE), QStringLiteral("Automatic"));
        QCOMPARE(config().get(key::EXCLUSIONS), QStringLiteral("*.tmp,cache"));
        QVERIFY(client_->general_log().contains(" INFO Settings saved.\n"));
    }

    // Each box's words sit in a label beside it; a click on them ticks the box, and the save stores it.
    void a_click_on_a_box_words_ticks_it_data()
    {
        // The last column is the state of the box before the click, as a fresh client's
        // configuration gives it. The stored value must be its opposite: "use_cache" starts
        // ticked, the click clears it and the save writes "False".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("cache") << "use_cache"
                               << "use_cache" << true;
        QTest::newRow("metered connections") << "backup_on_metered"
                                             << "backup_on_metered" << false;
        QTest::newRow("battery power") << "backup_on_battery"
                                       << "backup_on_battery" << true;
    }
    void a_click_on_a_box_words_ticks_it()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, ticked);
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        // One name gives both widgets: "use_cache" leads to "use_cache_checkbox" and
        // "use_cache_label".
        auto* box = dialog.findChild<QCheckBox*>(name + "_checkbox");
        QCOMPARE(box->isChecked(), ticked);
        QTest::mouseClick(dialog.findChild<QLabel*>(name + "_label"), Qt::LeftButton);
        QCOMPARE(box->isChecked(), !ticked);
        press(dialog, "save_button");
        // The bytes are kept in a local variable so that the pointer handed to the key stays valid
        // while the key is in use.
        const QByteArray section_key = key.toUtf8();
        // There is no wait between the press and this check: the save writes the configuration
        // before the button's signal returns.
        QCOMPARE(config().get(IniKey{"general", section_key.constData()}),
                 ticked ? QStringLiteral("False") : QStringLiteral("True"));
    }

    // The columns are the texts typed one after the other, the rows the list must then show, and
    // the exact text the configuration must hold.
    void list_entries_are_added_once_and_come_back_as_typed_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("same text twice") << QStringList{"*.iso", "*.iso"} << QStringList{"*.iso"} << "*.iso";
        // Entries are compared and kept untrimmed, so " *.iso " is not a duplicate of "*.iso". It
        // is stored in quotes, which keep its outer spaces when the list is read back.
        QTest::newRow("surrounding spaces make a new entry")
            << QStringList{"*.iso", " *.iso "} << QStringList{"*.iso", " *.iso "} << "*.iso,\" *.iso \"";
        // "<cancel>" is a marker of this test, not a text that is typed: the loop in the test
        // turns it into a cancelled input.
        QTest::newRow("empty or cancelled adds nothing") << QStringList{"", "<cancel>"} << QStringList() << "";
        // Without the quotes in the stored form, "a,b" would come back as two entries.
        QTest::newRow("a comma stays inside its entry") << QStringList{"a,b"} << QStringList{"a,b"} << "\"a,b\"";
    }
    void list_entries_are_added_once_and_come_back_as_typed()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, stored);
        // Starts from an empty list, so the rows and the stored text come from the typed texts
        // alone.
        config().set(key::EXCLUSIONS, QString());
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        for (const QString& text : typed) {
            // An empty optional cancels the input box, while an empty string confirms it with
            // nothing typed. Both must leave the list as it is.
            person.type_next_text(text == "<cancel>" ? std::nullopt : std::optional<QString>(text));
            press(dialog, "exclusions_add_button");
        }
        QCOMPARE(list_texts(dialog, "exclusions_list_widget"), listed);
        QCOMPARE(person.text_boxes().first(), QStringLiteral("Add exclusion"));
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        // Loading again before the comparison makes the check cover what was written, not merely
        // what the dialog left in memory. The second dialog below then proves that the stored text
        // is split into the same rows.
        load_config();
        QCOMPARE(config().get(key::EXCLUSIONS), stored);
        SettingsDialog again(window_.get());
        QCOMPARE(list_texts(again, "exclusions_list_widget"), listed);
    }

    // Whatever its name, a folder the person adds is backed up by the real engine.
    void a_folder_is_backed_up_whatever_its_name()
    {
        QTemporaryDir root;
        QStringList folders;
        // The names hold separators, outer spaces, brackets, a comment sign, quotes and a percent
        // sign, which a list kept as text or read as patterns could take for something else.
        for (const char* name :
             {"Photos, 2020", "draft ", " notes", "[old]", "#tagged", "\"quoted\"", "a,b,", "100%"}) {
            folders << root.filePath(name);
            QVERIFY(QDir().mkpath(folders.last()));
            // The file object ends with each pass of the loop, which closes it, so the content is
            // on disk before the backup starts.
            QFile file(folders.last() + "/file.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        // A fresh configuration may already select folders. The later comparison expects these
        // first and the added ones after them, in the order they were added.
        const QStringList before = list_texts(dialog, "inclusions_list_widget");
        for (const QString& folder : std::as_const(folders)) {
            person.choose_next_folder(folder);
            press(dialog, "inclusions_add_button");
        }
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        load_config();
        SettingsDialog again(window_.get());
        QCOMPARE(list_texts(again, "inclusions_list_widget"), before + folders);

        // The window's own toggle starts the backup, so the folders go from the saved settings to
        // the engine the way they do for a person. The count taken before tells the new snapshot
        // from earlier ones.
        const qsizetype snapshots_before = client_->snapshots().size();
        window_->toggle_backup();
        // A new snapshot alone does not mean the run is over, so the wait also asks that no backup
        // is running and that the status is back to Idle.
        QTRY_VERIFY_WITH_TIMEOUT(client_->snapshots().size() == snapshots_before + 1
                                     && !window_->backups().backup_running()
                                     && get_current_status() == QStringLiteral("Idle"),
                                 SERVICE_TIMEOUT_MS);
        // The newest snapshot must name the folders letter for letter; one altered on its way
        // through the configuration or the engine's lists would be absent here.
        const QJsonArray paths = client_->snapshots().last().toObject().value("paths").toArray();
        for (const QString& folder : std::as_const(folders))
            QVERIFY2(paths.contains(folder), qPrintable(folder));
        // This log text would show that a folder was looked for under a name that is not on disk.
        QVERIFY(!client_->general_log().contains("does not exist and is not backed up"));
    }

    // Neither config.ini nor the engine's lists can keep a line break: such a name is refused
    // where it is added, and the person is told why, instead of being accepted and lost.
    void a_name_with_a_line_break_is_refused_with_the_reason()
    {
        QTemporaryDir root;
        // The folder is really created, so the refusal comes from its name and not from a missing
        // folder.
        const QString folder = root.filePath("first\nsecond");
        QVERIFY(QDir().mkpath(folder));
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        const QStringList inclusions = list_texts(dialog, "inclusions_list_widget");
        const QStringList exclusions = list_texts(dialog, "exclusions_list_widget");
        person.choose_next_folder(folder);
        press(dialog, "inclusions_add_button");
        // Uses a carriage return with a line feed, where the folder's name has a line feed alone,
        // so both forms of line break are covered.
        person.type_next_text(QStringLiteral("*.tmp\r\n*.bak"));
        press(dialog, "exclusions_add_button");
        QCOMPARE(list_texts(dialog, "inclusions_list_widget"), inclusions);
        QCOMPARE(list_texts(dialog, "exclusions_list_widget"), exclusions);
        // Exactly one box per refused entry, in the order of the two presses: the folder first,
        // then the exclusion.
        QCOMPARE(person.boxes().size(), 2);
        QCOMPARE(person.boxes().at(0).title, QStringLiteral("Folder Not Added"));
        QCOMPARE(person.boxes().at(1).title, QStringLiteral("Exclusion Not Added"));
        for (const MessageBox& box : person.boxes()) {
            QCOMPARE(box.icon, MessageBox::Icon::Warning);
            QVERIFY2(box.text.contains("line break"), qPrintable(box.text));
        }
    }

    // A full disk: the configuration file cannot grow, but stays as it was and readable.
    void a_save_that_cannot_be_written_keeps_the_dialog_and_sends_nothing()
    {
        const QString name_before = config().get(key::COMPUTER_NAME);
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        dialog.show();
        // The spy is attached before the save, so a signal sent during the failed attempt would be
        // counted.
        QSignalSpy language_changed(&dialog, &SettingsDialog::language_changed);
        dialog.findChild<QLineEdit*>("computer_name_line_edit")->setText(QStringLiteral("Renamed"));
        auto* language = dialog.findChild<QComboBox*>("language_combo_box");
        // Choosing another language gives the save something to switch, which makes the later
        // check for no language change meaningful.
        language->setCurrentIndex(language->findData("de"));
        {
            // The limit lasts only as long as this object, so the block confines it to the first
            // press and the second save further down can write again.
            const test::FileSizeLimit full_disk(64);
            press(dialog, "save_button");
        }
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first().icon, MessageBox::Icon::Warning);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Settings Not Saved"));
        QVERIFY(person.boxes().first().text.contains(CONFIG_PATH()));
        QVERIFY(dialog.isVisible());
        // Nothing was sent to the service and nothing switched.
        QVERIFY(dialog.findChildren<LoadingDialog*>().isEmpty());
        QCOMPARE(language_changed.size(), 0);
        // The configuration in memory must also show the old values, or the program would go on
        // with settings that are not on disk.
        QCOMPARE(config().get(key::LANGUAGE), QStringLiteral("en"));
        QCOMPARE(config().get(key::COMPUTER_NAME), name_before);
        QVERIFY(!client_->general_log().contains("Settings saved."));

        // The dialog still holds the person's edits, so pressing again without typing anything
        // must store "Renamed".
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        QCOMPARE(config().get(key::COMPUTER_NAME), QStringLiteral("Renamed"));
        // This save did store German. The language is put back and the translator set up again so
        // that later tests see English texts.
        config().set(key::LANGUAGE, QStringLiteral("en"));
        init_translator();
    }

    void folders_are_added_once_and_removed_by_selection()
    {
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        const QStringList before = list_texts(dialog, "inclusions_list_widget");
        QTemporaryDir folder;
        // Two choices of the same folder are queued for three presses: the first adds it, the
        // second meets a duplicate, and the third finds no choice waiting. The list must grow by
        // one row only.
        person.choose_next_folder(folder.path());
        person.choose_next_folder(folder.path());
        press(dialog, "inclusions_add_button");
        press(dialog, "inclusions_add_button");
        press(dialog, "inclusions_add_button");
        QCOMPARE(list_texts(dialog, "inclusions_list_widget"), before + QStringList{folder.path()});
        auto* list = dialog.findChild<QListWidget*>("inclusions_list_widget");
        // New folders go to the end of the list, so the last row is the one just added and
        // removing it must give back the list from the start.
        list->setCurrentRow(list->count() - 1);
        press(dialog, "inclusions_remove_button");
        QCOMPARE(list_texts(dialog, "inclusions_list_widget"), before);
    }

    void save_sends_the_name_even_when_unchanged()
    {
        const qint64 id = client_->computer_id();
        // Changes the name at the service only, then the configuration gets another one. The
        // dialog sees no edit, so a save that sent only changed fields would leave "Renamed
        // elsewhere" in the record.
        QVERIFY(update_computer(id, {{"name", "Renamed elsewhere"}}));
        config().set(key::COMPUTER_NAME, QStringLiteral("Ann's Laptop"));
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        QCOMPARE(client_->service().raw_record(id)->value("name").toString(), QStringLiteral("Ann's Laptop"));
    }

    void the_heartbeat_goes_on_while_the_service_is_slow()
    {
        // The fault is set for the request that updates a computer, the one a save sends, and must
        // be in place before the button is pressed.
        QVERIFY(client_->service().fault({"PUT", "/api/v1/backups/update/\\d+", 0, 4000, "", 1}));
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        const QDateTime before = QFileInfo(HEARTBEAT_PATH()).lastModified();
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        // The file's time must lie more than 1.5 seconds after the one read before the save: from
        // 10:00:00.0 it has to pass 10:00:01.5. The heartbeat therefore has to be written again
        // while the save waits, which a blocked event loop would prevent.
        QVERIFY(QFileInfo(HEARTBEAT_PATH()).lastModified() > before.addMSecs(1500));
    }

    void save_switches_the_panel_and_the_tray_to_the_new_language()
    {
        // Works on a copy of the translations, so the German text can be replaced without touching
        // the shared test assets.
        QTemporaryDir assets;
        QVERIFY(QDir().mkpath(assets.path() + "/translations"));
        for (const QString& file : QDir(CORVANTIS_TEST_ASSETS_DIR "/translations").entryList(QDir::Files))
            QFile::copy(CORVANTIS_TEST_ASSETS_DIR "/translations/" + file, assets.path() + "/translations/" + file);
        QFile german(assets.path() + "/translations/MainWindow.de.json");
        // Opening for writing empties the copied file, so German knows this single text
        // afterwards. It is closed before the translator starts, which gets the content to disk.
        QVERIFY(german.open(QIODevice::WriteOnly));
        german.write(R"({"Settings": "Einstellungen"})");
        german.close();
        qputenv("CORVANTIS_ASSETS_DIR", assets.path().toLocal8Bit());
        init_translator();

        test::ScriptedInteraction person;
        // The handler runs inside open_settings below, so the save happens while the dialog is
        // open, as it does for a person.
        person.handle_next_dialog([](QDialog& dialog) {
            auto* language = dialog.findChild<QComboBox*>("language_combo_box");
            language->setCurrentIndex(language->findData("de"));
            // The press returns before the save is done. The handler therefore waits for Accepted,
            // and its returned result tells the window whether the settings were saved.
            press(dialog, "save_button");
            (void)QTest::qWaitFor([&dialog] { return dialog.result() == QDialog::Accepted; }, SERVICE_TIMEOUT_MS);
            return dialog.result();
        });
        window_->open_settings();
        QCOMPARE(person.dialogs(), QStringList{"SettingsDialog"});
        QCOMPARE(window_->findChild<QPushButton*>("settings_button")->text(), QStringLiteral("Einstellungen"));
        QCOMPARE(window_->tray()->contextMenu()->findChild<QAction*>("settings_action")->text(),
                 QStringLiteral("Einstellungen"));

        // The variable and the translator belong to the whole process, and the temporary folder
        // disappears with this test, so both are set back to the shared assets.
        qputenv("CORVANTIS_ASSETS_DIR", CORVANTIS_TEST_ASSETS_DIR);
        config().set(key::LANGUAGE, QStringLiteral("en"));
        init_translator();
    }

    void on_windows_the_connected_file_systems_row_is_hidden_and_kept()
    {
        config().set(key::BACKUP_CONNECTED_FILE_SYSTEMS, QStringLiteral("Yes"));
        // The platform is replaced before the dialog is built and stays so until the test ends,
        // which covers both the layout and the save.
        const test::ScopedPlatformIdentity windows(QStringLiteral("win32"));
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        // The dialog is never shown, so isVisible would be false for any child. isVisibleTo asks
        // whether the row would appear if the dialog were shown.
        QVERIFY(!dialog.findChild<QComboBox*>("backup_connected_file_systems_combo_box")->isVisibleTo(&dialog));
        QVERIFY(!dialog.findChild<QLabel*>("backup_connected_file_systems_label")->isVisibleTo(&dialog));
        press(dialog, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        QCOMPARE(config().get(key::BACKUP_CONNECTED_FILE_SYSTEMS), QStringLiteral("Yes"));
    }

    void another_computer_offers_its_restore_and_inheritance_stays_hidden()
    {
        test::ScriptedInteraction person;
        {
            SettingsDialog alone(window_.get());
            // That something stays hidden cannot be waited for, so a fixed second gives a late
            // answer from the service the chance to show the link wrongly.
            QTest::qWait(1000);
            QVERIFY(alone.findChild<QLabel*>("restore_different_computer_label")->isHidden());
        }
        QVERIFY(create_new_computer("alice", PASSWORD, "Old PC", "linux").record);
        SettingsDialog dialog(window_.get());
        dialog.show();
        auto* link = dialog.findChild<QLabel*>("restore_different_computer_label");
        // The links sit on the Advanced tab, which is not the one shown first.
        QTRY_VERIFY_WITH_TIMEOUT(!link->isHidden(), SERVICE_TIMEOUT_MS);
        QVERIFY(dialog.findChild<QLabel*>("inherit_backup_history_label")->isHidden());

        verify_and_choose(person, "Old PC");
        emit link->linkActivated("#");
        // The link's signal returns only after the dialogs have run, so their names can be
        // compared at once: the sign-in check, the computer choice, then the restore for the
        // chosen computer.
        QCOMPARE(person.dialogs(), (QStringList{"LoginDialog", "ChooseComputerDialog", "RestoreDialog"}));
        QVERIFY(dialog.isVisible());
    }

    void inheritance_asks_tells_and_asks_the_panel_to_stop_and_start()
    {
        const auto old_pc = create_new_computer("alice", PASSWORD, "Old PC", "linux").record;
        QVERIFY(old_pc);
        // The other computer gets a repository and a time of last backup, so it has a history to
        // take over. The refused case below leaves out both.
        QVERIFY(init_repo(repository_of(*old_pc)).succeeded());
        QVERIFY(update_computer(old_pc->id, {{"last_backed_up_at", "2026-12-01 10:00:00"}}));
        test::ScriptedInteraction person;
        verify_and_choose(person, "Old PC");
        person.answer_next_question(true);
        SettingsDialog dialog(window_.get());
        dialog.show();
        // Both spies are attached before the inheritance begins, since the stop request comes on
        // the way and the start request near the end.
        QSignalSpy stopped(&dialog, &SettingsDialog::backup_stop_needed);
        QSignalSpy started(&dialog, &SettingsDialog::backup_start_needed);
        dialog.inherit_backup_history();
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, SERVICE_TIMEOUT_MS);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(person.boxes().size(), 2);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Inherit Backup History?"));
        QVERIFY(person.boxes().first().text.contains("'Old PC'"));
        QCOMPARE(person.boxes().last().title, QStringLiteral("Inherited Backup History"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rejected is also the value a dialog starts with, so it is the lost visibility that
        // proves the dialog has closed.
        QVERIFY(!dialog.isVisible());
    }

    void a_refused_inheritance_is_told_and_changes_nothing()
    {
        const auto old_pc = create_new_computer("alice", PASSWORD, "Old PC", "linux").record;
        QVERIFY(old_pc);
        // A recognisable text is stored beforehand so that the check at the end can tell an
        // untouched status from one that was reset.
        save_last_backed_up(QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
        test::ScriptedInteraction person;
        verify_and_choose(person, "Old PC");
        person.answer_next_question(true);
        SettingsDialog dialog(window_.get());
        dialog.show();
        QSignalSpy started(&dialog, &SettingsDialog::backup_start_needed);
        // The chosen computer has no backup history, so the service refuses.
        dialog.inherit_backup_history();
        // The first box is the question answered with yes, so the second one is the outcome.
        QTRY_COMPARE_WITH_TIMEOUT(person.boxes().size(), 2, SERVICE_TIMEOUT_MS);
        QCOMPARE(person.boxes().last().title, QStringLiteral("Inheritance Failed"));
        QCOMPARE(person.boxes().last().text,
                 QStringLiteral("Corvantis could not inherit the backup history of 'Old PC'. This computer's backups "
                                "are unchanged."));
        QCOMPARE(get_last_backed_up(), QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(started.size(), 0);
    }

    void a_password_change_signs_in_again_and_restarts_the_backup_data()
    {
        QTest::addColumn<bool>("signed_in");
        QTest::newRow("signed in with the new password") << true;
        QTest::newRow("sign-in refused: the dialog stays") << false;
    }
    void a_password_change_signs_in_again_and_restarts_the_backup()
    {
        QFETCH(bool, signed_in);
        test::ScriptedInteraction person;
        QString shown_login;
        // Notes the login the dialog shows before accepting it; the reference is good because the
        // handler runs within this test function.
        person.handle_next_dialog([&shown_login](QDialog& change) {
            shown_login = change.findChild<QLineEdit*>("login_line_edit")->text();
            change.accept();
            return change.result();
        });
        person.handle_next_dialog([signed_in](QDialog& verification) {
            if (signed_in)
                verification.accept();
            else
                verification.reject();
            return verification.result();
        });
        SettingsDialog dialog(window_.get());
        dialog.show();
        emit dialog.findChild<QLabel*>("change_password_label")->linkActivated("#");
        QCOMPARE(person.dialogs(), (QStringList{"ChangePasswordDialog", "LoginDialog"}));
        QCOMPARE(shown_login, QStringLiteral("alice"));
        // Only a sign-in with the new password closes the settings; after a refusal they stay
        // open.
        QCOMPARE(dialog.isVisible(), !signed_in);
    }

private:
    // Members are destroyed in reverse order, so the window goes before the client here too if
    // cleanup did not get that far.
    std::unique_ptr<test::InitializedClient> client_;
    std::unique_ptr<MainWindow> window_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
