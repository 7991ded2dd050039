#include "core/coreinit.h"

#include "core/config.h"
#include "core/constants.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"

#include <QDir>
#include <QFile>

namespace corvantis {

Result initialize_core()
{
    // The credential store's back-end is the platform's own (QtKeychain chooses it), so there is
    // nothing to pick here.
    for (const QString& folder : {HOME_PATH(), LOGS_PATH(), CACHE_PATH(), TMP_PATH(), LAUNCH_AGENTS_PATH()}) {
        if (!QDir().mkpath(folder))
            return Result::failure(QStringLiteral("Cannot create the folder ") + folder);
    }
    QFile::setPermissions(HOME_PATH(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!write_text_file(VERSION_FILE_PATH(), VERSION))
        return Result::failure(QStringLiteral("Cannot write ") + VERSION_FILE_PATH());
    const Result configuration = initialize_config();
    if (!configuration)
        return configuration;
    init_translator();
    return Result::success();
}

}  // namespace corvantis
