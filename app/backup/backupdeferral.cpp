/*
 * Decides from the machine's conditions and the settings whether a backup should wait, and turns
 * the reason into a translated status text.
 */
#include "backup/backupdeferral.h"

#include "core/config.h"
#include "core/translator.h"

namespace corvantis {

std::optional<Deferral> backup_deferral(const MachineConditions& now)
{
    if (now.metered && !config().backup_on_metered())
        return Deferral::UnmeteredConnection;
    if (now.on_battery && !config().backup_on_battery())
        return Deferral::MainsPower;
    return std::nullopt;
}

QString deferral_status_text(Deferral deferral)
{
    if (deferral == Deferral::UnmeteredConnection)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Waiting for an unmetered connection"));
    // Deferral has two values, so what is not the connection is mains power.
    return translate(QStringLiteral("MainWindow"), QStringLiteral("Waiting for mains power"));
}

}  // namespace corvantis
