/*
 * Runs a local HTTPS service in a child process, with one account and the stranger certificate.
 * start() writes the account to a seed file in a temporary folder, launches the service and polls
 * for the port file. base_url() is useful once start() has returned true, as port_ is 0 until a
 * port was read.
 */
#include "strangerservice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis::test {
namespace {

constexpr int START_WAIT_MS = 30000;
constexpr int STOP_WAIT_MS = 10000;
constexpr qint64 ONE_GIB = 1024LL * 1024 * 1024;

}  // namespace

StrangerService::StrangerService(QString username, QString password, QString auth_token)
    : username_(std::move(username))
    , password_(std::move(password))
    , auth_token_(std::move(auth_token))
{
}

// Asks the process to end, and kills it if it is still running after ten seconds. The wait
// matters: dir_ is removed after this body, and the service has its state and log in there.
StrangerService::~StrangerService()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(STOP_WAIT_MS)) {
        process_.kill();
        process_.waitForFinished(STOP_WAIT_MS);
    }
}

bool StrangerService::start()
{
    const QString seed_file = dir_.filePath(QStringLiteral("seed.json"));
    QFile seed(seed_file);
    const QJsonArray accounts {QJsonObject {{QStringLiteral("username"), username_},
        {QStringLiteral("password"), password_}, {QStringLiteral("quota_bytes"), ONE_GIB}}};
    if (!dir_.isValid() || !seed.open(QIODevice::WriteOnly) || seed.write(QJsonDocument(accounts).toJson()) <= 0) {
        error_ = QStringLiteral("cannot prepare the temporary folder");
        return false;
    }
    // Flushes the accounts to the file before the service is started with it.
    seed.close();
    const QString port_file = dir_.filePath(QStringLiteral("port"));
    // Error output joins the standard output, so service.log receives both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("service.log")));
    process_.start(QStringLiteral(CORVANTIS_TEST_DEVSERVICE),
        {QStringLiteral("--port-file"), port_file, QStringLiteral("--cert"),
            QStringLiteral(CORVANTIS_TEST_TLS_DIR "/stranger-server.pem"), QStringLiteral("--key"),
            QStringLiteral(CORVANTIS_TEST_TLS_DIR "/stranger-server.key"), QStringLiteral("--seed"), seed_file,
            QStringLiteral("--state-dir"), dir_.filePath(QStringLiteral("state")), QStringLiteral("--auth-token"),
            auth_token_});
    if (!process_.waitForStarted()) {
        error_ = QStringLiteral("cannot start the service: ") + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(START_WAIT_MS);
    while (!deadline.hasExpired()) {
        QFile file(port_file);
        if (file.open(QIODevice::ReadOnly)) {
            port_ = file.readAll().trimmed().toInt();
            return port_ > 0;
        }
        // Serves as the pause between two looks at the port file, 50 ms at most, and at the same
        // time notices a service that has ended early.
        if (process_.waitForFinished(50)) {
            error_ = QStringLiteral("the service ended at start");
            return false;
        }
    }
    error_ = QStringLiteral("the service did not start in time");
    return false;
}

QString StrangerService::base_url() const
{
    return QStringLiteral("https://localhost:%1").arg(port_);
}

QString StrangerService::stranger_ca_file()
{
    return QStringLiteral(CORVANTIS_TEST_TLS_DIR "/stranger-ca.pem");
}

}  // namespace corvantis::test
