#pragma once

#include "history/passrecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace corvantis {

// What the history keeps of a pass, from what the backup thread knows at its end. Pure; any thread.

// A pass whose engine backup finished: its figures from the engine's summary line.
PassRecord backed_up_pass(const QDateTime& started, const QDateTime& ended, const QJsonObject& summary);
// A pass that ran no engine because nothing had changed: the last backup's totals stand.
PassRecord unchanged_pass(const QDateTime& started, const QDateTime& ended, qint64 files, qint64 bytes);
// A pass that backed nothing up: stopped, held back or failed, and why in the program's fixed words.
PassRecord pass_without_backup(const QDateTime& started, const QDateTime& ended, PassRecord::Outcome outcome,
                               const QString& reason);

}  // namespace corvantis
