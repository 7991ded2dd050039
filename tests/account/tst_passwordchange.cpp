/*
 * Changes the password of a test account and checks the places that hold it: the service, the
 * computers' records, the keys of their repositories and the keyring. init() signs in and stores
 * the old password; a test then registers the computers it needs and calls
 * change_account_password(), directly or through its thread. Afterwards the helpers ask the
 * service for the records and the real engine for the keys, so the outcome is not taken from the
 * returned value alone. FakeEngine replaces the engine where a run must fail or must not happen,
 * and it has to be gone before the real one is asked.
 */
#include "account/changepasswordthread.h"
#include "account/passwordchange.h"
#include "account/passwordfile.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/resticenv.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "service/api.h"
#include "signedinhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace corvantis;

namespace {

const QString USER = QStringLiteral("alice");
const QString OLD_PASSWORD = QStringLiteral("alice-password");
// The spaces and the letter outside ASCII would bring to light a password that is split into words
// or written in an encoding other than UTF-8 on its way to service and engine.
const QString NEW_PASSWORD = QStringLiteral("a new pass wörd");

PasswordChangeOutcome change_to_new_password()
{
    return change_account_password({USER, OLD_PASSWORD, NEW_PASSWORD, NEW_PASSWORD});
}

// Registers a computer of the account, with its repository made unless asked not to.
// A computer whose registration was refused has id 0.
ComputerRecord computer_with_repository(const QString& name, bool make_repository = true)
{
    const ComputerCreation created = create_new_computer(USER, OLD_PASSWORD, name, QStringLiteral("Linux-test"));
    if (!created.record) {
        qWarning() << "registration refused:" << created.message;
        return {};
    }
    if (make_repository) {
        const FinishedRun run = init_repo(repository_of(*created.record));
        // A repository that could not be made is only noted, and the record is returned all the
        // same. The test notices it later, when key_count() gives -1 instead of a number of keys.
        if (!run.succeeded())
            qWarning() << run.summary();
    }
    return *created.record;
}

// How many keys the repository has, as the real engine lists them when it opens the repository
// with `password`; -1 when that password opens it not.
int key_count(const ComputerRecord& record, const QString& password)
{
    // The repository is opened with the given password and not with the one in the record, so a
    // test can ask whether the old password still works after the record has changed.
    const FinishedRun run = list_passwords(opened_with(repository_of(record), RepositoryPassword{password}));
    if (!run.succeeded())
        return -1;
    // The engine prints a JSON array with one entry for each key. Output that is no array would
    // count as 0 here, which differs from the -1 of a password that does not open the repository.
    return static_cast<int>(QJsonDocument::fromJson(run.standard_output).array().size());
}

// The record as the service hands it out to the client now.
ComputerRecord current_record(const ComputerRecord& computer)
{
    // A listing that failed counts as an empty one. The caller then gets a default record, as it
    // does for an unknown id, and its comparison of the password fails.
    for (const ComputerRecord& record : get_computers().value_or(QList<ComputerRecord>())) {
        if (record.id == computer.id)
            return record;
    }
    return {};
}

// Hands every run to the real engine, except that each "key add" first notes how its password
// file looks (folder mode, file mode, folder, content in base64) and fails for the repository at
// the address `failing`.
QString key_add_failing_for(const QString& failing)
{
    // The spaces around $* let "key add" match as whole words, also at either end. The loop keeps
    // the argument before the current one: after "--new-password-file" comes the path, which goes
    // into `file`. base64 -w0 turns the content into one word on one line, so a password with
    // spaces cannot break up the note. The note is written before the address is compared, so a
    // refused run leaves one too. Filling %1 and %2 in a single arg() call keeps a "%2" within the
    // address from being replaced.
    return QStringLiteral(
               "case \" $* \" in *\" key add \"*)\n"
               "  prev=; for a in \"$@\"; do [ \"$prev\" = --new-password-file ] && file=$a; prev=$a; done\n"
               "  dir=$(/usr/bin/dirname \"$file\")\n"
               "  echo \"$(/usr/bin/stat -c %a \"$dir\") $(/usr/bin/stat -c %a \"$file\") $dir "
               "$(/usr/bin/base64 -w0 \"$file\")\" >> \"$here/key-adds\"\n"
               "  case \"$RESTIC_REPOSITORY\" in '%1') echo 'Fatal: the storage refused' >&2; exit 1;; esac;;\n"
               "esac\n"
               "exec '%2' \"$@\"\n")
        .arg(failing, QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"));
}

int mode_of(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask removes the bits for the type of file: a regular file's 0100600 becomes 0600, which
    // can be compared with the mode as it is usually written.
    return static_cast<int>(status.st_mode & 07777);
}

QStringList key_adds_noted(const QString& engine_folder)
{
    QFile notes(QDir(engine_folder).filePath(QStringLiteral("key-adds")));
    // The script creates the file at the first "key add", so without any there is none and the
    // list is empty.
    if (!notes.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(notes.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestPasswordChange : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::SignedInHome>(USER);
        QVERIFY2(home_->ready(), qPrintable(home_->error()));
        config().set(key::USERNAME, USER);
        // The old password is stored first, so the tests can tell a keyring that was updated from
        // one left as it was.
        QVERIFY(save_password_in_keyring(OLD_PASSWORD).ok());
    }
    void cleanup() { home_.reset(); }

    void the_texts_are_checked_before_the_service_is_asked_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("new_password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString fill = QStringLiteral("Please fill out all fields.");
        QTest::newRow("no user name") << "" << OLD_PASSWORD << "next"
                                      << "next" << fill;
        // Three spaces count as an empty field, not as a wrong password.
        QTest::newRow("current password spaces only") << USER << "   "
                                                      << "next"
                                                      << "next" << fill;
        QTest::newRow("new password empty") << USER << OLD_PASSWORD << ""
                                            << "next" << fill;
        QTest::newRow("confirmation spaces only") << USER << OLD_PASSWORD << "next"
                                                  << " " << fill;
        QTest::newRow("mismatch") << USER << OLD_PASSWORD << "next"
                                  << "nxet"
                                  << "New passwords do not match.";
        // Two rules are broken at once: the new password equals the old one, and the confirmation
        // differs from it. The row fixes which of them is told.
        QTest::newRow("mismatch before same as old") << USER << OLD_PASSWORD << OLD_PASSWORD << "next"
                                                     << "New passwords do not match.";
        QTest::newRow("same as old") << USER << OLD_PASSWORD << OLD_PASSWORD << OLD_PASSWORD
                                     << "New password is the same as the old.";
    }
    void the_texts_are_checked_before_the_service_is_asked()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, new_password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        const PasswordChangeOutcome outcome = change_account_password({username, password, new_password, confirmation});
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message, message);
        // Nothing was begun: a change can still begin.
        QCOMPARE(change_password(USER, OLD_PASSWORD, QStringLiteral("probe")), std::optional<bool>(true));
    }

    void the_service_refusing_to_begin_is_told_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("begun_before");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong current password") << "not-alice-password" << false << "Invalid credentials.";
        QTest::newRow("a change already under way")
            << OLD_PASSWORD << true << "A password change is already in progress. Please wait for it to complete.";
    }
    void the_service_refusing_to_begin_is_told()
    {
        QFETCH(QString, password);
        QFETCH(bool, begun_before);
        QFETCH(QString, message);
        // This only begins a change and leaves it uncompleted, so the service still has one under
        // way when the next is asked for.
        if (begun_before)
            QCOMPARE(change_password(USER, OLD_PASSWORD, QStringLiteral("elsewhere")), std::optional<bool>(true));
        const PasswordChangeOutcome outcome = change_account_password({USER, password, NEW_PASSWORD, NEW_PASSWORD});
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message, message);
        // The old password must still sign in, even in the row where a change was begun: beginning
        // one does not yet replace the password.
        QVERIFY(login(USER, OLD_PASSWORD));
    }

    void an_account_without_computers_needs_only_the_service()
    {
        // The engine notes every run and fails, so a success with no note left behind shows that
        // it was not called at all.
        test::FakeEngine engine(QStringLiteral("echo ran >> \"$here/runs\"; exit 1\n"));
        const PasswordChangeOutcome outcome = change_to_new_password();
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(outcome.message, QString());
        // RESTIC_PATH() leads to the fake engine as long as `engine` lives, and the script writes
        // its notes beside itself.
        QVERIFY(!QFileInfo::exists(QFileInfo(RESTIC_PATH()).dir().filePath(QStringLiteral("runs"))));
        QVERIFY(login(USER, NEW_PASSWORD));
        QVERIFY(!login(USER, OLD_PASSWORD));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(NEW_PASSWORD));
    }

    void every_repository_opens_with_the_new_password_alone_afterwards()
    {
        const ComputerRecord office = computer_with_repository(QStringLiteral("office"));
        const ComputerRecord laptop = computer_with_repository(QStringLiteral("laptop"));
        const ComputerRecord unused = computer_with_repository(QStringLiteral("never-backed-up"), false);
        // A refused registration has id 0. Stopping here keeps it from being mistaken for a fault
        // of the password change.
        QVERIFY(office.id != 0 && laptop.id != 0 && unused.id != 0);

        const PasswordChangeOutcome outcome = change_to_new_password();
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QCOMPARE(outcome.message, QString());

        for (const ComputerRecord& computer : {office, laptop}) {
            const ComputerRecord record = current_record(computer);
            QCOMPARE(record.restic_password, NEW_PASSWORD);
            // One key that opens with the new password, and none that opens with the old: the new
            // key was added and the old one taken away.
            QCOMPARE(key_count(record, NEW_PASSWORD), 1);
            QCOMPARE(key_count(record, OLD_PASSWORD), -1);
        }
        // The computer that never made its repository has none now either, and makes it later
        // with the record's password, the new one.
        QCOMPARE(home_->service().repository_objects(unused), QStringList());
        QVERIFY(login(USER, NEW_PASSWORD));
        QVERIFY(!login(USER, OLD_PASSWORD));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(NEW_PASSWORD));
    }

    void an_engine_failure_on_one_computer_changes_nothing()
    {
        const ComputerRecord first = computer_with_repository(QStringLiteral("first"));
        const ComputerRecord second = computer_with_repository(QStringLiteral("second"));
        QVERIFY(first.id != 0 && second.id != 0);
        PasswordChangeOutcome outcome;
        QStringList key_adds;
        {
            // The inner scope ends the fake engine before the keys are counted below. The notes
            // are read inside it, while RESTIC_PATH() still leads to their folder.
            test::FakeEngine engine(
                key_add_failing_for(_get_restic_env(repository_of(second)).value(QStringLiteral("RESTIC_REPOSITORY"))));
            outcome = change_to_new_password();
            key_adds = key_adds_noted(QFileInfo(RESTIC_PATH()).path());
        }
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message,
                 QStringLiteral("The backups of the computer \"second\" could not be given the new "
                                "password. Your password was not changed; your current password "
                                "still works."));

        // Not completed: the records keep the current password and it opens both repositories;
        // the key already added to the first one stays unused, the second has only its own.
        for (const ComputerRecord& computer : {first, second}) {
            const ComputerRecord record = current_record(computer);
            QCOMPARE(record.restic_password, OLD_PASSWORD);
        }
        // Two keys are the original one and the one added before the second computer failed. The
        // old password still opens the repository, so nothing was lost by stopping there.
        QCOMPARE(key_count(current_record(first), OLD_PASSWORD), 2);
        QCOMPARE(key_count(current_record(second), OLD_PASSWORD), 1);
        QCOMPARE(key_count(current_record(second), NEW_PASSWORD), -1);
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(OLD_PASSWORD));

        // Each password file was private while the engine read it, held the new password alone,
        // and was gone with its folder once the engine had returned, after success and failure.
        QCOMPARE(key_adds.size(), 2);
        for (const QString& noted : key_adds) {
            // A note reads "700 600 FOLDER BASE64". Four fields also mean that the folder's path
            // has no space in it.
            const QStringList fields = noted.split(QLatin1Char(' '));
            QCOMPARE(fields.size(), 4);
            QCOMPARE(fields.at(0), QStringLiteral("700"));
            QCOMPARE(fields.at(1), QStringLiteral("600"));
            QVERIFY(fields.at(2).startsWith(TMP_PATH()));
            QVERIFY(!QFileInfo::exists(fields.at(2)));
            QCOMPARE(QByteArray::fromBase64(fields.at(3).toLatin1()), NEW_PASSWORD.toUtf8());
        }
    }

    void no_list_of_computers_completes_nothing()
    {
        const ComputerRecord office = computer_with_repository(QStringLiteral("office"));
        // The change must meet this failure, but current_record() lists the computers again below
        // and needs a proper answer, so the fault may not last beyond the change.
        QVERIFY(home_->service().fault({"GET", QStringLiteral("/api/v1/backups/get_my"), 500, 0, QString(), 1}));
        const PasswordChangeOutcome outcome = change_to_new_password();
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message,
                 QStringLiteral("Your computers could not be listed, so their backups could not be "
                                "given the new password. Your password was not changed; your "
                                "current password still works."));
        const ComputerRecord record = current_record(office);
        QCOMPARE(record.restic_password, OLD_PASSWORD);
        // Still a single key: without the list, no repository was touched.
        QCOMPARE(key_count(record, OLD_PASSWORD), 1);
    }

    void the_thread_reports_the_outcome_once()
    {
        // The two new passwords differ on purpose, so the outcome is known without computers or a
        // repository.
        ChangePasswordThread thread(USER, OLD_PASSWORD, QStringLiteral("one"), QStringLiteral("two"));
        QSignalSpy finished(&thread, &ChangePasswordThread::change_finished);
        thread.start();
        // The spy records in the thread that emits the signal, and wait() returns once the thread
        // has ended. The signal can therefore be read here without running an event loop.
        QVERIFY(thread.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("New passwords do not match."));
    }

    void the_password_file_is_private_and_goes_with_its_object()
    {
        QString folder;
        {
            const PasswordFile file(NEW_PASSWORD);
            QVERIFY2(file.ready(), qPrintable(file.error()));
            QCOMPARE(QFileInfo(file.path()).fileName(), QStringLiteral("password.txt"));
            folder = QFileInfo(file.path()).path();
            // The folder lies directly in TMP_PATH() and belongs to this one file, which is why it
            // can be removed together with it.
            QCOMPARE(QFileInfo(folder).dir().path(), TMP_PATH());
            QCOMPARE(mode_of(folder), 0700);
            QCOMPARE(mode_of(file.path()), 0600);
            QFile content(file.path());
            QVERIFY(content.open(QIODevice::ReadOnly));
            QCOMPARE(content.readAll(), NEW_PASSWORD.toUtf8());
        }
        // The object is gone with the scope above, and its folder must be gone too, not only the
        // file in it.
        QVERIFY(!QFileInfo::exists(folder));
    }

private:
    std::unique_ptr<test::SignedInHome> home_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
