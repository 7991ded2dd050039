#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvantis {

// What one line of the engine's restore output says about progress: the percentage with two
// decimals ("50.00") for a status line, "100.00" for the summary, nothing for any other line.
std::optional<QString> restore_progress_text(const QByteArray& line);

// Whether the line is a JSON object at all; other lines are the engine's plain text.
bool is_json_line(const QByteArray& line);

}  // namespace corvantis
