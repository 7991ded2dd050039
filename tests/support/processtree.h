#pragma once

#include <QByteArray>
#include <QMap>

namespace corvantis::test {

// The running processes below this one (children, grandchildren, …; not those that have ended
// and only wait for their parent), each with its command line, its arguments joined by blanks.
// Read from /proc at the moment of the call; any thread. A process that ends meanwhile is left out.
QMap<qint64, QByteArray> descendant_processes();

}  // namespace corvantis::test
