/*
 * Turns a computer's record into the address, environment and password of its repository;
 * std::visit picks the overload for the kind of storage the record holds.
 */
#include "engine/repository.h"

namespace corvantis {
namespace {

struct StorageAccess {
    const ComputerRecord& computer;

    Repository operator()(const RestStorage& storage) const
    {
        return {QStringLiteral("rest:") + storage.url + QLatin1Char('/') + computer.uuid + QLatin1Char('/'),
                {{QStringLiteral("RESTIC_REST_USERNAME"), computer.restic_username},
                 {QStringLiteral("RESTIC_REST_PASSWORD"), computer.restic_password}},
                computer.restic_password};
    }
    // For a storage url U, user 7 and computer 42 the address is s3:U/7-42. The storage's keys go
    // into the environment, while the password is the computer's.
    Repository operator()(const ObjectStorage& storage) const
    {
        return {QStringLiteral("s3:") + storage.url + QLatin1Char('/') + QString::number(computer.user_id)
                    + QLatin1Char('-') + QString::number(computer.id),
                {{QStringLiteral("AWS_ACCESS_KEY_ID"), storage.key_id},
                 {QStringLiteral("AWS_SECRET_ACCESS_KEY"), storage.secret}},
                computer.restic_password};
    }
};

}  // namespace

Repository repository_of(const ComputerRecord& computer)
{
    return std::visit(StorageAccess{computer}, computer.storage);
}

// Changes its own copy, and only the password: the environment keeps the login it was built with.
Repository opened_with(Repository repository, const RepositoryPassword& password)
{
    repository.password = password.text;
    return repository;
}

}  // namespace corvantis
