#pragma once

#include <QStringList>

namespace corvantis {

// What a new client backs up on each system, and what it leaves out: system folders, the
// program's own home folder, and file kinds that are large and replaceable (disk images,
// virtual machines, programs, logs).
QStringList DEFAULT_MAC_INCLUSIONS();
QStringList DEFAULT_MAC_EXCLUSIONS();
QStringList DEFAULT_WIN_INCLUSIONS();
QStringList DEFAULT_WIN_EXCLUSIONS();
// Elsewhere (Linux and the like) the person's home folder, without what is rebuilt by itself
// (caches, the trash) and without the program's own home folder.
QStringList DEFAULT_OTHER_INCLUSIONS();
QStringList DEFAULT_OTHER_EXCLUSIONS();

}  // namespace corvantis
