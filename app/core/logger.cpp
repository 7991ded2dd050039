#include "core/logger.h"

#include "core/clock.h"
#include "core/paths.h"

#include <QDir>
#include <QMutexLocker>

namespace corvantis {

void Logger::retarget(const QString& path)
{
    QMutexLocker lock(&mutex_);
    // A file removed behind our back is opened anew rather than written into the void.
    if (file_.isOpen() && file_.fileName() == path && QFile::exists(path))
        return;
    file_.close();
    file_.setFileName(path);
    file_.open(QIODevice::Append | QIODevice::Text);
}

QString Logger::target() const
{
    QMutexLocker lock(&mutex_);
    return file_.fileName();
}

void Logger::write(const QString& level, const QString& message)
{
    const QDateTime now = current_time();
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QLatin1Char(' ') + level
        + QLatin1Char(' ') + message + QLatin1Char('\n');
    QMutexLocker lock(&mutex_);
    // A line that cannot be written is dropped: logging never fails its caller.
    if (file_.isOpen()) {
        file_.write(line.toUtf8());
        file_.flush();
    }
}

Logger& get_logger()
{
    static Logger logger;
    const QString today = current_time().date().toString(Qt::ISODate);
    logger.retarget(QDir(LOGS_PATH()).filePath(QStringLiteral("general-") + today + QStringLiteral(".txt")));
    return logger;
}

}  // namespace corvantis
