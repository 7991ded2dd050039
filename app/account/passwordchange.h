#pragma once

#include <QString>

namespace corvantis {

// The account's password change from start to end, on the calling thread (it waits for the
// service and the engine; never call it on the GUI thread). No password reaches a log line or a
// message.
//
// Order, chosen so that no repository is ever left opening only with a password the person does
// not know:
//  1. the four texts are checked (trimmed by the caller);
//  2. the service begins the change;
//  3. every computer's repository gets a key for the new password, and is opened with it once to
//     prove the key; a computer that has no repository yet is passed over;
//  4. only when every repository took the new key does the service complete the change (the
//     records and the storage take the new password), and the stored password follows when the
//     account is this client's;
//  5. the old keys are removed, each repository opened with the new password.
// A failure up to step 4 completes nothing and removes nothing, so the current password still
// opens everything; the message says so and names the computer at fault. A failure in step 5
// leaves the change done and says which computers still open with the old password too.
struct PasswordChangeRequest {
    QString username;
    QString password;
    QString new_password;
    QString confirmation;
};

struct PasswordChangeOutcome {
    bool success = false;
    // Why it failed; on success, empty or a note on old keys that stayed.
    QString message;
};

PasswordChangeOutcome change_account_password(const PasswordChangeRequest& request);

}  // namespace corvantis
