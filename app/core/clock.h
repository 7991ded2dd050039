#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

namespace corvantis {

// The program's two clocks. Any thread.
//
// current_time() is the wall clock: what the person reads, and what a schedule counts in, since it
// goes on while the computer sleeps. awake_time() counts only the time the computer was awake, from
// an arbitrary start; it never jumps, neither when the wall clock is set nor across a sleep, so
// whatever asks "has this been quiet for long?" counts in it. Tests replace either one to cross
// midnight, age a heartbeat or sleep for hours without waiting.
QDateTime current_time();
// The same wall clock as milliseconds since the epoch, without the time zone's work that a
// QDateTime of local time costs: for what reads the clock every second.
qint64 current_msecs_since_epoch();
void set_clock(std::function<QDateTime()> clock);
void reset_clock();

std::chrono::milliseconds awake_time();
void set_awake_clock(std::function<std::chrono::milliseconds()> clock);
void reset_awake_clock();

}  // namespace corvantis
