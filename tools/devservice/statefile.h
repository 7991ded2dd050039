#pragma once

#include "accountstore.h"
#include "computerstore.h"

#include <QString>

namespace corvantis::devservice {

struct StateLoadResult {
    bool ok = false;
    QString error;
};

// state.json: the accounts and the computer records, replaced whole on every change so that a
// crash never leaves half a state. It holds the records' storage passwords: mode 0600.
class StateFile {
public:
    explicit StateFile(QString path);

    // A missing file is an empty state.
    StateLoadResult load(AccountStore& accounts, ComputerStore& computers) const;
    bool save(const AccountStore& accounts, const ComputerStore& computers) const;

private:
    QString path_;
};

}  // namespace corvantis::devservice
