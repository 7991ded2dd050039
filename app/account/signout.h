#pragma once

namespace corvantis {

// What logout takes away besides the configuration: the account password in the credential
// store, so that the next person at this computer account finds none. Logs that it was removed,
// never the password; a store that refuses is logged and sent as an error report, and the result
// is false. Blocks on the credential store: call it from a worker thread, never the GUI thread.
bool forget_account_password();

}  // namespace corvantis
