#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The stored form of the inclusion and exclusion lists in config.ini: one value, the entries
// joined by ",". An entry that this plain form cannot carry (one holding a ",", beginning or ending
// with white space, which the file's reader trims from a value, or beginning with a double quote)
// is written in double quotes with its own double quotes doubled: the folder "Photos, 2020" is
// stored as "\"Photos, 2020\"". Reading takes an entry as quoted only where the writer would have
// quoted it, so a list an older version wrote (plain entries joined by ",") reads as it always
// did. Empty entries are left out.
//
// A line break cannot be kept at all: config.ini holds one value per line and the engine reads its
// lists one entry per line. Callers refuse such an entry before it reaches a list.
//
// Pure functions; any thread. Nothing here fails.
QString join_setting_list(const QStringList& entries);
QStringList split_setting_list(const QString& stored);

// Whether the entry can be stored and handed to the engine: false when it holds a line break.
bool setting_list_can_hold(const QString& entry);

}  // namespace corvantis
