/*
 * Drives an account password change through the service, the engine's repositories and the local
 * credential store. change_account_password hands each computer's record to add_new_key, which
 * opens the repository with the password in that record, and collects the computers that gained a
 * key. After the service completes the change, only those go to remove_all_old_keys, which works
 * from freshly fetched records. Until then a problem returns early through failed; afterwards the
 * result is a success, at most with a note about keys that stayed.
 */
#include "account/passwordchange.h"

#include "account/passwordfile.h"
#include "core/config.h"
#include "core/jsonobjects.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "engine/apirestic.h"
#include "service/api.h"

#include <QList>

#include <optional>

namespace corvantis {
namespace {

// The engine's exit status for a repository that does not exist.
constexpr int NO_REPOSITORY = 10;

// A computer registered but never backed up has no repository: the REST storage makes the engine
// end with its status for that, the S3 storage answers that the bucket does not exist.
bool found_no_repository(const FinishedRun& run)
{
    return (run.started && run.exit_code == NO_REPOSITORY)
        || (run.storage_failure && run.storage_failure->kind == StorageFailure::Kind::Missing);
}

// Fits only failures that come before the service is asked to complete the change, because no old
// key has been removed by then.
const QString STILL_WORKS = QStringLiteral("Your password was not changed; your current password still works.");

PasswordChangeOutcome failed(const QString& message)
{
    return {false, message};
}

// Returns the first problem found, or nothing when the change may go on. A field of blanks counts
// as empty, but the comparisons use the texts as given, so "abc" and "abc " do not match.
std::optional<QString> input_problem(const PasswordChangeRequest& request)
{
    if (request.username.trimmed().isEmpty() || request.password.trimmed().isEmpty()
        || request.new_password.trimmed().isEmpty() || request.confirmation.trimmed().isEmpty())
        return QStringLiteral("Please fill out all fields.");
    if (request.new_password != request.confirmation)
        return QStringLiteral("New passwords do not match.");
    if (request.password == request.new_password)
        return QStringLiteral("New password is the same as the old.");
    return std::nullopt;
}

QString describe(const ComputerRecord& computer)
{
    return QStringLiteral("computer %1 (%2)").arg(computer.id).arg(computer.name);
}

void log_engine_failure(const QString& what, const ComputerRecord& computer, const FinishedRun& run)
{
    get_logger().error(QStringLiteral("Password change: ") + what + QLatin1Char(' ') + describe(computer)
                       + QStringLiteral("; ") + run.summary());
}

// NoRepository does not stop the change, unlike Failed, but such a computer is also left out when
// old keys are removed.
enum class NewKey { Added, NoRepository, Failed };

// Opened with the record's password, which is the current one until the change completes.
NewKey add_new_key(const ComputerRecord& computer, const QString& new_password)
{
    Logger& log = get_logger();
    const Repository repository = repository_of(computer);
    // Unlocking is also the test for whether there is a repository: how it fails separates a
    // computer with nothing to re-key from one that must stop the whole change.
    const FinishedRun unlocked = unlock_repo(repository);
    if (found_no_repository(unlocked)) {
        log.info(QStringLiteral("Password change: no repository to re-key for ") + describe(computer));
        return NewKey::NoRepository;
    }
    if (!unlocked.succeeded()) {
        log_engine_failure(QStringLiteral("unlocking failed for"), computer, unlocked);
        return NewKey::Failed;
    }
    // Declared outside the block so that the result outlives the password file, which is deleted
    // as soon as the engine call has read it and before the proof below runs.
    FinishedRun added;
    {
        const PasswordFile file(new_password);
        if (!file.ready()) {
            log.error(QStringLiteral("Password change: ") + file.error());
            return NewKey::Failed;
        }
        added = add_password(repository, file.path());
    }
    if (!added.succeeded()) {
        log_engine_failure(QStringLiteral("adding the new key failed for"), computer, added);
        return NewKey::Failed;
    }
    // A successful add is not taken as proof. Listing the keys with nothing but the new password
    // shows that it really opens the repository, before anything depends on it.
    const FinishedRun proved = list_passwords(opened_with(repository, RepositoryPassword{new_password}));
    if (!proved.succeeded()) {
        log_engine_failure(QStringLiteral("the new key does not open"), computer, proved);
        return NewKey::Failed;
    }
    log.info(QStringLiteral("Password change: new key added for ") + describe(computer));
    return NewKey::Added;
}

// Every key but the one the new password opened the repository with.
bool remove_old_keys(const ComputerRecord& computer, const QString& new_password)
{
    const Repository repository = opened_with(repository_of(computer), RepositoryPassword{new_password});
    const FinishedRun listed = list_passwords(repository);
    // A run that failed and output that yields no JSON objects both leave this empty, so no key is
    // touched unless the list could be read.
    const std::optional<QList<QJsonObject>> keys
        = listed.succeeded() ? json_objects(listed.standard_output) : std::nullopt;
    if (!keys) {
        log_engine_failure(QStringLiteral("listing the keys failed for"), computer, listed);
        return false;
    }
    // One key that cannot be removed does not keep the others: with old keys A and B, a failure on
    // A still tries B, and the result is false.
    bool all_removed = true;
    for (const QJsonObject& key : *keys) {
        if (key.value(QStringLiteral("current")).toBool())
            continue;
        const FinishedRun removed = delete_password_by_key(repository, key.value(QStringLiteral("id")).toString());
        if (!removed.succeeded()) {
            log_engine_failure(QStringLiteral("removing an old key failed for"), computer, removed);
            all_removed = false;
        }
    }
    return all_removed;
}

void store_new_password(const QString& username, const QString& new_password)
{
    // The stored password belongs to the configured user, so it is replaced only when that account
    // was the one changed. Letter case in the user name makes no difference.
    if (config().get(key::USERNAME).compare(username, Qt::CaseInsensitive) != 0)
        return;
    // A failure is logged and goes no further, because the service has already completed the
    // change by the time this runs.
    const Result stored = save_password_in_keyring(new_password);
    if (!stored)
        get_logger().error(QStringLiteral("Password change: the new password could not be stored: ") + stored.error());
}

// The computers whose old keys stayed, by name; all of them when the records cannot be had.
QStringList remove_all_old_keys(const QList<ComputerRecord>& rekeyed, const QString& new_password)
{
    QStringList left;
    // The service has just given the records and the storage the new password; the records
    // fetched before would no longer reach the storage.
    const std::optional<QList<ComputerRecord>> current = get_computers();
    // Fresh records are matched to the re-keyed computers by id. If the fetch gave nothing, the
    // inner loop has no candidates, the record stays empty and every name ends up in the list. A
    // computer that has vanished from the new records is listed too.
    for (const ComputerRecord& computer : rekeyed) {
        std::optional<ComputerRecord> record;
        for (const ComputerRecord& candidate : current.value_or(QList<ComputerRecord>())) {
            if (candidate.id == computer.id)
                record = candidate;
        }
        if (!record || !remove_old_keys(*record, new_password))
            left.append(computer.name);
    }
    return left;
}

}  // namespace

PasswordChangeOutcome change_account_password(const PasswordChangeRequest& request)
{
    if (const std::optional<QString> problem = input_problem(request))
        return failed(*problem);

    Logger& log = get_logger();
    // The answer has three cases: no value is reported as invalid credentials, false as a change
    // already in progress, and only true goes on.
    const std::optional<bool> begun = change_password(request.username, request.password, request.new_password);
    if (!begun)
        return failed(QStringLiteral("Invalid credentials."));
    if (!*begun)
        return failed(QStringLiteral("A password change is already in progress. Please wait for it to complete."));
    log.info(QStringLiteral("Password change begun."));

    const std::optional<QList<ComputerRecord>> computers = get_computers();
    if (!computers) {
        log.error(QStringLiteral("Password change: the computers could not be listed."));
        return failed(QStringLiteral("Your computers could not be listed, so their backups could not be given the "
                                     "new password. ")
                      + STILL_WORKS);
    }
    QList<ComputerRecord> rekeyed;
    for (const ComputerRecord& computer : *computers) {
        // The first failure ends the change. With computers A, B and C and a failure at B, A keeps
        // its old key beside the new one and C has not been touched.
        const NewKey key = add_new_key(computer, request.new_password);
        if (key == NewKey::Failed)
            return failed(QStringLiteral("The backups of the computer \"%1\" could not be given the new password. ")
                              .arg(computer.name)
                          + STILL_WORKS);
        if (key == NewKey::Added)
            rekeyed.append(computer);
    }

    // Here the new password is the credential and the replacement is empty, the reverse of the
    // opening call. No answer and a plain false are handled alike. Without an answer the service's
    // state is uncertain, so the message allows for either password.
    const std::optional<bool> completed = change_password(request.username, request.new_password, QString(), true);
    if (!completed.value_or(false)) {
        log.error(QStringLiteral("Password change: the service did not complete it."));
        return failed(QStringLiteral("The service did not confirm the new password. Your current password should "
                                     "still work; if it is refused, sign in with the new one."));
    }
    log.info(QStringLiteral("Password change completed with the service."));
    store_new_password(request.username, request.new_password);

    // The change already stands at this point, so keys that could not be removed turn into a note
    // on a successful result, not into a failure.
    const QStringList left = remove_all_old_keys(rekeyed, request.new_password);
    if (!left.isEmpty())
        return {true,
                QStringLiteral("The old password could not be removed from the backups of: %1. They open with "
                               "your new password, and still with the old one.")
                    .arg(left.join(QStringLiteral(", ")))};
    return {true, QString()};
}

}  // namespace corvantis
