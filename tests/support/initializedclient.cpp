/*
 * Writes a minimal configuration for a client and reads the current day's log back.
 */
#include "initializedclient.h"

#include "core/paths.h"
#include "core/status.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace corvantis::test {

bool write_initialized_configuration()
{
    QFile file(CONFIG_PATH());
    // The folder must exist before the file can be opened, and the chain stops at the first
    // failure. A failed write returns -1, hence the comparison with 0.
    return QDir().mkpath(HOME_PATH()) && file.open(QIODevice::WriteOnly)
        && file.write("[meta]\ninitialized = yes\nusername = alice\ncomputer_id = 1\nauth_token =\n\n"
                      "[general]\nbackup_schedule = Manual\nlanguage = en\n\n")
        > 0;
}

QString todays_log()
{
    return read_text_file(QDir(LOGS_PATH())
                              .filePath(QStringLiteral("general-") + QDate::currentDate().toString(Qt::ISODate)
                                        + QStringLiteral(".txt")));
}

}  // namespace corvantis::test
