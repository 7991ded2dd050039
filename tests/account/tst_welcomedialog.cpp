#include "account/choosecomputerdialog.h"
#include "account/welcomechoices.h"
#include "account/welcomedialog.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/paths.h"
#include "core/worker.h"
#include "devservicefixture.h"
#include "keyringtestmain.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "signedinhome.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace corvantis;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestWelcomeDialog : public QObject {
    Q_OBJECT

    // Presses Start Backing Up and waits for the dialog's end.
    int start_backing_up(WelcomeDialog& dialog)
    {
        int result = -1;
        connect(&dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        emit dialog.findChild<QPushButton*>("start_backing_up_button")->pressed();
        if (dialog.isEnabled() || dialog.windowTitle() != QStringLiteral("Initializing. Please Wait (up to 5 min)..."))
            return -2;
        QTest::qWaitFor([&result] { return result != -1; }, 120000);
        return result;
    }

private slots:
    void init()
    {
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
        QTest::newRow("an id that is no computer") << std::optional<qint64>(7) << QList<qint64>{4, 9, 12};
    }
    void the_other_computers_are_offered_without_this_one()
    {
        QFETCH(std::optional<qint64>, this_computer);
        const QList<QJsonObject> records{
            {{"id", 4}, {"name", "Desk"}}, {{"id", 9}, {"name", "Laptop"}}, {{"id", 12}, {"name", "Old PC"}}};
        QList<qint64> offered;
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

    void restore_files_stays_hidden_for_an_account_without_computers()
    {
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        QCOMPARE(wait_for_workers(QDeadlineTimer(30000)), 0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!dialog.findChild<QLabel*>("restore_files_label")->isVisibleTo(&dialog));
    }

    void a_returning_user_is_welcomed_back_without_the_terms_link()
    {
        QVERIFY(QDir().mkpath(HOME_PATH()));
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
        person.handle_next_dialog([&offered](QDialog& shown) {
            auto* computers = shown.findChild<QComboBox*>("computers_combo_box");
            QTest::qWaitFor([computers] { return computers->count() > 0; }, 30000);
            for (int i = 0; i < computers->count(); ++i)
                offered << computers->itemText(i);
            static_cast<ChooseComputerDialog&>(shown).accept();
            return shown.result();
        });
        WelcomeDialog dialog(QStringLiteral("alice"), QStringLiteral("alice-password"));
        auto* link = dialog.findChild<QLabel*>("restore_files_label");
        QTRY_VERIFY_WITH_TIMEOUT(link->isVisibleTo(&dialog), 30000);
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
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.computer_id(), std::nullopt);
    }

private:
    std::unique_ptr<test::SignedInHome> home_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestWelcomeDialog)
#include "tst_welcomedialog.moc"
