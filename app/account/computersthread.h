#pragma once

#include "core/worker.h"
#include "service/computerrecord.h"

#include <QList>

namespace corvantis {

// Fetches the account's computer records, a worker (core/worker.h), so that a window that offers
// them keeps its event loop (and the heartbeat) running meanwhile. listed reports the records, or
// ok false when no list came back.
class ComputersThread final : public Worker {
    Q_OBJECT
public:
    ComputersThread();

signals:
    void listed(const QList<corvantis::ComputerRecord>& records, bool ok);

protected:
    void work() override;
};

}  // namespace corvantis
