#pragma once

#include <QString>

namespace corvantis {

// Whether `text` has the form of the engine's id of a snapshot (lower-case hexadecimal, short or
// whole), and so may name a file or folder of the client's without leaving its folder. Any thread.
bool is_snapshot_id(const QString& text);

}  // namespace corvantis
