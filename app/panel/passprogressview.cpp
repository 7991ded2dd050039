/*
 * Turns a running backup's figures into the bar, the percentage and the translated line that the
 * window and the tray show. Which optional figure is present decides the stage, and the tray's tip
 * reuses the finished line.
 */
#include "panel/passprogressview.h"

#include "core/translator.h"

#include <cmath>

namespace corvantis {

QString time_left_text(std::chrono::seconds left)
{
    // Adding 59 before the whole-number division rounds up: 60 s gives 1, 61 s gives 2, and 0 s
    // gives 0.
    const qint64 minutes = (left.count() + 59) / 60;
    if (minutes < 1)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("less than a minute"));
    if (minutes < 60)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("%{minutes} min"),
                         {{QStringLiteral("minutes"), chosen_locale().toString(minutes)}});
    // 7500 s is 125 minutes, shown as 2 h 5 min.
    return translate(QStringLiteral("MainWindow"), QStringLiteral("%{hours} h %{minutes} min"),
                     {{QStringLiteral("hours"), chosen_locale().toString(minutes / 60)},
                      {QStringLiteral("minutes"), chosen_locale().toString(minutes % 60)}});
}

PassProgressView pass_progress_view(const PassProgress& progress)
{
    if (!progress.running)
        return {};
    // This test must come before the percentage, which dereferences share_done; likewise time_left
    // is tested before it is used.
    if (!progress.share_done)
        return {true, true, 0, translate(QStringLiteral("MainWindow"), QStringLiteral("Counting what to back up…"))};
    // Never 100 % while the engine still works: the last bytes and the snapshot are still to come.
    const int percent = std::min(99, static_cast<int>(std::floor(*progress.share_done * 100)));
    if (!progress.time_left)
        return {true, false, percent,
                translate(QStringLiteral("MainWindow"), QStringLiteral("Sending the last of the backup…"))};
    return {true, false, percent,
            translate(QStringLiteral("MainWindow"), QStringLiteral("%{percent} % done, about %{time} left"),
                      {{QStringLiteral("percent"), chosen_locale().toString(percent)},
                       {QStringLiteral("time"), time_left_text(*progress.time_left)}})};
}

QString tray_tip_with_progress(const QString& tip, const PassProgressView& progress)
{
    // With no backup shown, the tip stays as it was, without an empty second line.
    if (!progress.shown)
        return tip;
    return tip + QLatin1Char('\n') + progress.text;
}

}  // namespace corvantis
