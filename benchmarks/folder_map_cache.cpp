// What keeping a backup's folder map on disk costs and saves: the map of a backup of 1,000,000
// files (names and depths as in the listing benchmark), kept in the cache folder of a temporary
// home, then read back as the snapshot thread does when the backup is opened again.
//
//   folder_map_cache [FILES]   (default 1000000)

#include "engine/foldermap.h"
#include "engine/foldermapstore.h"
#include "samplenames.h"
#include "temphome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvantis;

namespace {

// Folders of 100 files, half of them seven levels down, below a home folder.
FolderMap backup_map(int files)
{
    FolderMapBuilder builder;
    QString folder;
    for (int i = 0; i < files; ++i) {
        const int leaf = i / 100;
        if (i % 100 == 0) {
            folder = QStringLiteral("/home/ann/Projekt %1/Ärger %2/Ordner-%3")
                         .arg(leaf / 200)
                         .arg(leaf / 20 % 10)
                         .arg(leaf % 20);
            if (leaf % 2 == 1)
                folder += QStringLiteral("/tief/tiefer/am tiefsten/ε");
        }
        const QByteArray line = "{\"path\":\"" + (folder + u'/' + sample_file_name(i)).toUtf8() + "\"}";
        builder.add_line(std::string_view(line.constData(), std::size_t(line.size())));
    }
    return builder.finish();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const test::TempHome home;
    const FolderMap map = backup_map(files);
    const QString snapshot = QStringLiteral("0123456789abcdef");

    QElapsedTimer timer;
    timer.start();
    keep_folder_map(1, snapshot, map);
    const qint64 write_ms = timer.elapsed();
    const qint64 bytes = QFileInfo(kept_folder_map_path(1, snapshot)).size();

    std::vector<qint64> reads;
    qsizetype nodes = 0;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        const std::optional<FolderMap> read = read_kept_folder_map(1, snapshot);
        reads.push_back(timer.nsecsElapsed());
        nodes = read ? read->node_count() : -1;
    }
    std::sort(reads.begin(), reads.end());
    std::printf("nodes in the map: %lld\n", static_cast<long long>(map.node_count()));
    std::printf("nodes read back: %lld\n", static_cast<long long>(nodes));
    std::printf("kept map on disk: %.1f MB = %.1f bytes a file (goal: under 30 bytes a file)\n", double(bytes) / 1e6,
                double(bytes) / files);
    std::printf("keeping the map: %lld ms\n", static_cast<long long>(write_ms));
    std::printf("reopening the backup, map read back (median of 5): %.0f ms (goal: under 200 ms)\n",
                double(reads[2]) / 1e6);
    return nodes == map.node_count() ? 0 : 1;
}
