#include "engine/repositoryaccess.h"

#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"

namespace corvantis {

RepositoryAccess repository_access(qint64 computer_id, const std::optional<QString>& password, const QString& failed)
{
    RepositoryAccess access{get_computer(computer_id), QString()};
    if (!access.ready()) {
        get_logger().error(
            QStringLiteral("%1 Could not get the computer: response code = %2").arg(failed).arg(access.fetch.status));
        return access;
    }
    access.password = password ? *password : get_password_from_keyring().value_or(QString());
    return access;
}

RepositoryAccess this_computer_repository(const QString& failed)
{
    const std::optional<qint64> computer_id = config().computer_id();
    if (!computer_id) {
        get_logger().error(failed + QStringLiteral(" This computer has no id at the service."));
        return {ComputerFetch{}, QString()};
    }
    return repository_access(*computer_id, std::nullopt, failed);
}

}  // namespace corvantis
