/*
 * Drives a Ceph object gateway by running command line tools and judging them by their exit code
 * and output. The calls that manage users and buckets pass through run_admin while a copy starts
 * rclone, but both end in run_tool, which starts the program, waits for it and collects the
 * result. Nothing is cached, so a caller blocks while the tool runs. An account's key pair works
 * on the gateway only once its user exists, which is what prepare sees to.
 */
#include "cephbuckets.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>

namespace corvantis::devservice {
namespace {

// Two minutes for each tool run, copies included; a run that takes longer is killed and counts as
// failed.
constexpr int TOOL_TIMEOUT_MS = 120000;
const QString REMOTE = QStringLiteral("gateway");

}  // namespace

QString bucket_of(const ComputerRecord& record)
{
    // User 7's computer 12 gives "7-12". The tenant is left out: rclone signs in as a user of the
    // tenant, while radosgw-admin needs the longer form from bucket_path.
    return QStringLiteral("%1-%2").arg(record.user_id).arg(record.id);
}

CephBuckets::CephBuckets(Settings settings)
    : settings_(std::move(settings))
{
}

bool CephBuckets::is_valid_tenant(const QString& tenant)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return pattern.match(tenant).hasMatch();
}

CephBuckets::ToolRun CephBuckets::run_tool(const QString& program, const QStringList& arguments,
                                           const QProcessEnvironment& environment) const
{
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard error stays apart, so that warnings of a tool can't mix into the JSON that
    // bytes_used parses.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // A tool that can't be started and one that overruns end alike: run still holds exit code -1
    // and no output. The second wait lets the killed process end before the QProcess is destroyed.
    if (!process.waitForStarted() || !process.waitForFinished(TOOL_TIMEOUT_MS)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() has no meaning after a crash, so -1 keeps a crash from passing for a success.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    return run;
}

CephBuckets::ToolRun CephBuckets::run_admin(const QStringList& arguments) const
{
    // Starts out empty instead of as a copy of the service's environment, so that variables such
    // as CEPH_ARGS can't change the call.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    return run_tool(QStringLiteral("radosgw-admin"), QStringList{QStringLiteral("-c"), settings_.conf_file} + arguments,
                    environment);
}

QString CephBuckets::user_of(const Account& account) const
{
    // The gateway's tools separate the tenant from a user with "$" but from a bucket with "/", as
    // in bucket_path.
    return settings_.tenant + QLatin1Char('$') + account.storage_name();
}

QString CephBuckets::bucket_path(const ComputerRecord& record) const
{
    return settings_.tenant + QLatin1Char('/') + bucket_of(record);
}

bool CephBuckets::prepare(const AccountStore& accounts)
{
    for (const auto& [id, account] : accounts.accounts()) {
        const ToolRun created = run_admin(
            {QStringLiteral("user"), QStringLiteral("create"), QStringLiteral("--uid=") + user_of(account),
             QStringLiteral("--display-name=") + account.username, QStringLiteral("--access-key=") + account.s3_key,
             QStringLiteral("--secret-key=") + account.s3_secret});
        // A user that exists already was made by an earlier start of this service.
        if (created.exit_code != 0 && created.exit_code != EEXIST)
            return false;
    }
    return true;
}

QJsonObject CephBuckets::storage_entry(const Account& account) const
{
    return {{QStringLiteral("type"), QStringLiteral("backup_ceph")},
            {QStringLiteral("upload_url"), settings_.gateway_url},
            {QStringLiteral("s3_key"), account.s3_key},
            {QStringLiteral("s3_secret"), account.s3_secret}};
}

bool CephBuckets::exists(const Account&, const ComputerRecord& record) const
{
    return run_admin(
               {QStringLiteral("bucket"), QStringLiteral("stats"), QStringLiteral("--bucket=") + bucket_path(record)})
               .exit_code
        == 0;
}

qint64 CephBuckets::bytes_used(const Account& account) const
{
    // --sync-stats brings the user's totals up to date from the bucket indexes first; without it
    // the figure may lag behind recent uploads.
    const ToolRun stats = run_admin({QStringLiteral("user"), QStringLiteral("stats"),
                                     QStringLiteral("--uid=") + user_of(account), QStringLiteral("--sync-stats")});
    const QJsonValue size = QJsonDocument::fromJson(stats.output)[QStringLiteral("stats")][QStringLiteral("size")];
    // Output that isn't JSON or lacks the number gives an undefined value here. The -1 keeps
    // "unknown" apart from the 0 of an account that stores nothing.
    if (stats.exit_code != 0 || !size.isDouble())
        return -1;
    return size.toInteger();
}

// rclone reaches the gateway as the account's own user, so that the copy resolves the bucket names
// inside the account's tenant as the engine does. Its environment is built here alone: the
// service's own may hold settings of other S3 clients that rclone would take up.
bool CephBuckets::replace_with_copy(const Account& account, const ComputerRecord& from, const ComputerRecord& to) const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
    environment.insert(QStringLiteral("SSL_CERT_FILE"), settings_.ca_file);
    // Gives names such as RCLONE_CONFIG_GATEWAY_TYPE, from which rclone defines the remote
    // "gateway", so the keys need not be written to a configuration file.
    const QString prefix = QStringLiteral("RCLONE_CONFIG_") + REMOTE.toUpper() + QLatin1Char('_');
    environment.insert(prefix + QStringLiteral("TYPE"), QStringLiteral("s3"));
    environment.insert(prefix + QStringLiteral("PROVIDER"), QStringLiteral("Ceph"));
    environment.insert(prefix + QStringLiteral("ENDPOINT"), settings_.gateway_url);
    environment.insert(prefix + QStringLiteral("ACCESS_KEY_ID"), account.s3_key);
    environment.insert(prefix + QStringLiteral("SECRET_ACCESS_KEY"), account.s3_secret);
    // sync also deletes from the target what the source lacks, so the target ends up equal to the
    // source and not merged with it. /dev/null keeps the user's own rclone configuration out.
    const ToolRun copied
        = run_tool(settings_.rclone,
                   {QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("sync"),
                    REMOTE + QLatin1Char(':') + bucket_of(from), REMOTE + QLatin1Char(':') + bucket_of(to)},
                   environment);
    return copied.exit_code == 0;
}

bool CephBuckets::remove(const Account& account, const ComputerRecord& record) const
{
    if (!exists(account, record))
        return true;
    // Without --purge-objects the gateway's tool refuses a bucket that still holds objects.
    return run_admin({QStringLiteral("bucket"), QStringLiteral("rm"), QStringLiteral("--bucket=") + bucket_path(record),
                      QStringLiteral("--purge-objects")})
               .exit_code
        == 0;
}

}  // namespace corvantis::devservice
