// How long the engine takes to restore a large selection of single files: the files of one folder
// ticked one by one, passed as the patterns the restore thread gives the engine, against the whole
// folder restored with no pattern (the engine's own time for writing the files) and against one
// pattern a file. Each restore is checked to bring back exactly the ticked files, byte for byte.
//
//   restore_selection [FILES]   (default 25000 files in one folder; 20000 of them are ticked)

#include "engine/foldermap.h"
#include "engine/restorefilter.h"
#include "enginerepository.h"
#include "restore/restoreselection.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace corvantis;

namespace {

constexpr int TICKED = 20000;

QString file(int i)
{
    return QStringLiteral("Fotos 2026/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

double children_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whether the target holds exactly `expected`, each file with its own path as content.
bool holds_exactly(const QString& target, const QStringList& expected)
{
    qsizetype found = 0;
    QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile restored(files.next());
        const QString relative = QDir(target).relativeFilePath(restored.fileName());
        if (!restored.open(QIODevice::ReadOnly) || restored.readAll() != relative.toUtf8())
            return false;
        ++found;
    }
    for (const QString& path : expected) {
        if (!QFileInfo::exists(target + u'/' + path))
            return false;
    }
    return found == expected.size();
}

// Restores the ticked files `runs` times with these patterns (none: the whole folder) and prints
// the median run, the engine's CPU of that run beside it.
void measure(EngineRepository& repository, const char* label, const QStringList& patterns, const QStringList& ticked,
             const char* goal, int runs)
{
    const RestoreFilter filter = RestoreFilter::from_patterns(patterns);
    std::vector<std::pair<qint64, double>> times;
    bool exact = true;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir target;
        // The files of the restore before are written out first, so that writing them does not
        // count against this one.
        ::sync();
        const double cpu_before = children_cpu_seconds();
        QElapsedTimer timer;
        timer.start();
        const bool ok = repository.restore_into(target.path(), filter.arguments());
        times.emplace_back(timer.elapsed(), children_cpu_seconds() - cpu_before);
        exact = exact && ok && holds_exactly(target.path(), ticked);
    }
    std::sort(times.begin(), times.end());
    const auto [elapsed, cpu] = times[times.size() / 2];
    const QByteArray goal_text = *goal ? QByteArray(" (goal: ") + goal + ')' : QByteArray();
    std::printf("%s: %.2f s of engine time, %.2f s of its CPU, %lld patterns, %s%s%s\n", label,
                double(elapsed) / 1000.0, cpu, static_cast<long long>(patterns.size()),
                exact ? "exactly the ticked files" : "NOT exactly the ticked files",
                runs > 1 ? qPrintable(QStringLiteral(", median of %1 runs").arg(runs)) : "", goal_text.constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? std::max(TICKED + 1, QString::fromLocal8Bit(argv[1]).toInt()) : 25000;
    QStringList all;
    for (int i = 0; i < files; ++i)
        all << file(i);
    std::printf("files in the folder: %d\n", files);
    std::fflush(stdout);
    EngineRepository repository(all);
    if (!repository.ready()) {
        std::fprintf(stderr, "the engine could not back the folder up\n");
        return 1;
    }
    FolderMapBuilder builder;
    for (const QByteArray& line : repository.listing())
        builder.add_line(std::string_view(line.constData(), std::size_t(line.size())));
    const FolderMap map = builder.finish();

    auto ticked_where = [&](const std::function<bool(int)>& ticked) {
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            if (ticked(i))
                paths << file(i);
        }
        return paths;
    };
    auto absolute = [](const QStringList& paths) {
        QStringList result;
        for (const QString& path : paths)
            result << u'/' + path;
        return result;
    };

    const QStringList first = ticked_where([](int i) { return i < TICKED; });
    const QStringList all_but_one = ticked_where([](int i) { return i != 4711; });
    const QStringList four_in_five = ticked_where([](int i) { return i % 5 != 0; }).mid(0, TICKED);
    constexpr int RUNS = 3;
    constexpr const char* GOAL = "under 3 s";
    measure(repository, "the whole folder, no pattern (the engine writing every file)", {}, all, "", RUNS);
    measure(repository, "20,000 ticked files, the first of the folder", selection_patterns(absolute(first), map), first,
            GOAL, RUNS);
    measure(repository, "20,000 ticked files, every fifth left out", selection_patterns(absolute(four_in_five), map),
            four_in_five, GOAL, RUNS);
    measure(repository, "all files of the folder but one", selection_patterns(absolute(all_but_one), map), all_but_one,
            "near the whole folder's", RUNS);
    QStringList one_each;
    for (const QString& path : absolute(first))
        one_each << include_pattern(path);
    measure(repository, "20,000 ticked files, one pattern each (before)", one_each, first, "", 1);
    return 0;
}
