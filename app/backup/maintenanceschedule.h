#pragma once

#include <QDate>
#include <QString>

namespace corvantis {

// Whether interval_days have passed since the last maintenance request. Throws CycleError when
// either stored value cannot be read.
bool maintenance_due(const QString& interval_days, const QString& last_request_date, const QDate& today);

}  // namespace corvantis
