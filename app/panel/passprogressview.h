#pragma once

#include "backup/backupprogress.h"

#include <QString>

#include <chrono>

namespace corvantis {

// What the control panel and the tray show of a running backup, decided without a window: a bar
// and a line of text in the person's language. Pure functions of their arguments and the chosen
// language; GUI thread (the translator's language is read at the call).
struct PassProgressView {
    bool shown = false;
    // The engine is still counting what to back up: the bar moves without a share.
    bool counting = false;
    int percent = 0;
    // "41 % done, about 2 h 5 min left", that the files are being counted, or that the last data
    // goes up.
    QString text;

    bool operator==(const PassProgressView&) const = default;
};

PassProgressView pass_progress_view(const PassProgress& progress);

// A time left as a person reads it: "less than a minute", "25 min", "2 h 5 min" (rounded up to
// the minute, so that it is never shorter than the engine's own figure).
QString time_left_text(std::chrono::seconds left);

// The tray's tool tip with the running backup's line under it, when one runs.
QString tray_tip_with_progress(const QString& tip, const PassProgressView& progress);

}  // namespace corvantis
