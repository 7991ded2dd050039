#pragma once

#include "signedinhome.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvantis::test {

// A client that has been through its first-time set-up against a fresh local service, with a
// small folder of its own selected for backup: the starting point of every backup test.
class InitializedClient {
public:
    InitializedClient();
    // Whether the set-up worked; why not otherwise.
    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    DevService& service() { return signed_in_.service(); }
    // This computer's id at the service; 0 when the configuration holds none.
    qint64 computer_id() const;
    QString data_folder() const { return data_.path(); }
    // Adds a file of `size` bytes under the data folder.
    void add_file(const QString& relative_path, qint64 size);
    QString general_log() const;
    // Backs up the selection as the configuration holds it now, with the real engine; the new
    // snapshot's id, or nothing when the engine failed.
    QString back_up();
    // The snapshots of this computer's repository as the engine lists them, oldest first.
    QJsonArray snapshots() const;

private:
    SignedInHome signed_in_;
    QTemporaryDir data_;
    QString error_;
};

}  // namespace corvantis::test
