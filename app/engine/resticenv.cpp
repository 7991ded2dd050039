/*
 * Fills an empty environment for the engine with what one repository and the current system
 * require, so that secrets travel there and not on the command line.
 */
#include "engine/resticenv.h"

#include "core/deployment.h"
#include "core/paths.h"
#include "platform/platformidentity.h"

namespace corvantis {

QProcessEnvironment _get_restic_env(const Repository& repository, std::optional<int> num_threads)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RESTIC_PASSWORD"), repository.password);
    environment.insert(QStringLiteral("RESTIC_CACHE_DIR"), CACHE_PATH());
    environment.insert(QStringLiteral("RESTIC_REPOSITORY"), repository.address);
    // Comes after the three fixed names: insert() replaces, so a credential of the same name would
    // win.
    for (const auto& [name, value] : repository.storage_credentials)
        environment.insert(name, value);
    if (const QString& ca_file = deployment().extra_ca_file; !ca_file.isEmpty())
        environment.insert(QStringLiteral("RESTIC_CACERT"), ca_file);
    // Go's runtime reads this as the number of threads that may run Go code at once; left unset,
    // it chooses for itself.
    if (num_threads)
        environment.insert(QStringLiteral("GOMAXPROCS"), QString::number(*num_threads));
    if (is_windows()) {
        environment.insert(QStringLiteral("SYSTEMROOT"), qEnvironmentVariable("SYSTEMROOT"));
        environment.insert(QStringLiteral("TMP"), TMP_PATH());
        environment.insert(QStringLiteral("TEMP"), TMP_PATH());
    } else if (is_mac()) {
        environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
        environment.insert(QStringLiteral("TMPDIR"), TMP_PATH());
    }
    return environment;
}

}  // namespace corvantis
