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
    // Written over in place and cut to length only when the length changes: truncating first
    // would have the file system free and allocate a block every second for as long as the
    // program runs. A reader that comes between the write and the cut sees the new time with a
    // few old digits after it, which still reads as a live heartbeat.
    QFile file(HEARTBEAT_PATH());
    if (!file.open(QIODevice::ReadWrite))
        return;
    QByteArray text = QByteArray::number(now_in_seconds(), 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text += ".0";
    file.write(text);
    if (file.size() != text.size())
        file.resize(text.size());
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
