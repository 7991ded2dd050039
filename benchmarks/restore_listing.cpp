// How the restore dialog copes with the file list of a large backup: how soon the snapshot thread
// has the folder map once the engine's listing ends, what the client's memory grows by on the
// way, and how quickly the map answers the tree widget and the search field.
//
//   restore_listing [FILES]   (default 300000 files; one folder of them holds 20000)

#include "backupfixture.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/foldermap.h"
#include "restore/snapshotthread.h"
#include "samplenames.h"
#include "service/api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace corvantis;

namespace {

const QString PASSWORD = QStringLiteral("alice-password");
// With FILES at or below this count only the wide folder gets files, and the second loop of
// make_tree does not run.
constexpr int WIDE_FILES = 20000;
const QString WIDE_FOLDER = QStringLiteral("Sammlung große Dateien");

// Counts in units of 1,048,576 bytes, so the printed goals in MB are meant in these units too.
double mb(qint64 bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double ms(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

// True only if the whole content was accepted. Empty content passes as 0 == 0 and leaves an empty
// file, which back_up needs for its exclusions.
bool write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// One wide folder, and the rest in folders of 100 files, half of them seven levels down.
void make_tree(const QString& root, int files)
{
    const QString wide = root + '/' + WIDE_FOLDER;
    QDir().mkpath(wide);
    for (int i = 0; i < std::min(files, WIDE_FILES); ++i)
        write_file(wide + '/' + sample_file_name(i), QByteArray::number(i));
    QString folder;
    for (int i = WIDE_FILES; i < files; ++i) {
        // Splits the leaf number into 20 folders per "Ärger" and 10 of those per "Projekt", so no
        // two leaves share a path. File 24100 gives leaf 41: Projekt 0, Ärger 2, Ordner-1, and as
        // 41 is odd, the four deeper levels as well.
        const int leaf = (i - WIDE_FILES) / 100;
        if ((i - WIDE_FILES) % 100 == 0) {
            folder = QStringLiteral("%1/Projekt %2/Ärger %3/Ordner-%4")
                         .arg(root)
                         .arg(leaf / 200)
                         .arg(leaf / 20 % 10)
                         .arg(leaf % 20);
            if (leaf % 2 == 1)
                folder += QStringLiteral("/tief/tiefer/am tiefsten/ε");
            QDir().mkpath(folder);
        }
        write_file(folder + '/' + sample_file_name(i), QByteArray::number(i));
        if (i % 50000 == 0)
            std::printf("  %d files made\n", i);
    }
}

// Writes the selection into the inclusion and exclusion files first, since run_backup is not
// handed the folder itself. False if the record is missing, a file could not be written or the
// engine exits with anything but 0.
bool back_up(qint64 computer_id, const QString& folder)
{
    const std::optional<ComputerRecord> record = get_computer(computer_id).record;
    if (!record || !write_file(INCLUSIONS_FILE_PATH(), folder.toUtf8() + '\n')
        || !write_file(EXCLUSIONS_FILE_PATH(), QByteArray()))
        return false;
    const std::unique_ptr<EngineProcess> child = run_backup(repository_of(*record), LOGS_PATH() + "/backup.txt");
    QElapsedTimer since_print;
    since_print.start();
    while (const std::optional<QByteArray> line = child->read_line()) {
        // Every line is still read, but those within five seconds of the last print are dropped
        // unparsed, so that reporting progress costs little.
        if (since_print.elapsed() < 5000)
            continue;
        since_print.restart();
        const QJsonObject status = QJsonDocument::fromJson(*line).object();
        std::printf("  backup %.0f %% (%lld files)\n", 100.0 * status.value("percent_done").toDouble(),
                    static_cast<long long>(status.value("files_done").toInteger()));
        std::fflush(stdout);
    }
    return child->wait() == 0;
}

// The number of one line of /proc/self/status: "VmRSS:   123456 kB" gives 123456. Returns 0 if the
// file cannot be read or the field is absent.
qint64 status_kib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the whole field name count, so a longer name that merely begins with `field`
    // does not match.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Unreadable files count as empty, because a process can vanish between being listed and being
// read.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The engine's "ls" child of this process, if one runs; the local service and the repository
// server are children too.
qint64 listing_child()
{
    // Linux lists children under the thread that started them, so the main thread's list alone
    // would miss a child started by the snapshot thread.
    const QString self = QStringLiteral("/proc/%1/task").arg(QCoreApplication::applicationPid());
    for (const QString& task : QDir(self).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QByteArray& pid : read_all(self + '/' + task + "/children").split(' ')) {
            const QList<QByteArray> arguments = read_all("/proc/" + pid.trimmed() + "/cmdline").split('\0');
            // Argument 0 is the program, so the command stands at index 1. The size check also
            // drops processes that are already gone, whose command line reads as empty.
            if (arguments.size() > 1 && arguments.at(1) == "ls")
                return pid.trimmed().toLongLong();
        }
    }
    return 0;
}

// Ended means that the stat file is gone or that the state is "Z", a child that has exited but not
// yet been waited for. The end is thus seen even before the parent collects it.
bool has_ended(qint64 pid)
{
    const QByteArray stat = read_all(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name in parentheses may itself hold spaces or parentheses, so the search runs from the
    // end. In "412 (a) b) Z 1" the state is two characters after the last ")".
    const qsizetype after_name = stat.lastIndexOf(')');
    return after_name < 0 || stat.mid(after_name + 2, 1) == "Z";
}

// Watches the load from beside it: when the engine's child starts and ends (its output cannot
// outlast it), and the client's resident size at its highest.
class LoadWatch {
public:
    explicit LoadWatch(const QElapsedTimer& clock)
        : clock_(clock)
    {
        // Started in the body, when all members, stop_ among them, have their initial values.
        thread_ = std::thread([this] { watch(); });
    }
    ~LoadWatch() { stop(); }
    // Must return before the three results below are read: they are plain fields written by the
    // watching thread, and the join is what makes them visible. A second call, as from the
    // destructor, finds nothing to join.
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Times are nanoseconds on the caller's clock; -1 means that the event was not seen.
    qint64 child_started = -1;
    qint64 child_ended = -1;
    qint64 highest_rss_kib = 0;

private:
    void watch()
    {
        qint64 pid = 0;
        while (!stop_) {
            highest_rss_kib = std::max(highest_rss_kib, status_kib("VmRSS"));
            // Searches only until the first listing child is found; its pid is then kept, so a
            // later one would not replace it.
            if (pid == 0 && (pid = listing_child()) != 0)
                child_started = clock_.nsecsElapsed();
            if (pid != 0 && child_ended < 0 && has_ended(pid))
                child_ended = clock_.nsecsElapsed();
            // The pause and the /proc reads of one round set the precision of both times. A child
            // that starts and ends between two looks goes unnoticed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Held by reference, so the clock must be started before the watch and outlive it.
    const QElapsedTimer& clock_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

template <typename Work>
qint64 nanoseconds_of(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 300000;

    test::InitializedClient setup;
    if (!setup.ready()) {
        std::fprintf(stderr, "the client could not be set up: %s\n", qPrintable(setup.error()));
        return 1;
    }
    std::printf("making %d files...\n", files);
    std::fflush(stdout);
    make_tree(setup.data_folder(), files);
    std::printf("backing them up...\n");
    std::fflush(stdout);
    QElapsedTimer backup_time;
    backup_time.start();
    if (!back_up(setup.computer_id(), setup.data_folder())) {
        std::fprintf(stderr, "the backup failed\n");
        return 1;
    }
    std::printf("backed up in %.0f s\n", static_cast<double>(backup_time.elapsed()) / 1000.0);
    const QString snapshot_id = setup.snapshots().last().toObject().value("id").toString();

    // The resident size's high-water mark starts again from here (Linux: "5" to clear_refs); the
    // watch's own samples stand in where that is refused.
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    // Append keeps Qt from truncating on open. The byte may only sit in Qt's buffer after write().
    if (!clear_refs.open(QIODevice::WriteOnly | QIODevice::Append) || clear_refs.write("5") != 1)
        std::printf("(the high-water mark could not be reset; only sampled sizes count)\n");
    // Closing pushes the buffered byte to the kernel, so a refusal may show up only here; error()
    // is asked again when the peak is worked out. The baseline below is read after the reset.
    clear_refs.close();
    const qint64 rss_before = status_kib("VmRSS");
    QElapsedTimer clock;
    clock.start();
    // Declared outside the block, because the walk and the searches further down still use the
    // map.
    std::shared_ptr<const FolderMap> map;
    qint64 ready = -1;
    {
        // The watch starts before the snapshot thread, so that the start of the engine's child is
        // not missed.
        LoadWatch watch(clock);
        SnapshotThread thread(snapshot_id, setup.computer_id());
        // The direct connection runs the lambda in the emitting thread, at the moment of the
        // signal. A queued call would need this thread's event loop, but it is blocked in wait().
        // Both captured variables are read only after wait() returns.
        QObject::connect(
            &thread, &SnapshotThread::loaded, &thread,
            [&](std::shared_ptr<const FolderMap> loaded, const QString&) {
                ready = clock.nsecsElapsed();
                map = std::move(loaded);
            },
            Qt::DirectConnection);
        thread.start();
        thread.wait();
        watch.stop();
        if (!map) {
            std::fprintf(stderr, "the snapshot did not load\n");
            return 1;
        }
        // VmHWM counts only if the reset went through; otherwise it could still hold a peak from
        // making the tree or the backup.
        const qint64 peak_kib = clear_refs.error() == QFileDevice::NoError
            ? std::max(status_kib("VmHWM"), watch.highest_rss_kib)
            : watch.highest_rss_kib;
        // From KiB to bytes: a rise from 90,000 to 150,000 KiB is 61,440,000 bytes, printed as
        // 58.6 MB.
        const qint64 increase = (peak_kib - rss_before) * 1024;
        std::printf("\nnodes in the map:                   %lld\n", static_cast<long long>(map->node_count()));
        std::printf("map memory_bytes():                 %.1f MB\n", mb(map->memory_bytes()));
        std::printf("thread start -> map ready:          %.0f ms (includes fetching the computer record)\n", ms(ready));
        std::printf("engine child start -> map ready:    %.0f ms\n", ms(ready - watch.child_started));
        std::printf("engine child end -> map ready:      %.1f ms  (goal: below 300 ms)\n",
                    ms(ready - watch.child_ended));
        std::printf("peak resident increase during load: %.1f MB = %.2f x the map  (goals: below 2 x, below 120 MB)\n",
                    mb(increase), static_cast<double>(increase) / static_cast<double>(map->memory_bytes()));
    }

    qint64 name_bytes = 0;
    QStringList pending{QStringLiteral("/")};
    // Walks the whole map with a stack instead of recursion. Files are pushed too and asked for
    // their children like folders.
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        const QStringList children = map->children(path);
        // Counts only the part after the last slash, at two bytes per UTF-16 unit: "/a/bc" adds 2
        // * (5 - 2 - 1) = 4 bytes.
        for (const QString& child : children)
            name_bytes += 2 * (child.size() - child.lastIndexOf('/') - 1);
        pending += children;
    }
    std::printf("own names of the nodes (UTF-16):    %.1f MB; map / names = %.2f\n", mb(name_bytes),
                static_cast<double>(map->memory_bytes()) / static_cast<double>(name_bytes));

    const QString wide = setup.data_folder() + '/' + WIDE_FOLDER;
    qsizetype wide_count = 0;
    std::vector<qint64> times;
    for (int run = 0; run < 5; ++run)
        times.push_back(nanoseconds_of([&] { wide_count = map->children(wide).size(); }));
    std::printf("children() of the wide folder:      %lld paths in %.2f ms (best of 5; first %.2f ms)\n",
                static_cast<long long>(wide_count), ms(*std::min_element(times.begin(), times.end())),
                ms(times.front()));
    // Includes one more children() call, which supplies the paths.
    const qint64 is_folder_time = nanoseconds_of([&] {
        for (const QString& child : map->children(wide))
            map->is_folder(child);
    });
    std::printf("is_folder() of each of them:        %.2f ms\n", ms(is_folder_time));

    // "ÄRGER" is in capitals while the folders are named "Ärger", so it exercises matching across
    // case beyond ASCII.
    for (const QString& text : {QStringLiteral("ÄRGER"), QStringLiteral("txt"), QStringLiteral("café 12345"),
                                QStringLiteral("nothing like this")}) {
        FolderMap::Matches matches;
        const qint64 time = nanoseconds_of([&] { matches = map->search(text, 1000); });
        // The width pads the column by characters, not UTF-8 bytes: "txt" is followed by 17
        // spaces, "ÄRGER" by 15.
        std::printf("search(\"%s\", 1000):%*s%.1f ms, %lld matches  (goal: below 100 ms)\n", qPrintable(text),
                    std::max(0, 20 - static_cast<int>(text.size())), "", ms(time),
                    static_cast<long long>(matches.total));
    }

    // The builder alone, on lines already read, for its rate without the engine.
    const std::optional<ComputerRecord> record = get_computer(setup.computer_id()).record;
    std::vector<QByteArray> lines;
    // Covers starting the engine and storing its lines, so the builder's timing below contains
    // neither.
    const qint64 engine_time = nanoseconds_of([&] {
        const std::unique_ptr<EngineProcess> child = start_listing_files(repository_of(*record), snapshot_id);
        while (const std::optional<QByteArray> line = child->read_line())
            lines.push_back(*line);
        child->wait();
    });
    std::printf("engine listing alone, read to its end: %.0f ms, %zu lines\n", ms(engine_time), lines.size());
    FolderMapBuilder builder;
    qsizetype built = 0;
    const qint64 build_time = nanoseconds_of([&] {
        // Begins at 1 because restic's JSON listing opens with the snapshot itself, before the
        // nodes.
        for (std::size_t i = 1; i < lines.size(); ++i)
            builder.add_line(std::string_view(lines[i].constData(), std::size_t(lines[i].size())));
        // finish() is timed too, as the map is not usable without it.
        built = builder.finish().node_count();
    });
    // Nodes per microsecond equal millions per second: 330,000 nodes in 220 ms are 330,000 /
    // 220,000 = 1.50.
    std::printf("builder alone:                      %.0f ms for %lld nodes = %.2f M nodes/s\n", ms(build_time),
                static_cast<long long>(built), static_cast<double>(built) / (static_cast<double>(build_time) / 1e3));
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
