#pragma once

#include "service/computerrecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// What the welcome dialog and the computer choice decide, apart from their windows. Pure
// functions of their arguments and the home folder; any thread.

struct WelcomeTexts {
    QString heading;
    QString description;
    // Rich text; for a returning user a plain sentence without the terms link.
    QString terms;
    bool returning = false;
};

// A user who logged out of this computer before (their per-user copy exists) is welcomed back.
bool returning_user(const QString& username);
WelcomeTexts welcome_texts(bool returning);

struct ComputerChoice {
    QString name;
    qint64 id = 0;
    bool operator==(const ComputerChoice&) const = default;
};

// The account's computers in the service's order, without this one (nothing before the first
// set-up).
QList<ComputerChoice> other_computers(const QList<ComputerRecord>& records, std::optional<qint64> this_computer_id);

}  // namespace corvantis
