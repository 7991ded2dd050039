#pragma once

#include "history/passrecord.h"

#include <QList>

namespace corvantis::test {

// Every pass in the history of the current home folder, oldest first, read through a connection of
// the calling thread.
QList<PassRecord> recorded_passes();

}  // namespace corvantis::test
