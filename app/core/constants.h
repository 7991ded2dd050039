/*
 * Holds the program-wide constants, among them the version text that initialize_core() writes to
 * disk.
 */
#pragma once

#include <QString>

namespace corvantis {

inline const QString VERSION = QStringLiteral("1.5.1");
constexpr int HEARTBEAT_SECONDS = 1;
constexpr int BACKUP_STUCK_HOURS = 8;
constexpr int APPLICATION_RESTART_CODE = 12341234;
constexpr int SLEEP_SECONDS = 3600;

}  // namespace corvantis
