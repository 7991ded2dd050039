#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The options of every start the system makes on the program's behalf (at logon, hourly): open
// in the tray, and leave the registrations as they are, since the start was made by one of them.
// A start while an instance runs ends itself, so the hourly start only revives a stopped program.
inline const QStringList KEEP_ALIVE_ARGUMENTS{QStringLiteral("--open-minimized"),
                                              QStringLiteral("--no-reload-scripts")};

}  // namespace corvantis
