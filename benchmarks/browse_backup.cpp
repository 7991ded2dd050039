// How long a backup takes to browse without a restore: from the engine's mount starting until the
// backup's top folder lists in the file manager, then a folder of 100 files, and the release; and
// how long "Open" takes to put one file on disk through the engine's dump, for a small file and a
// 100 MB one. The repository holds FILES small files and the large one.
//
//   browse_backup [FILES]   (default 300000 files)

#include "core/paths.h"
#include "enginerepository.h"
#include "platform/fusemounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace corvantis;

namespace {

constexpr qsizetype LARGE_FILE_BYTES = 100 * 1024 * 1024;
constexpr int WAIT_LIMIT_MS = 300000;

// Milliseconds until `ready` holds, looking every millisecond; -1 after the limit.
template <typename Ready>
double milliseconds_until(const QElapsedTimer& since, Ready ready)
{
    while (since.elapsed() < WAIT_LIMIT_MS) {
        if (ready())
            return double(since.nsecsElapsed()) / 1e6;
        QThread::msleep(1);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (fuse_absence() != FuseAbsence::None) {
        std::printf("FUSE is not offered here: %s\n", qPrintable(describe(fuse_absence())));
        return 1;
    }
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300000;
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << QStringLiteral("Projekt %1/Ordner %2/notiz %3.txt").arg(i / 10000).arg(i / 100 % 100).arg(i);
    std::printf("files in the backup: %d and one of %lld MB\n", files, LARGE_FILE_BYTES / 1024 / 1024);
    std::fflush(stdout);
    EngineRepository repository(paths);
    QByteArray large(LARGE_FILE_BYTES, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    if (!repository.ready() || !repository.change_and_back_up(QStringLiteral("Bilder/Urlaub.bin"), large))
        return 1;
    QByteArray listed;
    repository.run({"snapshots", "--json"}, &listed);
    const QString snapshot
        = QJsonDocument::fromJson(listed).array().last().toObject().value(QStringLiteral("id")).toString();

    QTemporaryDir mount_point;
    QProcess engine;
    // As the program gives it: the FUSE helper's folder as the engine's PATH.
    QProcessEnvironment environment = repository.environment();
    environment.insert(QStringLiteral("PATH"), QFileInfo(fuse_helper()).absolutePath());
    engine.setProcessEnvironment(environment);
    const QString top = mount_point.filePath(QStringLiteral("ids/") + snapshot.left(8));
    QElapsedTimer timer;
    timer.start();
    engine.start(RESTIC_PATH(), {"mount", "--no-lock", "--", mount_point.path()});
    const double top_lists = milliseconds_until(timer, [&] { return !QDir(top).isEmpty(); });
    QElapsedTimer folder_timer;
    folder_timer.start();
    const qsizetype in_folder = QDir(top + QStringLiteral("/Projekt 1/Ordner 7")).count();
    const double folder_lists = double(folder_timer.nsecsElapsed()) / 1e6;
    std::printf("show in file manager until the top folder lists: %.0f ms (goal: under 5000 ms)\n", top_lists);
    std::printf("a folder of %lld files then lists in: %.1f ms\n", static_cast<long long>(in_folder - 2), folder_lists);
    QElapsedTimer release_timer;
    release_timer.start();
    const bool released = unmount_fuse(mount_point.path(), false) == Unmounting::Released;
    engine.waitForFinished(WAIT_LIMIT_MS);
    std::printf("release of the mount, engine ended: %.0f ms%s\n", double(release_timer.nsecsElapsed()) / 1e6,
                released ? "" : " (not released)");

    QTemporaryDir target;
    const auto open_time = [&](const QString& path, const QString& name) {
        QElapsedTimer opening;
        opening.start();
        const bool ok = repository.run({"dump", "--target", target.filePath(name), "--", snapshot, path});
        return ok ? double(opening.nsecsElapsed()) / 1e6 : -1.0;
    };
    std::printf("open a small file until it is on disk: %.0f ms (goal: under 3000 ms)\n",
                open_time(QStringLiteral("/Projekt 1/Ordner 7/notiz 10700.txt"), QStringLiteral("notiz.txt")));
    std::printf("open a 100 MB file until it is on disk: %.0f ms (goal: under 10000 ms)\n",
                open_time(QStringLiteral("/Bilder/Urlaub.bin"), QStringLiteral("Urlaub.bin")));
    return 0;
}
