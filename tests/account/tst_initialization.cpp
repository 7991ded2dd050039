/*
 * Sets up the client for a signed-in user, by calling initialize_client() or through
 * InitializeThread, and checks what is left in the configuration, keyring, status, history, log
 * and service. Returning users are played by log_out_and_sign_in_again(), which keeps a copy of
 * the settings and history under the user name before it empties the configuration.
 * counting_pause() takes the place of real waiting, so that retries run at once and can be
 * counted. Configuration, translations and environment belong to the whole process, so cleanup()
 * puts the language and the assets folder back after each test.
 */
#include "account/clientinitialization.h"
#include "account/defaultselection.h"
#include "account/initializethread.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"
#include "devservicefixture.h"
#include "fakeengine.h"
#include "history/historycopy.h"
#include "history/passhistory.h"
#include "keyringtestmain.h"
#include "platform/platformidentity.h"
#include "recordedpasses.h"
#include "recordingcommandrunner.h"
#include "reportrecorder.h"
#include "scopedoverrides.h"
#include "service/api.h"
#include "service/hostname.h"
#include "signedinhome.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

namespace {

// Reads the file anew on each call, so it can be polled while a thread is still writing to the
// log.
QString general_log()
{
    return read_text_file(get_logger().target());
}

}  // namespace

class TestInitialization : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::SignedInHome>();
        QVERIFY2(home_->ready(), qPrintable(home_->error()));
        // One object of this class serves all the tests, so the count would otherwise carry over.
        pauses_ = 0;
    }
    void cleanup()
    {
        // One test switches to German. The loaded translations follow the configuration only when
        // update_locale() is called, so both steps are needed.
        config().set(key::LANGUAGE, "en");
        update_locale();
        qputenv("CORVANTIS_ASSETS_DIR", CORVANTIS_TEST_ASSETS_DIR);
        home_.reset();
    }

    void a_new_user_gets_a_computer_a_repository_and_a_configuration()
    {
        // An empty message means success; any other text is the reason for the failure.
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());

        const std::optional<qint64> id = config().computer_id();
        QVERIFY(id);
        const auto record = home_->service().raw_record(*id);
        QVERIFY(record);
        QCOMPARE(record->value("name").toString(), machine_host_name());
        // The engine writes this object when it creates a repository, so its presence shows that
        // the repository exists and not just the computer's record.
        QVERIFY(home_->service().repository_objects(*record).contains("config"));
        QCOMPARE(pauses_, 0);

        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
        QCOMPARE(config().get(key::USERNAME), QStringLiteral("alice"));
        QCOMPARE(config().get(key::COMPUTER_NAME), machine_host_name());
        QCOMPARE(config().get(key::BACKUP_SCHEDULE), QStringLiteral("Automatic"));
        QCOMPARE(config().get(key::INCLUSIONS), home_->path());
        // A second document read from the file shows that the number was saved, and not only held
        // in memory.
        IniDocument on_disk;
        QVERIFY(on_disk.merge_file(CONFIG_PATH()));
        QCOMPARE(on_disk.get(key::COMPUTER_ID), std::optional<QString>(QString::number(*id)));

        QCOMPARE(get_last_backed_up(), QStringLiteral("Creating your first backup. This window can be safely closed."));
        QCOMPARE(get_selected_files(), QStringLiteral("0 files / 0 B"));
        QCOMPARE(get_current_status(), QStringLiteral("Idle"));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("alice-password")));
        QVERIFY(general_log().contains(" INFO Inside initialize_client after restic repo created\n"));
    }

    void the_default_selection_follows_the_system_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("windows") << "win32";
        QTest::newRow("macos") << "darwin";
        QTest::newRow("linux") << "linux";
    }
    void the_default_selection_follows_the_system()
    {
        QFETCH(QString, platform);
        // Must come before the default lists are asked for, as they and the set-up follow the
        // identity in force at the time of the call.
        const test::ScopedPlatformIdentity identity(platform);
        const bool windows = platform == QLatin1String("win32");
        const bool mac = platform == QLatin1String("darwin");
        const QStringList inclusions
            = windows ? DEFAULT_WIN_INCLUSIONS() : (mac ? DEFAULT_MAC_INCLUSIONS() : DEFAULT_OTHER_INCLUSIONS());
        const QStringList exclusions
            = windows ? DEFAULT_WIN_EXCLUSIONS() : (mac ? DEFAULT_MAC_EXCLUSIONS() : DEFAULT_OTHER_EXCLUSIONS());
        // Takes the commands that register the start-ups, so that none of them reaches the machine
        // running the test.
        test::RecordingCommandRunner runner;
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        QCOMPARE(config().get(key::INCLUSIONS), inclusions.join(','));
        QCOMPARE(config().get(key::EXCLUSIONS), exclusions.join(','));
        if (windows || mac)
            QVERIFY2(!runner.commands().isEmpty(), "the start-ups are registered");
    }

    void default_lists_have_their_order_and_end_with_the_home_folder()
    {
        // emplace() destroys the previous identity before it makes the next one, so the three
        // platforms follow one another and never nest.
        std::optional<test::ScopedPlatformIdentity> identity;
        identity.emplace("darwin");
        const QStringList mac = DEFAULT_MAC_EXCLUSIONS();
        // With 53 entries the last index is 52, so index 51 is the entry just before the folder
        // that closes the list.
        QCOMPARE(mac.size(), 53);
        QCOMPARE(mac.first(), QStringLiteral("/Applications"));
        QCOMPARE(mac.at(10), QStringLiteral("/home"));
        QCOMPARE(mac.at(51), QStringLiteral("*.hdd"));
        QCOMPARE(mac.last(), QDir::cleanPath(HOME_PATH()));
        QCOMPARE(DEFAULT_MAC_INCLUSIONS(), QStringList({"/"}));

        identity.emplace("win32");
        // Set before the list is built, because its last entry comes from this variable:
        // C:\Users\ann turns into C:/Users/ann/.corvantis, with forward slashes. It is removed
        // straight after, so that later calls do not see it.
        qputenv("USERPROFILE", R"(C:\Users\ann)");
        const QStringList windows = DEFAULT_WIN_EXCLUSIONS();
        qunsetenv("USERPROFILE");
        QCOMPARE(windows.size(), 50);
        QCOMPARE(windows.at(7), QStringLiteral("C:/Users/All Users/Microsoft Help"));
        QCOMPARE(windows.at(8), QStringLiteral("*.wab~"));
        QCOMPARE(windows.last(), QStringLiteral("C:/Users/ann/.corvantis"));
        QCOMPARE(DEFAULT_WIN_INCLUSIONS(), QStringList({"C:/"}));

        identity.emplace("linux");
        QCOMPARE(DEFAULT_OTHER_INCLUSIONS(), QStringList{home_->path()});
        const QStringList other = DEFAULT_OTHER_EXCLUSIONS();
        QCOMPARE(other.first(), home_->path() + "/.cache");
        QCOMPARE(other.last(), home_->path() + "/.corvantis");
    }

    void a_returning_user_whose_computer_exists_keeps_it()
    {
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        const QString id = config().get(key::COMPUTER_ID);
        // Differs from the default selection, so finding it again after the second set-up proves
        // that the copy was used.
        config().set(key::INCLUSIONS, "/home/alice/Documents");
        PassRecord pass;
        pass.started = pass.ended = QDateTime::currentDateTimeUtc();
        pass.outcome = PassRecord::Outcome::Failed;
        pass.reason = "the service could not be reached";
        QVERIFY(PassHistory().record(pass));
        log_out_and_sign_in_again("alice");
        // The history has to be gone at this point; otherwise finding the pass later would not
        // show that the set-up brought it back.
        QVERIFY(test::recorded_passes().isEmpty());

        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        QCOMPARE(config().get(key::COMPUTER_ID), id);
        QCOMPARE(config().get(key::INCLUSIONS), QStringLiteral("/home/alice/Documents"));
        // The copy is used up by the set-up that takes it over.
        QVERIFY(!QFile::exists(user_config_path("alice")));
        QCOMPARE(test::recorded_passes(), QList<PassRecord>{pass});
        // Still one computer: the second set-up found the old record and did not register another.
        QCOMPARE(get_computers()->size(), 1);
        QCOMPARE(get_last_backed_up(), QStringLiteral("Creating your backup. This window can be safely closed."));
    }

    void a_returning_user_gets_the_language_of_the_copy()
    {
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        // Only the setting changes here; the loaded translations stay English until a set-up
        // applies the copy.
        config().set(key::LANGUAGE, "de");
        log_out_and_sign_in_again("alice");
        QCOMPARE(translate("MainWindow", "Idle"), QStringLiteral("Idle"));

        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        QCOMPARE(translate("MainWindow", "Idle"), QStringLiteral("Im Leerlauf"));
        QCOMPARE(get_last_backed_up(),
                 translate("MainWindow", "Creating your backup. This window can be safely closed."));
        // The comparison above would also hold if both texts had stayed English; this rules that
        // out.
        QVERIFY(get_last_backed_up() != QStringLiteral("Creating your backup. This window can be safely closed."));
    }

    void a_returning_user_whose_computer_is_gone_registers_anew()
    {
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        const std::optional<qint64> old_id = config().computer_id();
        QVERIFY(old_id);
        // A mark on the old settings: a copy taken over would bring Manual back, while a new
        // registration gives Automatic.
        config().set(key::BACKUP_SCHEDULE, "Manual");
        log_out_and_sign_in_again("alice");
        // Dropped after the copy was made, so the copy names a computer that the service no longer
        // knows.
        QVERIFY(home_->service().drop_computer(*old_id));

        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        const std::optional<qint64> new_id = config().computer_id();
        QVERIFY(new_id && new_id != old_id);
        QVERIFY(home_->service().raw_record(*new_id));
        QCOMPARE(config().get(key::BACKUP_SCHEDULE), QStringLiteral("Automatic"));
        QCOMPARE(config().get(key::COMPUTER_NAME), machine_host_name());
        // The wording for a returning user stays, without "first", although the computer is newly
        // registered.
        QCOMPARE(get_last_backed_up(), QStringLiteral("Creating your backup. This window can be safely closed."));
    }

    // The counterpart of the test above: a service that does not answer says nothing about whether
    // the computer still exists, so its number is kept and the set-up succeeds without a new
    // registration.
    void a_returning_user_without_the_service_registers_nothing()
    {
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        const QString id = config().get(key::COMPUTER_ID);
        log_out_and_sign_in_again("alice");
        home_->service().stop();
        // The first set-up wrote to this log as well, so only the text added from here on is
        // searched.
        const qsizetype log_before = general_log().size();

        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        QCOMPARE(config().get(key::COMPUTER_ID), id);
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
        QVERIFY(!general_log().mid(log_before).contains("Inside initialize_client after computer created"));
    }

    void a_refused_registration_returns_the_service_answer_and_writes_nothing()
    {
        // Another password than the one passed in, so that its survival shows that a refused
        // registration leaves the keyring alone.
        QVERIFY(save_password_in_keyring("stored earlier").ok());
        QVERIFY(home_->service().fault({"POST", "/api/v1/backups/create", 500, 0, QString(), 1}));
        const QString message = initialize_client("alice", "alice-password", counting_pause());
        QVERIFY(!message.isEmpty());
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
        QCOMPARE(get_current_status(), QString());
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("stored earlier")));
    }

    void repository_creation_retries_until_the_engine_succeeds()
    {
        // Attempts are counted from 0: numbers 0 and 1 fail and number 2 succeeds, which makes two
        // pauses and two log lines. The engine stands in for as long as this object lives.
        const test::FakeEngine engine(test::FakeEngine::failing_first(2));

        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        QCOMPARE(pauses_, 2);
        const QString log = general_log();
        QVERIFY(log.contains(" INFO 0 attempt is failed, going to sleep.\n"));
        QVERIFY(log.contains(" INFO 1 attempt is failed, going to sleep.\n"));
        QVERIFY(!log.contains(" INFO 2 attempt is failed"));
        QVERIFY(log.contains(" INFO repo is created? : 0 stdout: "));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
    }

    void repository_creation_gives_up_after_fifty_attempts()
    {
        test::ReportRecorder reports;
        // Well above the limit, so the engine never succeeds and the limit alone ends the loop.
        const test::FakeEngine engine(test::FakeEngine::failing_first(1000));

        const QString message = initialize_client("alice", "alice-password", counting_pause());
        // The attempts are 0 to 49 and a pause follows the last one too, hence 50 pauses while the
        // message quotes attempt 49.
        QCOMPARE(pauses_, 50);
        QVERIFY2(message.startsWith("Repository is not created: alice/" + machine_host_name()
                                    + "; stdout: ; stderr: flaky engine: attempt 49 refused"),
                 qPrintable(message));
        const QString log = general_log();
        for (int attempt = 0; attempt < 50; ++attempt)
            QVERIFY(log.contains(QStringLiteral(" INFO %1 attempt is failed, going to sleep.\n").arg(attempt)));
        QVERIFY(!log.contains(" INFO 50 attempt"));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
        // The message handed to the caller is also the one reported.
        QVERIFY(reports.reports().contains(message));
    }

    void start_ups_that_cannot_be_registered_are_logged_and_reported()
    {
        // Start-ups are registered on this platform, and a refused registry write makes that step
        // fail.
        const test::ScopedPlatformIdentity identity("win32");
        test::RecordingCommandRunner runner;
        runner.refuse_registry_writes();
        test::ReportRecorder reports;
        // Still a success: a failed start-up registration is logged and reported but does not stop
        // the set-up.
        QCOMPARE(initialize_client("alice", "alice-password", counting_pause()), QString());
        const QString expected = "The keep-alive and updater start-ups could not be registered: Cannot write the "
                                 "registry value 'Corvantis'";
        QVERIFY2(general_log().contains(" ERROR " + expected + "\n"), qPrintable(general_log().right(1500)));
        QVERIFY(reports.reports().contains(expected));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
    }

    void a_cancelled_set_up_stops_its_retries_and_reports_nothing()
    {
        test::ReportRecorder reports;
        const test::FakeEngine engine(test::FakeEngine::failing_first(1000));
        // The thread brings its own pause instead of counting_pause(), which gives the stop
        // request a real wait to interrupt.
        InitializeThread thread("alice", "alice-password");
        QSignalSpy errors(&thread, &InitializeThread::error_signal);
        QSignalSpy ended(&thread, &InitializeThread::initialized);
        thread.start();
        // Stopping only after the first failure is logged makes sure that the retries are under
        // way; a stop before that would test something else.
        QTRY_VERIFY_WITH_TIMEOUT(general_log().contains(" INFO 0 attempt is failed, going to sleep.\n"), 30000);
        thread.request_stop();
        QVERIFY(thread.wait(30000));
        QVERIFY(general_log().contains(" INFO The set-up was stopped before it ended.\n"));
        QVERIFY(!general_log().contains(" INFO 1 attempt is failed"));
        // Delivers whatever the thread may have queued to this one, so that a count of zero means
        // not sent, not merely not yet arrived.
        QCoreApplication::processEvents();
        // A cancelled set-up sends neither signal, unlike a failed one, which sends both.
        QCOMPARE(errors.size() + ended.size(), 0);
        QVERIFY(!reports.reports().join('\n').contains("Repository is not created"));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
    }

    void the_thread_reports_failure_before_it_ends()
    {
        QVERIFY(home_->service().fault({"POST", "/api/v1/backups/create", 500, 0, QString(), 1}));
        InitializeThread thread("alice", "alice-password");
        QStringList order;
        // With this object as context the calls are queued to the test's own thread. They arrive
        // in the order they were sent, and the list needs no lock.
        connect(&thread, &InitializeThread::error_signal, this, [&order](const QString&) { order.append("error"); });
        connect(&thread, &InitializeThread::initialized, this, [&order] { order.append("initialized"); });
        thread.start();
        // The initialized signal follows a failure as well, so by itself it does not mean success;
        // the error has to arrive first.
        QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"error", "initialized"}), 30000);
        // The signal can arrive while the thread is still finishing, and a QThread must not be
        // destroyed before it has ended.
        thread.wait();
    }

private:
    // Gives a pause that returns at once; its true lets the retries go on. Waits of another length
    // than the one between creation attempts pass uncounted, so they cannot disturb the expected 2
    // or 50. It refers to this object and must not outlive it.
    RetryPause counting_pause()
    {
        return [this](std::chrono::milliseconds pause) {
            if (pause == REPOSITORY_CREATION_PAUSE)
                ++pauses_;
            return true;
        };
    }

    // The copies have to be made before reset(), which empties the configuration they are taken
    // from. initialize_config() then has to fill it again before the sign-in. A failed check
    // returns from this helper only, and the calling test goes on.
    void log_out_and_sign_in_again(const QString& username)
    {
        QVERIFY(copy_config_with_username().ok());
        keep_history_for(username);
        config().reset(IniDocument());
        QVERIFY(initialize_config());
        QVERIFY(home_->sign_in(username));
    }

    std::unique_ptr<test::SignedInHome> home_;
    // Pauses between creation attempts in the current test, counted by counting_pause().
    int pauses_ = 0;
};

CORVANTIS_KEYRING_TEST_MAIN(TestInitialization)
#include "tst_initialization.moc"
