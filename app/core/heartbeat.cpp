#include "core/heartbeat.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/paths.h"

#include <QFile>
#include <QLocale>

namespace corvantis {
namespace {

double now_in_seconds()
{
    return static_cast<double>(current_time().toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace

void heartbeat()
{
    QFile file(HEARTBEAT_PATH());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray text = QByteArray::number(now_in_seconds(), 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text += ".0";
    file.write(text);
}

bool is_alive()
{
    QFile file(HEARTBEAT_PATH());
    if (!file.exists())
        return false;
    bool parsed = false;
    double stored = 0;
    if (file.open(QIODevice::ReadOnly))
        stored = QString::fromUtf8(file.readAll()).trimmed().toDouble(&parsed);
    if (!parsed) {
        heartbeat();
        return true;
    }
    return now_in_seconds() - stored < 2.0 * HEARTBEAT_SECONDS;
}

}  // namespace corvantis
