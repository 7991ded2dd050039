#include "backup/backupthread.h"
#include "backup/changetracker.h"
#include "backupfixture.h"
#include "core/config.h"
#include "core/settinglist.h"
#include "core/status.h"
#include "devservicefixture.h"
#include "keyringtestmain.h"
#include "recordedpasses.h"
#include "scopedoverrides.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

constexpr int PASS_TIMEOUT_MS = 120000;
const QString UNCHANGED
    = QStringLiteral(" INFO Nothing changed in the selected folders since the last backup: no engine command runs.\n");

// Hours go by in a moment. Both clocks move together, which is the computer awake; the wall clock
// alone is a sleep.
class Hours {
public:
    Hours()
        : wall_([offset = offset_] { return QDateTime::currentDateTime().addSecs(*offset); })
    {
    }
    void pass(qint64 hours, bool awake = true)
    {
        *offset_ += hours * 3600 + 1;
        if (awake)
            awake_.advance(std::chrono::hours(hours) + 1s);
    }

private:
    std::shared_ptr<std::atomic<qint64>> offset_ = std::make_shared<std::atomic<qint64>>(0);
    test::ScopedClock wall_;
    test::ScopedAwakeClock awake_;
};

// Scheduled passes an hour apart, sharing one change tracker as the backup service's threads do.
struct Passes {
    explicit Passes(std::shared_ptr<ChangeTracker> tracker, bool force_run = false)
        : thread(force_run, 1h, 100ms, std::move(tracker))
        , ended(&thread, &BackupThread::pass_ended)
    {
        thread.start();
    }
    ~Passes()
    {
        thread.request_stop();
        thread.wait(30000);
    }
    bool wait_for(int passes)
    {
        return QTest::qWaitFor([&] { return ended.size() >= passes; }, PASS_TIMEOUT_MS);
    }
    BackupThread::Outcome last_outcome() const { return ended.last().at(0).value<BackupThread::Outcome>(); }

    BackupThread thread;
    QSignalSpy ended;
};

}  // namespace

// Hourly passes that run the engine only when something in the selection changed, with the real
// engine, the local service and the real folders of a test home; hours pass on replaced clocks.
class TestQuietPasses : public QObject {
    Q_OBJECT

    std::unique_ptr<test::InitializedClient> client_;

    QString newest_snapshot() const { return client_->snapshots().last().toObject().value("id").toString(); }
    QString data(const QString& relative) const { return QDir(client_->data_folder()).filePath(relative); }
    QString recorded_backup_time()
    {
        const auto record = client_->service().raw_record(client_->computer_id());
        return record ? record->value("last_backed_up_at").toString() : QString();
    }
    int unchanged_passes() const { return int(client_->general_log().count(UNCHANGED)); }

private slots:
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic")));
        QVERIFY(test::write_file(data("top.txt"), "top") && test::write_file(data("docs/note.txt"), "note")
                && test::write_file(data("docs/old.txt"), "old"));
    }
    void cleanup() { client_.reset(); }

    // Each kind of change brings an engine pass; the hour after it, with none, does not, and is
    // recorded as backed up all the same.
    void each_change_brings_an_engine_pass_and_an_hour_without_one_does_not()
    {
        const QList<std::pair<const char*, std::function<bool()>>> changes{
            {"a new file", [&] { return test::write_file(data("new.txt"), "new"); }},
            {"a changed file", [&] { return test::write_file(data("docs/note.txt"), "note, longer"); }},
            {"a removed file", [&] { return QFile::remove(data("docs/old.txt")); }},
            {"a renamed file", [&] { return QFile::rename(data("top.txt"), data("top2.txt")); }},
            {"a new folder and a file in it", [&] { return test::write_file(data("more/inside/deep.txt"), "d"); }},
        };
        Hours hours;
        auto tracker = std::make_shared<ChangeTracker>();
        Passes passes(tracker);
        QVERIFY(passes.wait_for(1));
        QCOMPARE(passes.last_outcome(), BackupThread::Outcome::Succeeded);
        int seen = 1;
        int quiet = 0;
        for (const auto& [name, change] : changes) {
            const QString before = newest_snapshot();
            const QString recorded = recorded_backup_time();
            save_last_backed_up(QString());
            hours.pass(1);
            QVERIFY2(passes.wait_for(++seen), name);
            QCOMPARE(passes.last_outcome(), BackupThread::Outcome::Succeeded);
            QVERIFY2(newest_snapshot() == before, name);
            QCOMPARE(unchanged_passes(), ++quiet);
            QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), name);
            QVERIFY2(recorded_backup_time() > recorded, name);
            QVERIFY2(test::recorded_passes().last().unchanged, name);

            QVERIFY2(change(), name);
            hours.pass(1);
            QVERIFY2(passes.wait_for(++seen), name);
            QVERIFY2(newest_snapshot() != before, name);
        }
    }

    // Whatever the watch says, the engine runs after a sleep, once a day, after the selection
    // changed and when the person asks; and the hour after each, quiet again, goes without.
    void each_doubt_brings_an_engine_pass()
    {
        Hours hours;
        auto tracker = std::make_shared<ChangeTracker>();
        auto passes = std::make_unique<Passes>(tracker);
        QVERIFY(passes->wait_for(1));
        int seen = 1;
        const auto engine_ran = [&](const char* doubt, const std::function<void()>& cause) {
            const QString before = newest_snapshot();
            cause();
            if (!passes->wait_for(++seen))
                return false;
            if (newest_snapshot() == before) {
                qWarning("no engine pass after %s", doubt);
                return false;
            }
            // The next quiet hour goes without the engine again.
            const int quiet = unchanged_passes();
            hours.pass(1);
            return passes->wait_for(++seen) && newest_snapshot() != before && unchanged_passes() == quiet + 1;
        };
        QVERIFY(engine_ran("a sleep", [&] { hours.pass(3, false); }));
        QVERIFY(engine_ran("a day", [&] { hours.pass(24); }));
        QTemporaryDir elsewhere;
        QVERIFY(test::write_file(elsewhere.filePath("file.txt"), "e"));
        QVERIFY(engine_ran("another selection", [&] {
            config().set(key::INCLUSIONS, join_setting_list({client_->data_folder(), elsewhere.path()}));
            hours.pass(1);
        }));
        QVERIFY(engine_ran("Backup Now", [&] {
            passes.reset();
            seen = 0;
            passes = std::make_unique<Passes>(tracker, true);
        }));
        QVERIFY2(client_->general_log().contains(" INFO The engine backs up: the person asked for it.\n"),
                 qPrintable(client_->general_log().right(2000)));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestQuietPasses)
#include "tst_quietpasses.moc"
