#pragma once

#include <QString>

namespace corvantis {

// What the reporting client is started with.
struct SentryOptions {
    // The reporting address; an empty or malformed one turns reports off.
    QString dsn;
    QString release;
    // Whether reports carry the user set through set_user.
    bool send_default_pii = false;
    QString environment;
    // Accepted like the service's other clients accept it; this client sends no performance traces.
    double traces_sample_rate = 0.0;
};

}  // namespace corvantis
