#pragma once

#include "htpasswd.h"

#include <QList>
#include <QProcess>
#include <QString>

namespace corvantis::devservice {

struct StorageStartResult {
    bool ok = false;
    QString error;
};

// The restic REST server that holds the repositories: `rclone serve restic` on a free loopback
// port, plain HTTP, basic authentication from an htpasswd file and private repositories, so that
// each account reaches only the folder named after it.
class StorageServer {
public:
    StorageServer(QString rclone, QString storage_dir, QString htpasswd_path, QString log_path);
    ~StorageServer();
    StorageServer(const StorageServer&) = delete;
    StorageServer& operator=(const StorageServer&) = delete;

    // Writes the credentials, starts the server and returns once it answers. Call it from the
    // thread that lives as long as the service: the child is ended when that thread ends.
    StorageStartResult start(const QList<HtpasswdEntry>& credentials);
    // The server reloads the file by itself when it changes.
    bool update_credentials(const QList<HtpasswdEntry>& credentials);
    void stop();

    QString url() const;

private:
    bool wait_until_answering();

    QString rclone_;
    QString storage_dir_;
    QString htpasswd_path_;
    QString log_path_;
    int port_ = 0;
    QProcess process_;
};

}  // namespace corvantis::devservice
