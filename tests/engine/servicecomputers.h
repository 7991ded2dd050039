#pragma once

#include "devservicefixture.h"

#include <QString>

#include <optional>

namespace corvantis::test {

// Computers registered with the local service for one account, so that every record is the one
// the service hands out and its repository lies on the service's real storage.
class ServiceComputers {
public:
    ServiceComputers();
    ServiceComputers(const ServiceComputers&) = delete;
    ServiceComputers& operator=(const ServiceComputers&) = delete;

    // Empty when the service runs and the account signed in; otherwise why not.
    QString error() const { return error_; }
    // Registers a computer of that name; nothing when the service refuses.
    std::optional<ComputerRecord> register_computer(const QString& name);
    // The names of the objects of the record's repository, on whichever storage the service keeps it.
    QStringList repository_objects(const ComputerRecord& computer) const;
    // The repository's locks alone.
    QStringList locks_of(const ComputerRecord& computer) const;

private:
    DevService service_;
    DevServiceAccount account_;
    QString access_token_;
    QString error_;
};

}  // namespace corvantis::test
