#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvantis {

// What one JSON line of the engine's restore output says about progress: the percentage with two
// decimals ("50.00") for a status line, "100.00" for the summary, nothing for any other line.
std::optional<QString> restore_progress_text(const QJsonObject& record);

}  // namespace corvantis
