/*
 * Walks through the dialog that follows a sign-in: its greeting, the set-up it starts, its refusal
 * to close meanwhile, and the way to another computer's files. A test begins with a new signed-in
 * home, emits the button's or link's signal and lets the event loop run until the dialog's work in
 * the background has come back. The results are read from the dialog, the config and the service's
 * list of computers. One test stops a set-up halfway with a held engine and starts a second one
 * from what is left. ScriptedInteraction catches message boxes and further dialogs.
 */
#include "account/choosecomputerdialog.h"
#include "account/welcomechoices.h"
#include "account/welcomedialog.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/worker.h"
#include "devservicefixture.h"
#include "engine/apirestic.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "signedinhome.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

using namespace corvantis;

// Needed for the table below to hold an id that may be absent.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestWelcomeDialog : public QObject {
    Q_OBJECT

    // Presses Start Backing Up and waits for the dialog's end.
    int start_backing_up(WelcomeDialog& dialog)
    {
        // -1 means not finished, as QDialog ends with 0 or 1 here. The other negative values tell
        // a failed comparison where it went wrong: -2 for the window's state after the press, -3
        // for the busy bar or the button, -4 for no end within two minutes.
        int result = -1;
        connect(&dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        emit dialog.findChild<QPushButton*>("start_backing_up_button")->pressed();
        // Checked before the event loop runs again, so the dialog has to lock itself within the
        // press and not only when the set-up reports back.
        if (dialog.isEnabled() || dialog.windowTitle() != QStringLiteral("Initializing. Please Wait (up to 5 min)..."))
            return -2;
        // The wait shows in the window itself, with a busy bar in place of the button.
        const auto* busy = dialog.findChild<QProgressBar*>("initializing_progress_bar");
        // A maximum of 0 makes Qt show a bar that moves without a percentage.
        if (!busy->isVisibleTo(&dialog) || busy->maximum() != 0
            || dialog.findChild<QPushButton*>("start_backing_up_button")->isVisibleTo(&dialog))
            return -3;
        // The wait runs the event loop, without which the end of the set-up could not reach the
        // dialog.
        if (!QTest::qWaitFor([&result] { return result != -1; }, 120000))
            return -4;
        return result;
    }

private slots:
    void init()
    {
        // Several tests count the account's computers or expect none, so a home is not shared
        // between them.
        home_ = std::make_unique<test::SignedInHome>();
        QVERIFY2(home_->ready(), qPrintable(home_->error()));
    }
    void cleanup() { home_.reset(); }

    void the_other_computers_are_offered_without_this_one_data()
    {
        QTest::addColumn<std::optional<qint64>>("this_computer");
        QTest::addColumn<QList<qint64>>("offered");
        QTest::newRow("before the first set-up") << std::optional<qint64>() << QList<qint64>{4, 9, 12};
        QTest::newRow("this one is left out") << std::optional<qint64>(9) << QList<qint64>{4, 12};
        // Id 7 matches none of the records 4, 9 and 12, so nothing is left out; an id left over
        // from elsewhere does no harm to the list.
        QTest::newRow("an id that is no computer") << std::optional<qint64>(7) << QList<qint64>{4, 9, 12};
    }
    void the_other_computers_are_offered_without_this_one()
    {
        QFETCH(std::optional<qint64>, this_computer);
        QList<ComputerRecord> records;
        for (const auto& [id, name] : {std::pair{4, "Desk"}, std::pair{9, "Laptop"}, std::pair{12, "Old PC"}}) {
            records.append(ComputerRecord());
            records.last().id = id;
            records.last().name = name;
        }
        QList<qint64> offered;
        // Only the ids are collected, in the order given, so the comparison covers the order of
        // the offer as well.
        for (const ComputerChoice& choice : other_computers(records, this_computer))
            offered << choice.id;
        QTEST(offered, "offered");
    }

    void a_new_user_is_welcomed_and_the_set_up_opens_the_way()
    {
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        QCOMPARE(dialog.findChild<QLabel*>("label_3")->text(), QStringLiteral("Welcome!"));
        QVERIFY(dialog.findChild<QLabel*>("terms_of_service_label")->text().contains("terms of service"));
        QCOMPARE(dialog.findChild<QLabel*>("account_label")->text(), QStringLiteral("Account: alice"));
        QCOMPARE(start_backing_up(dialog), int(QDialog::Accepted));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
    }

    void the_account_name_shows_as_written()
    {
        WelcomeDialog dialog(QStringLiteral("<b>ann</b>"), QStringLiteral("alice-password"));
        const auto* account = dialog.findChild<QLabel*>("account_label");
        // Plain text shows the tags as characters. With Qt's automatic detection the name would
        // appear as a bold "ann".
        QCOMPARE(account->textFormat(), Qt::PlainText);
        QCOMPARE(account->text(), QStringLiteral("Account: <b>ann</b>"));
    }

    // Closed halfway, the set-up would leave a computer on the service without its repository.
    void the_dialog_stays_while_the_set_up_runs()
    {
        // The registration is held up so that the set-up is surely still running when the dialog
        // is asked to close.
        QVERIFY(home_->service().fault({"POST", "/api/v1/backups/create", 0, 3000, QString(), 1}));
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        dialog.show();
        int result = -1;
        connect(&dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        emit dialog.findChild<QPushButton*>("start_backing_up_button")->pressed();
        // Three ways out are tried: closing the window, rejecting the dialog and pressing Escape.
        // None may hide it or emit finished(), so `result` stays -1.
        dialog.close();
        dialog.reject();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(result, -1);
        // The refused attempts must not have harmed the set-up either: it goes on to its normal
        // end, with one computer registered.
        QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 120000);
        QCOMPARE(get_computers()->size(), 1);
    }

    // The program ended while the set-up ran, before or after the engine created the repository:
    // the next set-up of the same person takes up the computer already registered.
    void a_set_up_ended_halfway_leaves_its_computer_to_the_next_one_data()
    {
        QTest::addColumn<bool>("repository_created");
        QTest::newRow("ended before the repository was created") << false;
        QTest::newRow("ended after the repository was created") << true;
    }
    void a_set_up_ended_halfway_leaves_its_computer_to_the_next_one()
    {
        QFETCH(bool, repository_created);
        const QString password = QStringLiteral("alice-password");
        qint64 registered = 0;
        {
            // The hold stops the engine at "init", either before the real run or after it, which
            // gives the two moments at which the program can end.
            const test::FakeEngine engine(test::FakeEngine::real_with_hold(
                "init", repository_created ? test::FakeEngine::Hold::After : test::FakeEngine::Hold::Before));
            auto dialog = std::make_unique<WelcomeDialog>(QStringLiteral("alice"), password);
            emit dialog->findChild<QPushButton*>("start_backing_up_button")->pressed();
            // The journal's line shows that the set-up has reached the engine. By then the
            // computer is on the service, so its id can be read below.
            QTRY_VERIFY_WITH_TIMEOUT(read_text_file(engine.folder() + "/journal").contains("init begins\n"), 60000);
            const std::optional<QList<ComputerRecord>> computers = get_computers();
            QVERIFY(computers && computers->size() == 1);
            registered = computers->first().id;
            // With the hold after the run, the repository is there once its snapshots can be
            // listed. Ending the dialog earlier would test the other case.
            if (repository_created)
                QTRY_VERIFY_WITH_TIMEOUT(list_snapshots(repository_of(computers->first())).succeeded(), 60000);
            // As at the end of the program: the dialog goes and its set-up is asked to stop.
            dialog.reset();
            // 0 means that no worker is left. The wait stands inside the scope so that the stopped
            // set-up does not outlive the fake engine it is using.
            QCOMPARE(wait_for_workers(QDeadlineTimer(60000)), 0);
        }
        // This is what the second set-up finds: not initialised, but with the id of the computer
        // already registered.
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
        QCOMPARE(config().get(key::COMPUTER_ID), QString::number(registered));

        WelcomeDialog again(QStringLiteral("alice"), password);
        QCOMPARE(start_backing_up(again), int(QDialog::Accepted));
        QCOMPARE(get_computers()->size(), 1);
        QCOMPARE(config().get(key::COMPUTER_ID), QString::number(registered));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
        const std::optional<ComputerRecord> record = get_computer(registered).record;
        QVERIFY(record);
        // Listing the snapshots needs a repository that exists and opens with the record's
        // password, whichever of the two set-ups created it.
        QVERIFY(list_snapshots(repository_of(*record)).succeeded());
    }

    void restore_files_stays_hidden_for_an_account_without_computers()
    {
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        // The dialog looks for computers in the background. Waiting for the workers and then
        // delivering the posted events makes sure that the answer has arrived; otherwise the label
        // could be hidden only because nothing was known yet.
        QCOMPARE(wait_for_workers(QDeadlineTimer(30000)), 0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!dialog.findChild<QLabel*>("restore_files_label")->isVisibleTo(&dialog));
    }

    void a_returning_user_is_welcomed_back_without_the_terms_link()
    {
        QVERIFY(QDir().mkpath(HOME_PATH()));
        // The user's own copy of the config, left in the home from earlier, marks a returning
        // user. It has to be written before the dialog is made, as the greeting is compared right
        // after that.
        IniDocument copy;
        copy.set(key::USERNAME, QStringLiteral("alice"));
        QVERIFY(copy.write_file(user_config_path(QStringLiteral("alice")), QStringLiteral("\n")));
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        QCOMPARE(dialog.findChild<QLabel*>("label_3")->text(), QStringLiteral("Welcome back!"));
        QCOMPARE(dialog.findChild<QLabel*>("terms_of_service_label")->text(),
                 QStringLiteral("Please hit start backing up to continue your backups on this account."));
    }

    void a_failed_set_up_is_told_and_never_accepted()
    {
        QVERIFY(home_->service().fault({"POST", "/api/v1/backups/create", 500, 0, QString(), 1}));
        test::ScriptedInteraction person;
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        // The result alone could miss an acceptance that comes after the rejection, so the signal
        // is counted as well.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QCOMPARE(start_backing_up(dialog), int(QDialog::Rejected));
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first().icon, MessageBox::Icon::Critical);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Backup Creation Failed"));
        QVERIFY(person.boxes().first().text.startsWith(QStringLiteral("Backup Creation Failed: ")));
        // The set-up's last signal comes after the error; it must not accept the dialog.
        QTest::qWait(200);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
    }

    void restore_files_appears_with_a_computer_and_offers_it()
    {
        QVERIFY(create_new_computer("alice", "alice-password", "Old PC", "linux").record);
        test::ScriptedInteraction person;
        QStringList offered;
        // The handler runs while the dialog is open and has to wait, as the list of computers is
        // filled later. If the wait runs out, `offered` stays empty and the comparison below
        // fails.
        person.handle_next_dialog([&offered](QDialog& shown) {
            auto* computers = shown.findChild<QComboBox*>("computers_combo_box");
            static_cast<void>(QTest::qWaitFor([computers] { return computers->count() > 0; }, 30000));
            for (int i = 0; i < computers->count(); ++i)
                offered << computers->itemText(i);
            static_cast<ChooseComputerDialog&>(shown).accept();
            return shown.result();
        });
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        auto* link = dialog.findChild<QLabel*>("restore_files_label");
        QTRY_VERIFY_WITH_TIMEOUT(link->isVisibleTo(&dialog), 30000);
        // The emission returns after both dialogs have ended, so `offered` and the list of dialogs
        // are complete on the next line.
        emit link->linkActivated(QStringLiteral("#"));
        QCOMPARE(offered, QStringList{QStringLiteral("Old PC")});
        QCOMPARE(person.dialogs(),
                 (QStringList{QStringLiteral("ChooseComputerDialog"), QStringLiteral("RestoreDialog")}));
    }

    void continue_without_a_choice_keeps_the_dialog_open()
    {
        ChooseComputerDialog dialog(QStringLiteral("Pick one."));
        QCOMPARE(dialog.findChild<QLabel*>("heading_label")->text(), QStringLiteral("Pick one."));
        emit dialog.findChild<QPushButton*>("continue_button")->pressed();
        // Rejected is also the result of a dialog that has not ended; what counts is that Continue
        // did not accept it and that there is no id to act on.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.computer_id(), std::nullopt);
    }

private:
    std::unique_ptr<test::SignedInHome> home_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestWelcomeDialog)
#include "tst_welcomedialog.moc"
