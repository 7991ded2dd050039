/*
 * Saves, reads and removes the one account password through QtKeychain. Each function only
 * describes its job in a lambda; run_keyring_job() creates and starts it on the keyring thread,
 * blocks for the outcome, and the function translates that into its own result.
 */
#include "core/keyring.h"

#include "core/keyringthread.h"
#include "core/secrets.h"

#include <qt6keychain/keychain.h>

namespace corvantis {
namespace {

const QString KEYRING_SERVICE = QStringLiteral("corvantis");
const QString KEYRING_ACCOUNT = QStringLiteral("account");

}  // namespace

Result save_password_in_keyring(const QString& password)
{
    // The password is captured by value because the lambda runs on another thread and may still be
    // waiting there when this call has given up. For the same reason a failure after the time
    // bound does not prove that nothing was stored.
    const KeyringJobOutcome outcome = run_keyring_job([password](QObject* parent) {
        auto* job = new QKeychain::WritePasswordJob(KEYRING_SERVICE, parent);
        job->setKey(KEYRING_ACCOUNT);
        job->setTextData(password);
        return job;
    });
    if (outcome.status == KeyringJobOutcome::Status::Done)
        return Result::success();
    // The store's own words should never hold the secret, but an error text travels into logs.
    return Result::failure(QStringLiteral("The password could not be saved in the credential store: ")
                           + mask_secrets(outcome.error, {password}));
}

std::optional<QString> get_password_from_keyring(QString* error)
{
    const KeyringJobOutcome outcome = run_keyring_job([](QObject* parent) {
        auto* job = new QKeychain::ReadPasswordJob(KEYRING_SERVICE, parent);
        job->setKey(KEYRING_ACCOUNT);
        return job;
    });
    // Cleared before the outcome is looked at, so that a text left from an earlier call cannot
    // pass for a failure when no password is stored.
    if (error)
        error->clear();
    switch (outcome.status) {
    case KeyringJobOutcome::Status::Done:
        return outcome.text;
    case KeyringJobOutcome::Status::NotFound:
        return std::nullopt;
    case KeyringJobOutcome::Status::Failed:
        break;
    }
    if (error)
        *error = QStringLiteral("The password could not be read from the credential store: ") + outcome.error;
    return std::nullopt;
}

Result remove_password_from_keyring()
{
    const KeyringJobOutcome outcome = run_keyring_job([](QObject* parent) {
        auto* job = new QKeychain::DeletePasswordJob(KEYRING_SERVICE, parent);
        job->setKey(KEYRING_ACCOUNT);
        return job;
    });
    // NotFound passes as success too: the password is gone either way, so removing twice does no
    // harm.
    if (outcome.status != KeyringJobOutcome::Status::Failed)
        return Result::success();
    return Result::failure(QStringLiteral("The password could not be removed from the credential store: ")
                           + outcome.error);
}

}  // namespace corvantis
