#include "core/heartbeat.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <optional>

namespace corvantis {
namespace {

// An age from here on means that nobody writes the heartbeat any more.
constexpr double LIVE_AGE_SECONDS = 2.0 * HEARTBEAT_SECONDS;
constexpr int WATCH_STEP_MS = 100;

double now_in_seconds()
{
    return static_cast<double>(current_msecs_since_epoch()) / 1000.0;
}

void write_heartbeat(double seconds)
{
    // Written over in place and cut to length only when the length changes: truncating first
    // would have the file system free and allocate a block every second for as long as the
    // program runs. A reader that comes between the write and the cut sees the new time with a
    // few old digits after it, which still reads as a live heartbeat.
    QFile file(HEARTBEAT_PATH());
    if (!file.open(QIODevice::ReadWrite))
        return;
    QByteArray text = QByteArray::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text += ".0";
    file.write(text);
    if (file.size() != text.size())
        file.resize(text.size());
}

// The file's content, or nothing when there is no file. A file that exists but cannot be opened
// reads as empty, which no guard takes for a time.
std::optional<QByteArray> read_heartbeat()
{
    QFile file(HEARTBEAT_PATH());
    if (!file.exists())
        return std::nullopt;
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Seconds since the heartbeat's time, negative for a time ahead of the clock; nothing for a text
// that is no time.
std::optional<double> age_of(const QByteArray& content)
{
    bool parsed = false;
    const double stored = QString::fromUtf8(content).trimmed().toDouble(&parsed);
    if (!parsed)
        return std::nullopt;
    return now_in_seconds() - stored;
}

// Whether someone rewrites the heartbeat while we look, and what they wrote says that they live:
// a live instance rewrites it every second, so two periods without a change mean nobody does.
bool rewritten_while_watched(const QByteArray& seen)
{
    const QDeadlineTimer deadline(static_cast<qint64>(LIVE_AGE_SECONDS * 1000));
    while (!deadline.hasExpired()) {
        QThread::msleep(WATCH_STEP_MS);
        const std::optional<QByteArray> content = read_heartbeat();
        if (!content)
            return false;
        if (*content != seen) {
            const std::optional<double> age = age_of(*content);
            return !age || *age < LIVE_AGE_SECONDS;
        }
    }
    return false;
}

}  // namespace

void heartbeat()
{
    write_heartbeat(now_in_seconds());
}

void heartbeat_ended()
{
    // The epoch itself: far enough in the past for any clock a computer is set to.
    write_heartbeat(0.0);
}

bool is_alive()
{
    const std::optional<QByteArray> content = read_heartbeat();
    if (!content)
        return false;
    const std::optional<double> age = age_of(*content);
    if (!age) {
        heartbeat();
        return true;
    }
    if (*age >= 0)
        return *age < LIVE_AGE_SECONDS;
    return rewritten_while_watched(*content);
}

}  // namespace corvantis
