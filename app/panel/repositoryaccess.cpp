/*
 * Gathers the computer's record and the stored password into one value for engine commands.
 */
#include "panel/repositoryaccess.h"

#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "service/api.h"

namespace corvantis {

std::optional<RepositoryAccess> this_computer_repository()
{
    const QString password = get_password_from_keyring().value_or(QString());
    // An id that is missing or not a number becomes 0 here, and the request is still made.
    const ComputerFetch fetch = get_computer(config().get(key::COMPUTER_ID).toLongLong());
    if (!fetch.record) {
        get_logger().error(
            QStringLiteral("This computer's record could not be had: response code = %1").arg(fetch.status));
        return std::nullopt;
    }
    return RepositoryAccess{*fetch.record, password};
}

}  // namespace corvantis
