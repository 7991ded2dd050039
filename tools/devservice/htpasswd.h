#pragma once

#include <QList>
#include <QString>

namespace corvantis::devservice {

struct HtpasswdEntry {
    QString user;
    QString hash;
};

// The Apache "$apr1$" MD5 hash, a form the storage server's basic authentication reads.
QString apr1_hash(const QString& password, const QString& salt);
QString apr1_hash_with_new_salt(const QString& password);

// Replaces the file atomically (mode 0600). The storage server reloads the file when its
// modification time changes, so the new file's time is moved past the old one's when the clock
// has not advanced in between.
bool write_htpasswd(const QString& path, const QList<HtpasswdEntry>& entries);

}  // namespace corvantis::devservice
