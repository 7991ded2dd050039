#pragma once

#include "service/computerrecord.h"

#include <QList>
#include <QString>

#include <utility>

namespace corvantis {

// One computer's repository as the engine opens it: where it lies, what the storage asks for and
// the password. Built from the computer record once per operation and handed to every engine
// command of it. A plain value; any thread. It holds secrets: log it only through the engine's
// environment description, which masks them.
struct Repository {
    // The engine's address of the repository, with the kind of storage in front.
    QString address;
    // The environment variables that let the engine through to the storage.
    QList<std::pair<QString, QString>> storage_credentials;
    // The repository password: the record's own.
    QString password;
};

// A REST server's repository lies at the computer's uuid below the storage's address; an object
// storage's is the bucket "<user id>-<computer id>" there.
Repository repository_of(const ComputerRecord& computer);

// A repository password other than the record's, for the password change alone: while the records
// still carry the old password it proves that the new key opens each repository and removes the
// old keys with it, since the engine will not remove the key it opened the repository with. A
// type of its own, so that no call hands the engine another password by accident.
struct RepositoryPassword {
    QString text;
};
Repository opened_with(Repository repository, const RepositoryPassword& password);

}  // namespace corvantis
