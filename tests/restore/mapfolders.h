#pragma once

#include "engine/foldermap.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace corvantis::test {

// Each folder of a map with its children, sorted: a plain value to compare a map with.
using Folders = QMap<QString, QStringList>;

// Walks a map from "/" through children(). A path whose is_folder() disagrees with whether it
// has children is a failure of the walk; so is a node that children() reaches twice, and one
// without a name.
struct MapWalk {
    Folders folders;
    qsizetype nodes = 0;
    QString failure;
};
MapWalk walk(const FolderMap& map);

}  // namespace corvantis::test
