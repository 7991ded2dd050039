#include "account/computersthread.h"

#include "service/api.h"

namespace corvantis {

void ComputersThread::run()
{
    const std::optional<QList<QJsonObject>> records = get_computers();
    emit listed(records.value_or(QList<QJsonObject>()), records.has_value());
}

}  // namespace corvantis
