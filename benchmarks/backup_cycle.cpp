// How much the client itself costs while the engine backs up a large tree: the client's CPU
// time as a fraction of the engine's, and how often the status files are rewritten.
//
//   backup_cycle [FILES]      (default 100000 files of 100 bytes, in folders of 1000)

#include "backup/backupthread.h"
#include "core/paths.h"
#include "smalltree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace corvantis;

namespace {

// Watches the home folder for the two status texts that progress rewrites being replaced (each
// write is a rename into place) and keeps the moments of each, in milliseconds since the watch began.
class StatusWriteWatch {
public:
    explicit StatusWriteWatch(const QString& folder)
        : descriptor_(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(descriptor_, QFile::encodeName(folder).constData(), IN_MOVED_TO);
        clock_.start();
        reader_ = std::thread([this] { read_events(); });
    }
    ~StatusWriteWatch()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        close(descriptor_);
    }
    struct Moments {
        std::vector<qint64> selected_files;
        std::vector<qint64> current_status;
    };
    Moments moments()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        return moments_;
    }

private:
    void read_events()
    {
        alignas(inotify_event) char buffer[8192];
        while (!stop_) {
            const ssize_t length = read(descriptor_, buffer, sizeof buffer);
            if (length <= 0) {
                usleep(2000);
                continue;
            }
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QByteArray name(event->len ? event->name : "");
                if (name == "selectedfiles.txt")
                    moments_.selected_files.push_back(clock_.elapsed());
                else if (name == "currentstatus.txt")
                    moments_.current_status.push_back(clock_.elapsed());
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    int descriptor_;
    QElapsedTimer clock_;
    std::atomic<bool> stop_{false};
    Moments moments_;
    std::thread reader_;
};

int most_in_one_second(const std::vector<qint64>& moments)
{
    int most = 0;
    size_t first = 0;
    for (size_t last = 0; last < moments.size(); ++last) {
        while (moments[last] - moments[first] >= 1000)
            ++first;
        most = std::max(most, static_cast<int>(last - first + 1));
    }
    return most;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    test::InitializedClient setup;
    if (!fill_selection(setup, files))
        return 1;

    const double client_before = cpu_seconds(RUSAGE_SELF);
    const double engine_before = cpu_seconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    StatusWriteWatch watch(HOME_PATH());

    BackupThread thread(true);
    QEventLoop loop;
    QObject::connect(&thread, &BackupThread::backup_complete, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    const qint64 seconds_ms = wall.elapsed();
    const double client = cpu_seconds(RUSAGE_SELF) - client_before;
    const double engine = cpu_seconds(RUSAGE_CHILDREN) - engine_before;
    const StatusWriteWatch::Moments writes = watch.moments();
    thread.request_stop();
    thread.wait();

    const double minutes = static_cast<double>(seconds_ms) / 60000.0;
    std::printf("files backed up:            %d (and the fixture's 3)\n", files);
    std::printf("cycle wall time:            %.1f s\n", static_cast<double>(seconds_ms) / 1000.0);
    std::printf("engine CPU (all children):  %.2f s\n", engine);
    std::printf("client CPU (whole process): %.3f s\n", client);
    std::printf("client / engine CPU:        %.2f %%  (goal: below 2 %%)\n",
                engine > 0 ? 100.0 * client / engine : 0.0);
    const auto report = [minutes](const char* label, const std::vector<qint64>& moments) {
        std::printf("%s %zu in %.2f min = %.1f per minute, at most %d in one second"
                    "  (goal: one progress write a second at most, stage texts besides)\n",
                    label, moments.size(), minutes, minutes > 0 ? static_cast<double>(moments.size()) / minutes : 0.0,
                    most_in_one_second(moments));
    };
    // Besides progress, the current status also receives the stage texts (preparing, cleaning, idle).
    report("selected-files writes:     ", writes.selected_files);
    report("current-status writes:     ", writes.current_status);
    return 0;
}
