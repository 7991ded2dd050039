#pragma once

#include <QDateTime>
#include <functional>

namespace corvantis {

// The program's notion of "now". Tests replace it to cross midnight or age a heartbeat
// without waiting.
QDateTime current_time();
void set_clock(std::function<QDateTime()> clock);
void reset_clock();

}  // namespace corvantis
