#pragma once

#include "engine/foldermap.h"

#include <QString>

namespace corvantis {

// How many matches of a search the tree shows at most: enough to find a file by a word of its
// name, few enough that opening their folders stays quick.
constexpr qsizetype SEARCH_SHOWN_LIMIT = 200;

// The line under the search field for what a search found; empty when nothing was searched.
QString search_status_text(const QString& text, const FolderMap::Matches& matches);

}  // namespace corvantis
