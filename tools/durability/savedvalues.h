#pragma once

#include <QString>

#include <optional>

namespace corvantis::durability {

// The values the writer saves, each carrying its round at both ends and a padding of varying
// length between, so that a text cut short or spliced from two saves cannot pass for a whole one.
QString round_text(const QString& what, quint64 round, int padding);

// The round a text made by round_text names, or nothing when the text is not a whole one for `what`.
std::optional<quint64> round_of(const QString& what, const QString& text);

}  // namespace corvantis::durability
