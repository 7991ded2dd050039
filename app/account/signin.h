#pragma once

#include <QString>

namespace corvantis {

// How a sign-in attempt ended. Only Refused says anything about the user name or the password.
enum class SignInOutcome {
    SignedIn,
    Refused,  // the service refused the account, or answered without a user
    Unreachable,  // no answer from the service
    NotSecure,  // the service's certificate could not be verified
};

// One sign-in attempt against the service and what a success stores: always the new access token
// (configuration, saved at once); in re-authentication also the user name and the password (the
// password in the credential store). A failed attempt (refused, unreachable, an answer without a
// user) stores nothing. Blocks on the network: call it from a worker thread. The service
// client logs the answer with every secret masked, and why a service could not be reached.
SignInOutcome sign_in(const QString& username, const QString& password, bool reauth);

}  // namespace corvantis
