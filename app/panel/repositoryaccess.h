#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvantis {

// What an engine command on this computer's repository needs: the computer's record and the
// account password from the credential store. Blocking (a service call and the store); for worker
// threads.
struct RepositoryAccess {
    QJsonObject computer;
    QString password;
};

// Nothing when the service has no record of this computer or cannot be reached (logged); an
// empty password when the store holds none, which the engine then refuses.
std::optional<RepositoryAccess> this_computer_repository();

}  // namespace corvantis
