/*
 * Collects what a suite's processes give out and searches it for secrets. begin_test() starts
 * capturing standard output and error, and end_test() moves the captured text into growing buffers
 * and notes the access token then in the configuration. Text of a test still open is not yet in
 * those buffers, so end_test() has to come before verify_nothing_leaked().
 * verify_client_leaked_nothing() keeps that order and loads the scan with the service's own
 * secrets first.
 */
#include "leakwatch.h"

#include "backupfixture.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "devservicefixture.h"
#include "service/api.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

#include <cstdio>

namespace corvantis::test {
namespace {

void echo(std::FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    // Without the flush the text could still sit in stdio's buffer when the next test's capture
    // begins.
    std::fflush(stream);
}

// config.ini holds the access token on purpose (a per-user copy left at logout does not); the
// engine's cache holds the repository's encrypted data.
bool holds_secrets_by_design(const QString& home_folder, const QFileInfo& file)
{
    // Relative to the home folder, so only the top level is exempt: "cache/x" is skipped, while
    // "logs/cache/x" or "sub/config.ini" is scanned.
    const QString relative = QDir(home_folder).relativeFilePath(file.filePath());
    return relative == QLatin1String("config.ini") || relative.startsWith(QLatin1String("cache/"));
}

}  // namespace

LeakWatch::LeakWatch() = default;

LeakWatch::~LeakWatch()
{
    end_test();
}

void LeakWatch::begin_test()
{
    // Keeps and echoes the text of a test that was never ended before its captures are replaced.
    end_test();
    output_ = std::make_unique<StandardOutputCapture>(StandardOutputCapture::Stream::Output);
    error_ = std::make_unique<StandardOutputCapture>(StandardOutputCapture::Stream::Error);
}

void LeakWatch::end_test()
{
    // Comes before the early return, so the token is noted even when no capture is open.
    const QString token = config().get(key::AUTH_TOKEN);
    if (!token.isEmpty())
        access_tokens_.insert(token);
    if (!output_)
        return;
    const QByteArray output = output_->text();
    const QByteArray error = error_->text();
    // Both texts are read by now, and both captures must be gone before echo(), or the echoed text
    // would be captured again.
    output_.reset();
    error_.reset();
    captured_output_ += output;
    captured_error_ += error;
    echo(stdout, output);
    echo(stderr, error);
}

void LeakWatch::verify_nothing_leaked(SecretScan& scan)
{
    const QString home_folder = HOME_PATH();
    const QByteArray service_program = QByteArrayLiteral(CORVANTIS_TEST_DEVSERVICE);
    // The object gateway's administration, which the local service and the suites run with the key
    // pairs they hand out; the program never runs it.
    const QByteArray gateway_administration = QByteArrayLiteral("/usr/bin/radosgw-admin ");
    for (const QString& token : std::as_const(access_tokens_))
        scan.add_secret(QStringLiteral("an access token"), token);
    // Without Hidden, files whose names begin with a dot would be passed over.
    QDirIterator files(home_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (!holds_secrets_by_design(home_folder, file))
            scan.scan_file(file.filePath());
    }
    scan.scan_text(QStringLiteral("standard output"), captured_output_);
    scan.scan_text(QStringLiteral("standard error"), captured_error_);
    for (const QByteArray& line : command_lines_.command_lines()) {
        // The label holds only what precedes the first blank, so a report names the program
        // without its arguments.
        if (!line.startsWith(service_program) && !line.startsWith(gateway_administration))
            scan.scan_text(QStringLiteral("command line of ") + QString::fromLocal8Bit(line.left(line.indexOf(' '))),
                           line);
    }
    for (const QString& report : reports_.reports())
        scan.scan_text(QStringLiteral("an error report"), report.toUtf8());
    QVERIFY2(scan.hits().isEmpty(), qPrintable(scan.hits().join(QLatin1Char('\n'))));
    // Guards against an empty pass: no hits would prove little if the general log had not been
    // scanned.
    QVERIFY(scan.scanned().contains(get_logger().target()));
}

// The repository password and any S3 key pair of each of the computers, as the service stores
// them.
void add_storage_keys(SecretScan& scan, DevService& service, const QList<ComputerRecord>& computers)
{
    for (const ComputerRecord& computer : computers) {
        const std::optional<QJsonObject> stored = service.raw_record(computer.id);
        if (!stored)
            continue;
        scan.add_secret(QStringLiteral("a repository password"),
                        stored->value(QStringLiteral("restic_password")).toString());
        for (const QJsonValue& storage : stored->value(QStringLiteral("storage")).toArray()) {
            for (const char* member : {"s3_key", "s3_secret"}) {
                // A missing member reads as an empty string, so storage without a key pair adds
                // nothing.
                const QString value = storage.toObject().value(QLatin1String(member)).toString();
                if (!value.isEmpty())
                    scan.add_secret(QStringLiteral("a storage key"), value);
            }
        }
    }
}

void verify_client_leaked_nothing(LeakWatch& watch, InitializedClient& client)
{
    watch.end_test();
    SecretScan scan;
    for (const DevServiceAccount& account : client.service().accounts())
        scan.add_secret(QStringLiteral("an account password"), account.password);
    add_storage_keys(scan, client.service(), get_computers().value_or(QList<ComputerRecord>()));
    watch.verify_nothing_leaked(scan);
}

}  // namespace corvantis::test
