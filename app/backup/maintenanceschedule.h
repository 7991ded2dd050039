#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace corvantis {

// Whether interval_days have passed since the last maintenance request. Throws CycleError when
// the interval is nothing (it could not be read) or the stored date cannot be read.
bool maintenance_due(std::optional<int> interval_days, const QString& last_request_date, const QDate& today);

}  // namespace corvantis
