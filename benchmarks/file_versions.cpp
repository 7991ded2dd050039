// How long "Show versions…" takes: a backup of many small files, backed up again and again with
// one file changed now and then, then the engine's find for that file over one backup of each
// tree, in runs side by side as the versions thread starts them, and the versions told from the
// answers. Beside it every backup split the same way, what it costs when no two backups are alike
// (the folders above the backed-up ones change often), and every backup in one run, as before.
//
//   file_versions [FILES] [BACKUPS]   (default 300000 files, 50 backups)

#include "engine/restorefilter.h"
#include "enginerepository.h"
#include "restore/fileversions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <utility>

using namespace corvantis;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300000;
    const int backups = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50;
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << QStringLiteral("Projekt %1/Ordner %2/notiz %3.txt").arg(i / 10000).arg(i / 100 % 100).arg(i);
    const QString watched = QStringLiteral("Projekt 0/Ordner 0/Tagebuch [2026].txt");
    paths << watched;
    std::printf("files in each backup: %d\n", files + 1);
    std::fflush(stdout);
    EngineRepository repository(paths);
    if (!repository.ready())
        return 1;
    for (int backup = 1; backup < backups; ++backup) {
        // Changed in every fifth backup, gone in the last.
        bool backed_up = false;
        if (backup + 1 == backups)
            backed_up = repository.change_and_back_up(watched, QByteArray());
        else if (backup % 5 == 0)
            backed_up = repository.change_and_back_up(watched, "version " + QByteArray::number(backup));
        else
            backed_up = repository.run({"backup", "."});
        if (!backed_up)
            return 1;
    }
    QByteArray listed;
    repository.run({"snapshots", "--json"}, &listed);
    QList<BackupOfFile> shown;
    for (const QJsonValue& snapshot : QJsonDocument::fromJson(listed).array())
        shown.prepend({snapshot.toObject().value("id").toString(), snapshot.toObject().value("time").toString(),
                       snapshot.toObject().value("tree").toString()});
    const int processors = QThread::idealThreadCount();
    const QList<QStringList> searches = version_searches(shown, processors);
    qsizetype searched = 0;
    for (const QStringList& run : searches)
        searched += run.size();
    std::printf("backups: %lld, of %lld trees\n", static_cast<long long>(shown.size()),
                static_cast<long long>(searched));

    const QString pattern = include_pattern(u'/' + watched);
    const auto versions_searching = [&](const QList<QStringList>& runs) {
        QList<QStringList> commands;
        for (const QStringList& run : runs) {
            QStringList arguments{"find", "--json"};
            for (const QString& snapshot : run)
                arguments << "--snapshot" << snapshot;
            commands << (arguments << "--" << pattern);
        }
        QElapsedTimer timer;
        timer.start();
        QList<QByteArray> answers;
        const bool ok = repository.run_side_by_side(commands, &answers);
        const std::optional<QList<FileVersion>> versions = file_versions(shown, answers, u'/' + watched);
        return std::pair(double(timer.elapsed()) / 1000.0, ok ? versions : std::nullopt);
    };
    // As if no two backups shared a tree.
    QList<BackupOfFile> all_alone = shown;
    for (BackupOfFile& backup : all_alone)
        backup.tree = backup.snapshot_id;
    const auto [seconds, versions] = versions_searching(searches);
    const auto [alone_seconds, alone_versions] = versions_searching(version_searches(all_alone, processors));
    const auto [one_run_seconds, one_run_versions] = versions_searching({QStringList()});
    const bool same = versions && alone_versions && one_run_versions && *versions == *alone_versions
        && *versions == *one_run_versions;
    std::printf("versions of one file, one backup of each tree, %lld runs side by side: %.2f s, %lld versions%s (goal: "
                "under 5 s for 50 backups of 300,000 files)\n",
                static_cast<long long>(searches.size()), seconds,
                static_cast<long long>(versions ? versions->size() : -1), same ? "" : ", FAILED");
    std::printf("versions of one file, every backup as if none were alike, side by side as the client runs them: %.2f "
                "s (goal: under 5 s for 50 backups of 300,000 files)\n",
                alone_seconds);
    std::printf("versions of one file, every backup in one run (before): %.2f s\n", one_run_seconds);
    return same ? 0 : 1;
}
