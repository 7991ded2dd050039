#pragma once

#include <QString>

namespace corvantis::durability {

// Checks what a killed writer left in the home folder under `home` (the writer's HOME):
// config.ini parses, holds every key of CONFIG_DEFAULTS and values from one whole save, the core
// starts on a copy of it in a fresh home folder and keeps those values, and each status file is
// missing or holds one whole text. Prints one line per fault and one "stray NAME" line per file
// that the program does not make (a temporary file a kill left behind). Returns 0 when there is
// no fault, 1 otherwise; stray files are not faults of the saved content.
int run_checker(const QString& home);

}  // namespace corvantis::durability
