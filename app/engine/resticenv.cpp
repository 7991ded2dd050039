#include "engine/resticenv.h"

#include "core/deployment.h"
#include "core/paths.h"
#include "platform/platformidentity.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace corvantis {
namespace {

// Record fields may come as numbers (ids) or text; numbers are written in decimal.
QString field_text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    return value.toString();
}

void add_storage(QProcessEnvironment& environment, const QJsonObject& computer)
{
    const QJsonObject storage = computer.value(QStringLiteral("storage")).toArray().at(0).toObject();
    const QString type = storage.value(QStringLiteral("type")).toString();
    const QString upload_url = field_text(storage, QStringLiteral("upload_url"));
    if (type == QLatin1String("backup_ceph")) {
        environment.insert(QStringLiteral("RESTIC_REPOSITORY"),
                           QStringLiteral("s3:") + upload_url + QLatin1Char('/')
                               + field_text(computer, QStringLiteral("user_id")) + QLatin1Char('-')
                               + field_text(computer, QStringLiteral("id")));
        environment.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), field_text(storage, QStringLiteral("s3_key")));
        environment.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), field_text(storage, QStringLiteral("s3_secret")));
    } else if (type == QLatin1String("backup")) {
        environment.insert(QStringLiteral("RESTIC_REPOSITORY"),
                           QStringLiteral("rest:") + upload_url + QLatin1Char('/')
                               + field_text(computer, QStringLiteral("uuid")) + QLatin1Char('/'));
        environment.insert(QStringLiteral("RESTIC_REST_USERNAME"),
                           field_text(computer, QStringLiteral("restic_username")));
        environment.insert(QStringLiteral("RESTIC_REST_PASSWORD"),
                           field_text(computer, QStringLiteral("restic_password")));
    }
}

}  // namespace

QProcessEnvironment _get_restic_env(const QJsonObject& computer, const QString&, std::optional<int> num_threads)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("RESTIC_PASSWORD"), field_text(computer, QStringLiteral("restic_password")));
    environment.insert(QStringLiteral("RESTIC_CACHE_DIR"), CACHE_PATH());
    add_storage(environment, computer);
    if (const QString& ca_file = deployment().extra_ca_file; !ca_file.isEmpty())
        environment.insert(QStringLiteral("RESTIC_CACERT"), ca_file);
    if (num_threads)
        environment.insert(QStringLiteral("GOMAXPROCS"), QString::number(*num_threads));
    if (is_windows()) {
        environment.insert(QStringLiteral("SYSTEMROOT"), qEnvironmentVariable("SYSTEMROOT"));
        environment.insert(QStringLiteral("TMP"), TMP_PATH());
        environment.insert(QStringLiteral("TEMP"), TMP_PATH());
    } else if (is_mac()) {
        environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
        environment.insert(QStringLiteral("TMPDIR"), TMP_PATH());
    }
    return environment;
}

QProcessEnvironment _get_restic_env_opened_with(const QJsonObject& computer, const QString& repository_password)
{
    QProcessEnvironment environment = _get_restic_env(computer, QString());
    environment.insert(QStringLiteral("RESTIC_PASSWORD"), repository_password);
    return environment;
}

}  // namespace corvantis
