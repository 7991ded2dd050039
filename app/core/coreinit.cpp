#include "core/coreinit.h"

#include "core/atomicfile.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace corvantis {

Result initialize_core()
{
    // The credential store's back-end is the platform's own (QtKeychain chooses it), so there is
    // nothing to pick here.
    QStringList folders = {HOME_PATH(), LOGS_PATH(), CACHE_PATH(), TMP_PATH()};
    // Only launchd reads this folder; elsewhere it would only turn up in the person's home, their
    // backup and their restore tree.
    if (is_mac())
        folders.append(LAUNCH_AGENTS_PATH());
    for (const QString& folder : std::as_const(folders)) {
        if (!QDir().mkpath(folder))
            return Result::failure(QStringLiteral("Cannot create the folder ") + folder);
    }
    QFile::setPermissions(HOME_PATH(), PRIVATE_FOLDER);
    if (!write_text_file(VERSION_FILE_PATH(), VERSION))
        return Result::failure(QStringLiteral("Cannot write ") + VERSION_FILE_PATH());
    const Result configuration = initialize_config();
    if (!configuration)
        return configuration;
    init_translator();
    return Result::success();
}

}  // namespace corvantis
