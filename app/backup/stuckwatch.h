#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace corvantis {

// Tells a running backup that has shown no progress for longer than BACKUP_STUCK_HOURS of time
// awake (core/clock.h): the progress it shows is the selected-files text, which changes as the
// engine counts files and bytes. Hours asleep count for nothing, since the engine carries on by
// itself after a wake. One thread.
class StuckWatch {
public:
    // The selected-files text as it reads now; a text unlike the last one starts the clock over.
    void observe(const QString& selected_files);
    // Starts the clock over: the next observation counts from its own moment.
    void reset();
    bool stuck() const;

private:
    std::optional<QString> last_text_;
    std::optional<std::chrono::milliseconds> changed_at_;
};

}  // namespace corvantis
