// What the person waits for in the restore dialog once a large backup's folder map is there:
// opening a folder with 20,000 children, and a search over 300,000 entries shown in the tree.
// The map is built from synthetic node lines; the engine plays no part in these figures.
//
//   restore_tree_benchmark            (on any Qt platform, offscreen included)

#include "engine/foldermap.h"
#include "restore/qlazytreewidget.h"
#include "restore/restoresearch.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvantis;

namespace {

constexpr int NODES = 300000;
constexpr int WIDE_FOLDER_CHILDREN = 20000;
const QString WIDE_FOLDER = QStringLiteral("/home/ann/Wide folder");

// Deep and wide: 20,000 files in one folder, the rest spread over nested project folders.
std::shared_ptr<const FolderMap> synthetic_map()
{
    FolderMapBuilder builder;
    auto add = [&builder](const QString& path) {
        const QByteArray line = "{\"type\":\"file\",\"path\":\"" + path.toUtf8() + "\",\"struct_type\":\"node\"}";
        builder.add_line(std::string_view(line.constData(), std::size_t(line.size())));
    };
    for (int i = 0; i < WIDE_FOLDER_CHILDREN; ++i)
        add(QStringLiteral("%1/Fotografía %2 – été.jpg").arg(WIDE_FOLDER).arg(i));
    for (int i = 0; i < NODES - WIDE_FOLDER_CHILDREN; ++i)
        add(QStringLiteral("/home/ann/Projekte/p%1/Ordner %2/tief/Datei_ü_%3.txt").arg(i / 5000).arg(i / 50).arg(i));
    return std::make_shared<const FolderMap>(builder.finish());
}

double median_ms(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const std::shared_ptr<const FolderMap> map = synthetic_map();
    std::printf("folder map: %lld nodes, %.1f MB\n", static_cast<long long>(map->node_count()),
                static_cast<double>(map->memory_bytes()) / 1e6);

    std::vector<double> opening;
    std::vector<double> searching;
    std::vector<double> showing;
    for (int run = 0; run < 5; ++run) {
        QLazyTreeWidget tree;
        tree.resize(500, 300);
        tree.show();
        tree.initialize(map, QStringLiteral("Ann's Laptop"));
        tree.topLevelItem(0)->setExpanded(true);
        tree.item_at(QStringLiteral("/home"))->setExpanded(true);
        tree.item_at(QStringLiteral("/home/ann"))->setExpanded(true);
        QTreeWidgetItem* wide = tree.item_at(WIDE_FOLDER);
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        wide->setExpanded(true);
        QApplication::processEvents();
        opening.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        const FolderMap::Matches matches = map->search(u"DATEI_Ü_12", SEARCH_SHOWN_LIMIT);
        searching.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        tree.show_matches(matches.paths);
        QApplication::processEvents();
        showing.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("open a folder of %d children: %.0f ms   (goal: under 150 ms)\n", WIDE_FOLDER_CHILDREN,
                median_ms(opening));
    std::printf("search the whole map:        %.0f ms   (goal: under 100 ms)\n", median_ms(searching));
    std::printf("show %d matches in the tree: %.0f ms\n", static_cast<int>(SEARCH_SHOWN_LIMIT), median_ms(showing));
    return 0;
}
