#pragma once

#include "service/computerrecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// The calls of the backup service's REST API. Each call builds its request from its arguments and
// the configuration of this moment (the access token, this computer's id), waits for the answer on
// the calling thread, logs what happened without any password, token or storage key, and maps the
// answer to a plain result. Nothing is kept between calls, so any thread may call at any time.
//
// A connection failure is no answer at all: refused, unresolvable, an untrusted certificate, or no
// answer within the time-outs. An answer that is not JSON, or lacks what the call returns, counts
// as that call's failure. Nothing is retried except the one renamed attempt of a computer
// registration whose name is taken.

// Signs in with the built-in token. The answer object (its user.access_token is the account's
// access token), or nothing when the service refuses or cannot be reached.
std::optional<QJsonObject> login(const QString& username, const QString& password);

// A sign-in with the reason it failed: the person is told a refusal apart from a service that
// could not be reached, or not securely, and only a refusal says anything about the password.
struct [[nodiscard]] LoginAttempt {
    enum class Failure {
        None,
        Refused,  // the service answered, and not with the account's access token
        Unreachable,  // no answer: refused connection, unresolvable, timed out
        NotSecure,  // the service's certificate could not be verified; the log names the problem
    };
    std::optional<QJsonObject> answer;
    Failure failure = Failure::None;
};
LoginAttempt attempt_login(const QString& username, const QString& password);

struct ComputerCreation {
    std::optional<ComputerRecord> record;
    // "ok" with a record; otherwise the service's answer text (any secret in it masked), what
    // went wrong, or why the record it answered cannot be used.
    QString message;
};
// Registers this computer under the account. The password becomes the repository's password.
// When the name is taken, tries once more with ten random letters and digits appended.
ComputerCreation create_new_computer(const QString& username, const QString& password, const QString& name,
                                     const QString& operating_system);

// Sends fields as the whole body. True when the service accepted the change.
bool update_computer(qint64 computer_id, const QJsonObject& fields);

// Fetching one record is the one call that tells "the service cannot be reached" apart from "the
// service has no such record": the backup cycle registers the computer again on 404 only.
struct [[nodiscard]] ComputerFetch {
    // Nothing too when the service answered with a record this client cannot use (logged).
    std::optional<ComputerRecord> record;
    // The answer's HTTP status; 0 when no answer came.
    int status = 0;
    // True when the service could not be reached. Such a fetch has no record and status 0, so a
    // caller that only needs the record treats it like a missing one; the backup cycle must test
    // this flag to tell a network failure from a lost record.
    bool connection_failed = false;
    // Why the connection failed, for the caller's log; names no request data.
    QString connection_error;

    // The service answered that it has no such computer: the one answer after which a computer is
    // registered anew. A refusal or no answer at all must never register a second computer.
    bool computer_lost() const { return !record && status == 404; }
};
ComputerFetch get_computer(qint64 computer_id);

// Every computer record of the account, this one included, or nothing. A record this client cannot
// use is logged and left out.
std::optional<QList<ComputerRecord>> get_computers();

// The answer with the numbers "available" and "used", or nothing. Whether the quota is exhausted
// is the caller's judgement.
std::optional<QJsonObject> get_space_usage();

// Asks the service to maintain this computer's repository (meta/computer_id). True when the
// service reports the computer under maintenance.
bool run_maintenance();

// Gives the computer to_computer_id the backup history of from_computer_id. Authorised with the
// account's user name and password, not the access token.
bool inherit_computer(const QString& username, const QString& password, qint64 from_computer_id, qint64 to_computer_id);

// The account's password change, in two steps authorised with the user name and a password.
// Begin (change_complete false; password is the current one): nothing when the credentials are
// refused, the service cannot be reached or answers otherwise unexpectedly; false when a change of
// this account is already under way; true when the change has begun. Complete (change_complete
// true; password is the new one, new_password unused): true when the service confirmed it.
std::optional<bool> change_password(const QString& username, const QString& password, const QString& new_password,
                                    bool change_complete = false);

}  // namespace corvantis
