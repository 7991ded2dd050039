#pragma once

#include <QString>

namespace corvantis {

inline const QString VERSION = QStringLiteral("1.5.1");
constexpr int HEARTBEAT_SECONDS = 1;
constexpr int BACKUP_STUCK_HOURS = 8;
constexpr int APPLICATION_RESTART_CODE = 12341234;
constexpr int SLEEP_SECONDS = 3600;
#ifdef CREATE_NO_WINDOW
// The Windows headers name the flag themselves; both must mean the same.
static_assert(CREATE_NO_WINDOW == 134217728);
#else
constexpr unsigned long CREATE_NO_WINDOW = 134217728;
#endif

}  // namespace corvantis
