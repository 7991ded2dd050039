#pragma once

#include "platform/machineconditions.h"

#include <QString>

#include <optional>

namespace corvantis {

// Why a scheduled backup waits: on a metered connection while backups on metered connections are
// off, or on battery power while backups on battery are off. A backup the person starts does not
// wait. Any thread; the settings are read from the shared configuration.
enum class Deferral { UnmeteredConnection, MainsPower };

// The reason to wait under `now` and the settings, if there is one; the connection is named first.
std::optional<Deferral> backup_deferral(const MachineConditions& now);

// "Waiting for an unmetered connection", in the chosen language.
QString deferral_status_text(Deferral deferral);

}  // namespace corvantis
