// How long the preview of a restore to the original place takes: a backed-up folder of small
// files of which some were deleted, changed or changed after the backup, previewed as the restore
// window does (the engine's dry run read into the groups, the changed files' times looked up on
// disk), beside the engine's own dry run read to its end and thrown away, and the client's own CPU
// time for it. Medians of three runs each, against the local service; both fetch the computer
// record first.
//
//   restore_preview_benchmark [FILES] [CHANGED]   (default 20000 files, 1000 of them changed)

#include "backupfixture.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "restore/restorepreviewthread.h"
#include "restore/restorethread.h"
#include "smalltree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvantis;

namespace {

constexpr int RUNS = 3;
constexpr int PREVIEW_TIMEOUT_MS = 30 * 60 * 1000;

// The files of the tree in the order make_small_tree names them.
QStringList files_below(const QString& root)
{
    QStringList files;
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString& name : QDir(root + u'/' + folder).entryList(QDir::Files, QDir::Name))
            files << root + u'/' + folder + u'/' + name;
    }
    return files;
}

// Deletes two fifths of `count` files spread over the tree, changes two fifths before the backup's
// time and one fifth after it.
void change(const QStringList& files, int count)
{
    const qsizetype step = std::max<qsizetype>(1, files.size() / count);
    for (int i = 0; i < count && i * step < files.size(); ++i) {
        const QString& path = files.at(i * step);
        if (i % 5 < 2) {
            QFile::remove(path);
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("changed since the backup, and longer than before");
        file.close();
        if (i % 5 < 4) {
            const timeval hour_ago{QDateTime::currentSecsSinceEpoch() - 3600, 0};
            const timeval times[2] = {hour_ago, hour_ago};
            ::utimes(QFile::encodeName(path).constData(), times);
        }
    }
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int changed = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;

    test::InitializedClient setup;
    if (!setup.ready()) {
        std::fprintf(stderr, "the client could not be set up: %s\n", qPrintable(setup.error()));
        return 1;
    }
    const QString folder = setup.data_folder() + QStringLiteral("/tree");
    std::printf("making %d files...\n", files);
    make_small_tree(folder, files);
    const QString snapshot_id = setup.back_up();
    if (snapshot_id.isEmpty()) {
        std::fprintf(stderr, "the backup failed\n");
        return 1;
    }
    const QDateTime backup_time = QDateTime::currentDateTimeUtc().addSecs(1);
    QTest::qWait(1100);
    change(files_below(folder), changed);

    std::vector<double> previews;
    std::vector<double> engine_runs;
    std::vector<double> client_cpu;
    RestorePreview preview;
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu_before = cpu_seconds();
        RestorePreviewThread thread(setup.computer_id(), snapshot_id, backup_time, {folder}, nullptr);
        QSignalSpy previewed(&thread, &RestorePreviewThread::previewed);
        thread.start();
        if (!thread.wait(PREVIEW_TIMEOUT_MS) || previewed.isEmpty()) {
            std::fprintf(stderr, "the preview failed\n");
            return 1;
        }
        previews.push_back(double(timer.elapsed()) / 1000.0);
        client_cpu.push_back(cpu_seconds() - cpu_before);
        preview = previewed.first().first().value<RestorePreview>();

        // The computer record is fetched for both, as the preview does it.
        timer.restart();
        const std::optional<OpenedRepository> opened
            = open_repository(setup.computer_id(), QStringLiteral("Benchmark failed."));
        if (!opened) {
            std::fprintf(stderr, "the repository could not be opened\n");
            return 1;
        }
        const RestoreFilter filter({folder});
        const std::unique_ptr<EngineProcess> child
            = run_restore_in_place(opened->repository, snapshot_id, filter, InPlaceRun::Preview, restore_log_path());
        while (child->read_line()) { }
        if (child->wait() != 0) {
            std::fprintf(stderr, "the engine's dry run failed\n");
            return 1;
        }
        engine_runs.push_back(double(timer.elapsed()) / 1000.0);
    }
    const qsizetype found = preview.count(ChangeGroup::BroughtBack) + preview.count(ChangeGroup::Replaced)
        + preview.count(ChangeGroup::NewerOnDisk);
    std::printf("files in the folder:              %d, %d of them changed\n", files, changed);
    std::printf("changes the preview found:        %lld (%lld missing, %lld to replace, %lld newer on disk)\n",
                static_cast<long long>(found), static_cast<long long>(preview.count(ChangeGroup::BroughtBack)),
                static_cast<long long>(preview.count(ChangeGroup::Replaced)),
                static_cast<long long>(preview.count(ChangeGroup::NewerOnDisk)));
    std::printf("preview, start to groups:         %.2f s  (goal: the engine's own dry run, %.2f s)\n",
                median(previews), median(engine_runs));
    std::printf("client CPU of the preview:        %.3f s (the dry run's lines read, the changed files looked up)\n",
                median(client_cpu));
    return found == changed ? 0 : 1;
}
