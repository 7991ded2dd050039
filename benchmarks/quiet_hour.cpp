// What an hour in which nothing changed costs: the engine's full pass over a tree of small files,
// then the scheduled pass an hour later with nothing changed, and the client idling between the
// two, every thread of the client and every engine child counted. Hours pass on replaced clocks.
//
//   quiet_hour_benchmark [FILES]      (default 100000 files of 100 bytes, in folders of 1000)

#include "backup/backupthread.h"
#include "backup/changetracker.h"
#include "core/config.h"
#include "platform/folderwatch.h"
#include "scopedoverrides.h"
#include "smalltree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

constexpr int IDLE_SECONDS = 60;
constexpr int PASS_TIMEOUT_MS = 30 * 60 * 1000;

struct Cost {
    double client = 0;
    double engine = 0;
    double wall = 0;
};

// The CPU of this process and of its ended children while `work` runs.
template <typename Work>
Cost measure(Work work)
{
    const double client_before = cpu_seconds(RUSAGE_SELF);
    const double engine_before = cpu_seconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    work();
    return {cpu_seconds(RUSAGE_SELF) - client_before, cpu_seconds(RUSAGE_CHILDREN) - engine_before,
            static_cast<double>(wall.elapsed()) / 1000.0};
}

// The time every living thread of this process has run, in nanoseconds as the scheduler counts it:
// finer than the process's CPU times, which move in clock ticks and would turn an idle minute's few
// milliseconds into noise.
double threads_run_seconds()
{
    double total = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    test::InitializedClient setup;
    if (!fill_selection(setup, files))
        return 1;
    config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic"));

    const auto offset = std::make_shared<std::atomic<qint64>>(0);
    test::ScopedClock wall_clock([offset] { return QDateTime::currentDateTime().addSecs(*offset); });
    test::ScopedAwakeClock awake_clock;

    BackupThread thread(false, 1h, BackupThread::LOOK_INTERVAL, std::make_shared<ChangeTracker>());
    // Waits in the event loop without polling, so that the idle figure is the client's own.
    int passes = 0;
    QEventLoop loop;
    QObject::connect(&thread, &BackupThread::pass_ended, &loop, [&] {
        ++passes;
        loop.quit();
    });
    const auto wait_for_pass = [&](int count) {
        QTimer patience;
        patience.setSingleShot(true);
        QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
        patience.start(PASS_TIMEOUT_MS);
        while (passes < count && patience.isActive())
            loop.exec();
        if (passes < count) {
            std::fprintf(stderr, "pass %d did not end\n", count);
            std::exit(1);
        }
    };
    const Cost full = measure([&] {
        thread.start();
        wait_for_pass(1);
    });
    const double idle_before = threads_run_seconds();
    const Cost idle = measure([&] {
        QTimer::singleShot(IDLE_SECONDS * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    const double idle_client = threads_run_seconds() - idle_before;
    const Cost quiet = measure([&] {
        *offset += 3601;
        awake_clock.advance(3601s);
        wait_for_pass(2);
    });
    const Cost changed = measure([&] {
        QFile file(setup.data_folder() + QStringLiteral("/d000/f0.txt"));
        if (file.open(QIODevice::Append))
            file.write("changed");
        file.close();
        *offset += 3601;
        awake_clock.advance(3601s);
        wait_for_pass(3);
    });
    thread.request_stop();
    thread.wait();
    // What the clean-up of a backup of an unchanged selection leaves out.
    const Cost listing = measure([&] { setup.snapshots(); });
    const bool engine_spared = setup.general_log().contains(
        QStringLiteral("Nothing changed in the selected folders since the last backup: no engine command runs."));

    FolderWatch watch;
    const Cost arming = measure([&] { watch.arm({{setup.data_folder()}, {}}); });

    // The pass itself, and the hour's idling between passes at the rate measured.
    const double idle_rate = (idle_client + idle.engine) / IDLE_SECONDS;
    const double hour = quiet.client + quiet.engine + idle_rate * (3600.0 - quiet.wall);
    const double full_cpu = full.client + full.engine;
    std::printf("files in the tree:                %d (and the fixture's 3)\n", files);
    std::printf("full pass wall time:              %.1f s\n", full.wall);
    std::printf("full pass CPU (client + engine):  %.2f s (client %.3f s)\n", full_cpu, full.client);
    std::printf("watch armed over the tree:        %.3f s CPU, %.2f s wall\n", arming.client, arming.wall);
    std::printf("quiet pass ran the engine:        %s\n", engine_spared ? "no" : "yes");
    std::printf("quiet pass CPU (client + engine): %.3f s (engine %.3f s)\n", quiet.client + quiet.engine,
                quiet.engine);
    std::printf("pass after one change CPU:        %.2f s (client %.3f s), %.1f s wall\n",
                changed.client + changed.engine, changed.client, changed.wall);
    std::printf("snapshot listing it left out:     %.2f s CPU\n", listing.client + listing.engine);
    std::printf("client idle between passes:       %.4f %% of a core\n", 100.0 * idle_rate);
    std::printf("quiet hour CPU (client + engine): %.3f s = %.2f %% of the full pass  (goal: under 1 %%)\n", hour,
                full_cpu > 0 ? 100.0 * hour / full_cpu : 0.0);
    return engine_spared ? 0 : 1;
}
