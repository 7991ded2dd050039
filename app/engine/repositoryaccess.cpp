/*
 * Turns a computer's id into its fetched record and the repository built from it; the variants for
 * this computer and for workers both end in open_repository, which makes the service call and logs
 * a failed fetch.
 */
#include "engine/repositoryaccess.h"

#include "core/config.h"
#include "core/logger.h"
#include "core/worker.h"

namespace corvantis {

std::optional<OpenedRepository> open_repository(qint64 computer_id, const QString& failed)
{
    ComputerFetch fetch = get_computer(computer_id);
    if (!fetch.record) {
        get_logger().error(
            QStringLiteral("%1 Could not get the computer: response code = %2").arg(failed).arg(fetch.status));
        return std::nullopt;
    }
    // Built first, because the next line moves the record out of `fetch`.
    const Repository repository = repository_of(*fetch.record);
    return OpenedRepository{std::move(*fetch.record), repository};
}

std::optional<OpenedRepository> open_this_computer_repository(const QString& failed)
{
    const std::optional<qint64> computer_id = config().computer_id();
    if (!computer_id) {
        get_logger().error(failed + QStringLiteral(" This computer has no id at the service."));
        return std::nullopt;
    }
    return open_repository(*computer_id, failed);
}

std::optional<OpenedRepository> open_repository_for(const Worker& worker, qint64 computer_id, const QString& failed,
                                                    const std::function<void()>& report_failure)
{
    std::optional<OpenedRepository> opened = open_repository(computer_id, failed);
    // Tested before the result, so a stopped worker reports no failure even when the fetch failed.
    if (worker.stopping())
        return std::nullopt;
    if (!opened)
        report_failure();
    return opened;
}

}  // namespace corvantis
