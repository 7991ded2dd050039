/*
 * Measures how long the progress text has stood still, in time awake, so observe() must be called
 * regularly while a backup runs.
 */
#include "backup/stuckwatch.h"

#include "core/clock.h"
#include "core/constants.h"

namespace corvantis {

void StuckWatch::observe(const QString& selected_files)
{
    if (selected_files == last_text_)
        return;
    last_text_ = selected_files;
    changed_at_ = awake_time();
}

void StuckWatch::reset()
{
    last_text_.reset();
    changed_at_.reset();
}

bool StuckWatch::stuck() const
{
    // Without an observation since reset() nothing is stuck.
    return changed_at_ && awake_time() - *changed_at_ > std::chrono::hours(BACKUP_STUCK_HOURS);
}

}  // namespace corvantis
