#pragma once

#include <QString>

namespace corvantis {

// The outcome of registering a start-up: a failed copy, registry write or task query ends the
// registration and says why. The text never holds a secret.
struct RegistrationResult {
    bool ok = true;
    QString error;

    static RegistrationResult failure(const QString& error) { return {false, error}; }
};

}  // namespace corvantis
