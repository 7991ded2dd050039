// How long "Show versions…" takes: a backup of many small files, backed up again and again with
// one file changed now and then, then one run of the engine's find for that file over one backup
// of each tree, as the versions thread runs it, and the versions told from its answer. Beside it
// the same run over every backup: what it costs when no two backups are alike.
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
    const QStringList searched = backups_to_search(shown);
    std::printf("backups: %lld, of %lld trees\n", static_cast<long long>(shown.size()),
                static_cast<long long>(searched.isEmpty() ? shown.size() : searched.size()));

    const auto versions_searching = [&](const QStringList& snapshots) {
        QStringList arguments{"find", "--json"};
        for (const QString& snapshot : snapshots)
            arguments << "--snapshot" << snapshot;
        arguments << "--" << include_pattern(u'/' + watched);
        QElapsedTimer timer;
        timer.start();
        QByteArray answer;
        const bool ok = repository.run(arguments, &answer);
        const std::optional<QList<FileVersion>> versions = file_versions(shown, answer, u'/' + watched);
        return std::pair(double(timer.elapsed()) / 1000.0, ok ? versions : std::nullopt);
    };
    const auto [seconds, versions] = versions_searching(searched);
    const auto [every_seconds, every_versions] = versions_searching({});
    const bool same = versions && every_versions && *versions == *every_versions;
    std::printf("versions of one file, one backup of each tree searched: %.2f s, %lld versions%s (goal: under 5 s for "
                "50 backups of 300,000 files)\n",
                seconds, static_cast<long long>(versions ? versions->size() : -1), same ? "" : ", FAILED");
    std::printf("versions of one file, every backup searched (as when none are alike): %.2f s\n", every_seconds);
    return same ? 0 : 1;
}
