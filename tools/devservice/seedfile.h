#pragma once

#include <QList>
#include <QString>

namespace corvantis::devservice {

struct SeedAccount {
    QString username;
    QString password;
    qint64 quota_bytes = 0;
};

struct SeedReadResult {
    bool ok = false;
    QList<SeedAccount> accounts;
    QString error;
};

// A JSON array of {"username", "password", "quota_bytes"}.
SeedReadResult read_seed_file(const QString& path);

}  // namespace corvantis::devservice
