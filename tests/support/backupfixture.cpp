/*
 * Builds a client that can run real backups in a test: on top of a signed-in home it runs the
 * first-time set-up, selects a temporary folder and puts three files in it. back_up() and
 * snapshots() then fetch this computer's record by its configured id and hand the repository to
 * the engine. Without a usable home the constructor returns early and no files are made.
 */
#include "backupfixture.h"

#include "account/clientinitialization.h"
#include "backup/selectionfiles.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "engine/apirestic.h"
#include "service/api.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace corvantis::test {

InitializedClient::InitializedClient()
{
    if (!signed_in_.ready()) {
        error_ = signed_in_.error();
        return;
    }
    error_ = initialize_client(QStringLiteral("alice"), QStringLiteral("alice-password"),
                               [](std::chrono::milliseconds) { return true; });
    config().set(key::INCLUSIONS, data_.path());
    add_file(QStringLiteral("notes.txt"), 1000);
    add_file(QStringLiteral("photos/one.jpg"), 3000);
    add_file(QStringLiteral("photos/two.jpg"), 5000);
}

qint64 InitializedClient::computer_id() const
{
    return config().computer_id().value_or(0);
}

void InitializedClient::add_file(const QString& relative_path, qint64 size)
{
    const QString path = QDir(data_.path()).filePath(relative_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The buffer may start uninitialized because the loop overwrites each byte; random content
    // hardly compresses, so sizes stay realistic.
    QByteArray content(size, Qt::Uninitialized);
    for (char& byte : content)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    file.write(content);
}

QString InitializedClient::general_log() const
{
    return read_text_file(get_logger().target());
}

QString InitializedClient::back_up()
{
    write_selection_files();
    const std::optional<ComputerRecord> record = get_computer(computer_id()).record;
    if (!record)
        return {};
    const std::unique_ptr<EngineProcess> child
        = run_backup(repository_of(*record), QDir(LOGS_PATH()).filePath(QStringLiteral("backup.txt")));
    QString snapshot;
    // Each line is parsed on its own. One that is not a JSON object gives an empty message and is
    // passed over.
    while (const std::optional<QByteArray> line = child->read_line()) {
        const QJsonObject message = QJsonDocument::fromJson(*line).object();
        if (message.value(QStringLiteral("message_type")).toString() == QLatin1String("summary"))
            snapshot = message.value(QStringLiteral("snapshot_id")).toString();
    }
    // A summary is not enough: with a non-zero exit code the id is dropped.
    return child->wait() == 0 ? snapshot : QString();
}

QJsonArray InitializedClient::snapshots() const
{
    const auto record = get_computer(computer_id()).record;
    if (!record)
        return {};
    return QJsonDocument::fromJson(list_snapshots(repository_of(*record)).standard_output).array();
}

}  // namespace corvantis::test
