#include "mapfolders.h"

#include <QSet>

namespace corvantis::test {

MapWalk walk(const FolderMap& map)
{
    MapWalk result;
    QSet<QString> seen{QStringLiteral("/")};
    QStringList pending{QStringLiteral("/")};
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        QStringList children = map.children(path);
        const bool folder = path == QLatin1String("/") || !children.isEmpty();
        if (map.is_folder(path) != folder && result.failure.isEmpty())
            result.failure = path + QStringLiteral(": is_folder disagrees with its children");
        if (!folder)
            continue;
        for (const QString& child : std::as_const(children)) {
            if (child.endsWith(u'/')) {
                if (result.failure.isEmpty())
                    result.failure = path + QStringLiteral(": a child without a name");
                continue;
            }
            if (seen.contains(child)) {
                if (result.failure.isEmpty())
                    result.failure = child + QStringLiteral(": reached twice");
                continue;
            }
            seen.insert(child);
            pending.append(child);
        }
        result.nodes += children.size();
        children.sort();
        result.folders.insert(path, children);
    }
    return result;
}

}  // namespace corvantis::test
