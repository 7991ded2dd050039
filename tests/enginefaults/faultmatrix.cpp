#include "faultmatrix.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/paths.h"
#include "devservicefixture.h"
#include "panel/failurenotices.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QTest>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace corvantis::test {

using namespace std::chrono_literals;

BackupPass::BackupPass()
    : thread(true, nullptr, 1h)
    , completed(&thread, &BackupThread::backup_complete)
    , api_errors(&thread, &BackupThread::api_error)
    , space_limits(&thread, &BackupThread::space_limit)
    , ended(&thread, &BackupThread::pass_ended)
{
    thread.start();
}

BackupPass::~BackupPass()
{
    thread.cancel();
    thread.wait(PASS_TIMEOUT_MS);
}

QList<BackupThread::Outcome> BackupPass::outcomes() const
{
    QList<BackupThread::Outcome> list;
    for (const QList<QVariant>& arguments : ended)
        list << arguments.at(0).value<BackupThread::Outcome>();
    return list;
}

bool BackupPass::wait_for_end()
{
    QDeadlineTimer deadline(PASS_TIMEOUT_MS);
    while (!deadline.hasExpired()) {
        if (!ended.isEmpty() && !thread.backup_running())
            return true;
        QTest::qWait(50);
    }
    return false;
}

QByteArray file_content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString engine_log()
{
    return QString::fromUtf8(
        file_content(QDir(LOGS_PATH())
                         .filePath(QStringLiteral("backup-") + current_time().date().toString(Qt::ISODate)
                                   + QStringLiteral(".txt"))));
}

QList<qint64> descendants_with(const QByteArray& fragment)
{
    // Parents from /proc/<pid>/stat: the field after the parenthesised name, which may itself hold
    // blanks and parentheses, so the last ")" ends it.
    QMap<qint64, qint64> parent_of;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended already; only its parent's wait is missing.
        if (fields.size() > 1 && fields.at(0) != "Z")
            parent_of.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> found;
    const qint64 self = getpid();
    for (auto it = parent_of.cbegin(); it != parent_of.cend(); ++it) {
        qint64 ancestor = it.value();
        for (int depth = 0; depth < 32 && ancestor > 1 && ancestor != self; ++depth)
            ancestor = parent_of.value(ancestor, 0);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        if (ancestor != self || !cmdline.open(QIODevice::ReadOnly))
            continue;
        if (cmdline.readAll().replace('\0', ' ').contains(fragment))
            found.append(it.key());
    }
    return found;
}

DescriptorCapture::DescriptorCapture(int descriptor)
    : descriptor_(descriptor)
{
    std::fflush(nullptr);
    if (!file_.open())
        return;
    saved_ = ::dup(descriptor_);
    ::dup2(file_.handle(), descriptor_);
}

DescriptorCapture::~DescriptorCapture()
{
    if (saved_ < 0)
        return;
    const QByteArray captured = text();
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    for (qsizetype written = 0; written < captured.size();) {
        const ssize_t step = ::write(descriptor_, captured.constData() + written, size_t(captured.size() - written));
        if (step <= 0)
            break;
        written += step;
    }
}

QByteArray DescriptorCapture::text()
{
    std::fflush(nullptr);
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return reader.readAll();
}

void SuiteWitness::capture_begin()
{
    capture_end();
    output_capture_ = std::make_unique<DescriptorCapture>(STDOUT_FILENO);
    error_capture_ = std::make_unique<DescriptorCapture>(STDERR_FILENO);
}

void SuiteWitness::capture_end()
{
    if (output_capture_)
        output_.append(output_capture_->text());
    if (error_capture_)
        error_.append(error_capture_->text());
    output_capture_.reset();
    error_capture_.reset();
}

void SuiteWitness::verify_no_secret_leaked(DevService& service, const QString& password, qint64 computer_id)
{
    SecretScan scan;
    scan.add_secret(QStringLiteral("account password"), password);
    scan.add_secret(QStringLiteral("access token"), config().get(key::AUTH_TOKEN));
    scan.add_secret(QStringLiteral("built-in token"), service.auth_token());
    const std::optional<QJsonObject> record = service.raw_record(computer_id);
    QVERIFY(record);
    scan.add_secret(QStringLiteral("storage password"), record->value(QStringLiteral("restic_password")).toString());
    for (const QJsonValue& storage : record->value(QStringLiteral("storage")).toArray()) {
        for (const QString& key : {QStringLiteral("s3_key"), QStringLiteral("s3_secret")}) {
            if (storage.toObject().contains(key))
                scan.add_secret(QStringLiteral("storage ") + key, storage.toObject().value(key).toString());
        }
    }

    QDirIterator files(HOME_PATH(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file != CONFIG_PATH())
            scan.scan_file(file);
    }
    scan.scan_text(QStringLiteral("standard output"), output_);
    scan.scan_text(QStringLiteral("standard error"), error_);
    // The local service is the test's peer, given its built-in token on its command line; only
    // what runs on the program's behalf is looked at.
    const QByteArray peer = QByteArrayLiteral(CORVANTIS_TEST_DEVSERVICE);
    int engine_lines = 0;
    for (const QByteArray& line : command_lines_.command_lines()) {
        if (line.startsWith(peer))
            continue;
        engine_lines += line.startsWith(QByteArrayLiteral(CORVANTIS_TEST_ASSETS_DIR)) ? 1 : 0;
        scan.scan_text(QStringLiteral("command line ") + QString::fromUtf8(line), line);
    }
    const QStringList received = reports_.reports();
    for (const QString& report : received)
        scan.scan_text(QStringLiteral("error report ") + report.left(80), report.toUtf8());

    const QString hits = scan.hits().join(QLatin1Char('\n'));
    QVERIFY2(scan.hits().isEmpty(), qPrintable(hits));
    QVERIFY2(scan.scanned().filter(LOGS_PATH()).size() >= 2, qPrintable(scan.scanned().join(QLatin1Char('\n'))));
    QVERIFY2(engine_lines > 0, "no engine command line was seen");
    QVERIFY(!output_.isEmpty());
}

QStringList notice_titles(const QList<BackupThread::Outcome>& outcomes)
{
    FailureNotices notices;
    notices.pass_ended(BackupThread::Outcome::Succeeded, current_time());
    QStringList titles;
    for (const BackupThread::Outcome outcome : outcomes) {
        const std::optional<FailureNotice> notice = notices.pass_ended(outcome, current_time());
        titles << (notice ? notice->title : QStringLiteral("-"));
    }
    return titles;
}

}  // namespace corvantis::test
