/*
 * Runs the local service as a child process and steers it for a test. The constructor only settles
 * the storage, the tenant and the token; start() writes the accounts to a seed file, launches the
 * program and waits for the port file, whose number goes into base_url() and so into each later
 * request. Admin routes are called over HTTPS with libcurl, while changes to gateway users and
 * buckets go through the radosgw-admin tool and return false on REST storage.
 * apply_to_environment() belongs after the first start(), because the port is unknown before it.
 */
#include "devservicefixture.h"

#include "core/deployment.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>

namespace corvantis::test {
namespace {

constexpr int START_WAIT_MS = 30000;
constexpr int STOP_WAIT_MS = 10000;
constexpr qint64 TEN_GIB = 10LL * 1024 * 1024 * 1024;

QString random_letters(int count)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    // bounded(62) gives 0 to 61, the indexes of the 62 characters, so the string's closing null is
    // never picked.
    for (int i = 0; i < count; ++i)
        text.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    return text;
}

QString random_token()
{
    return QStringLiteral("7|") + random_letters(48);
}

}  // namespace

QMap<QString, QString> read_gateway_settings(const QString& path)
{
    QMap<QString, QString> settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the first = splits a line, so A=b=c gives A the value b=c. Lines without = or with
        // nothing before it are skipped, and a repeated name keeps its last value.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            settings.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return settings;
}

namespace {

// libcurl may call this several times for one answer, so the data is appended. Returning any
// number other than the bytes received would make it abort the transfer.
size_t append_to(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// One deleter serves both kinds of libcurl pointer; the pointer's type picks the matching clean-up
// function.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

QList<DevServiceAccount> DevService::default_accounts()
{
    return {{QStringLiteral("alice"), QStringLiteral("alice-password"), TEN_GIB},
            {QStringLiteral("Bob.Builder"), QStringLiteral("bob.builder-password"), TEN_GIB}};
}

DevService::Storage DevService::storage_under_test()
{
    // A variable that is set but empty counts as unset and selects REST.
    return qEnvironmentVariableIsEmpty("CORVANTIS_TEST_CEPH") ? Storage::Rest : Storage::Ceph;
}

DevService::DevService(QList<DevServiceAccount> accounts, int maintenance_seconds, Certificate certificate)
    : accounts_(std::move(accounts))
    , storage_(storage_under_test())
    , maintenance_seconds_(maintenance_seconds)
    , certificate_(certificate)
    , auth_token_(random_token())
{
    if (storage_ == Storage::Ceph) {
        gateway_ = read_gateway_settings(qEnvironmentVariable("CORVANTIS_TEST_CEPH"));
        // Gateway users and buckets are both named inside the tenant, so a random one keeps test
        // objects that share a cluster from touching each other's data.
        tenant_ = QStringLiteral("t") + random_letters(12);
    }
}

DevService::~DevService()
{
    // The destructor's body runs before the members are destroyed, so the service is told to end
    // before its temporary folder is deleted.
    stop();
}

// Checks the program, the folder and the gateway settings before launching anything, then polls
// for the port file for up to 30 seconds. Each failure leaves its reason in error_, which is
// cleared at the next attempt.
bool DevService::start()
{
    error_.clear();
    const QString program = QStringLiteral(CORVANTIS_TEST_DEVSERVICE);
    if (program.isEmpty() || !QFile::exists(program)) {
        error_ = QStringLiteral("the service program is not built: ") + program;
        return false;
    }
    if (!dir_.isValid() || !write_seed_file()) {
        error_ = QStringLiteral("cannot prepare the temporary folder");
        return false;
    }
    if (storage_ == Storage::Ceph && gateway_.value(QStringLiteral("CEPH_GATEWAY_HTTPS")).isEmpty()) {
        error_ = QStringLiteral("no Ceph gateway is described in ") + qEnvironmentVariable("CORVANTIS_TEST_CEPH");
        return false;
    }
    const QString port_file = dir_.filePath(QStringLiteral("port"));
    // A port file left by an earlier run would be found at once and taken as proof that the new
    // process is serving.
    QFile::remove(port_file);
    // port_ is 0 at the first start, which leaves the choice of port to the service. After a
    // successful start it holds the real number, so a restart asks for the same port and addresses
    // already handed out stay valid.
    QStringList arguments{QStringLiteral("--port"),
                          QString::number(port_),
                          QStringLiteral("--port-file"),
                          port_file,
                          QStringLiteral("--cert"),
                          tls_file(QStringLiteral(".pem")),
                          QStringLiteral("--key"),
                          tls_file(QStringLiteral(".key")),
                          QStringLiteral("--seed"),
                          dir_.filePath(QStringLiteral("seed.json")),
                          QStringLiteral("--state-dir"),
                          state_dir(),
                          QStringLiteral("--auth-token"),
                          auth_token_,
                          QStringLiteral("--maintenance-seconds"),
                          QString::number(maintenance_seconds_)};
    if (storage_ == Storage::Ceph) {
        arguments << QStringLiteral("--ceph-gateway") << gateway_.value(QStringLiteral("CEPH_GATEWAY_HTTPS"))
                  << QStringLiteral("--ceph-conf") << gateway_.value(QStringLiteral("CEPH_CONF"))
                  << QStringLiteral("--ceph-tenant") << tenant_ << QStringLiteral("--ceph-ca")
                  << QStringLiteral(CORVANTIS_TEST_TLS_DIR "/ca.pem");
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs when the service is restarted. Merged channels
    // bring its error output into the same file, which output_tail() reads.
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("service.log")), QIODevice::Append);
    process_.start(program, arguments);
    if (!process_.waitForStarted()) {
        error_ = QStringLiteral("cannot start the service: ") + process_.errorString();
        return false;
    }
    // The port file appears once the service listens and its storage server answers.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < START_WAIT_MS) {
        QFile file(port_file);
        if (file.open(QIODevice::ReadOnly)) {
            port_ = file.readAll().trimmed().toInt();
            return true;
        }
        // This wait is also the pause between two looks at the port file, and it notices a service
        // that exits early without sitting out the full 30 seconds.
        if (process_.waitForFinished(50)) {
            error_ = QStringLiteral("the service ended at start:\n") + output_tail();
            return false;
        }
    }
    error_ = QStringLiteral("the service did not start in time:\n") + output_tail();
    // The process may still be running without having answered; ending it leaves process_ free for
    // another start().
    stop();
    return false;
}

void DevService::stop()
{
    // This makes stop() harmless when the service was never started, has already ended or is
    // stopped twice, as happens when a test stops it before the destructor does.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // A service that ignores the polite request for 10 seconds is killed, so the call can block
    // for about 20 seconds at worst.
    if (!process_.waitForFinished(STOP_WAIT_MS)) {
        process_.kill();
        process_.waitForFinished(STOP_WAIT_MS);
    }
}

bool DevService::is_running() const
{
    return process_.state() == QProcess::Running;
}

QString DevService::base_url() const
{
    // The host has to be a name the certificate covers, because admin_request() verifies it.
    return QStringLiteral("https://localhost:%1").arg(port_);
}

QString DevService::ca_file() const
{
    // This switches on certificate_ just as tls_file() does, so the authority always belongs to
    // the certificate presented and admin calls can verify the service in both modes.
    return QStringLiteral(CORVANTIS_TEST_TLS_DIR)
        + (certificate_ == Certificate::Trusted ? QStringLiteral("/ca.pem") : QStringLiteral("/stranger-ca.pem"));
}

QString DevService::tls_file(const QString& extension) const
{
    return QStringLiteral(CORVANTIS_TEST_TLS_DIR)
        + (certificate_ == Certificate::Trusted ? QStringLiteral("/server") : QStringLiteral("/stranger-server"))
        + extension;
}

QString DevService::state_dir() const
{
    return dir_.filePath(QStringLiteral("state"));
}

QString DevService::storage_dir() const
{
    return dir_.filePath(QStringLiteral("state/storage"));
}

void DevService::apply_to_environment() const
{
    // These values apply to the whole process and are not restored here. The address contains the
    // port, so a call before the first successful start() would publish port 0.
    qputenv("CORVANTIS_BASE_AUTH_URL", base_url().toUtf8());
    qputenv("CORVANTIS_BASE_AUTH_TOKEN", auth_token_.toUtf8());
    qputenv("CORVANTIS_CA_FILE", ca_file().toUtf8());
    qputenv("CORVANTIS_IS_DEV", "false");
    corvantis::reload_deployment();
}

QStringList DevService::repository_objects(const QJsonObject& record) const
{
    QStringList names;
    if (storage_ == Storage::Rest) {
        // The record's uuid serves as the repository's path below the storage folder. Names are
        // made relative to that folder, which gives the same form as object names in a bucket,
        // such as locks/ followed by an id.
        const QString folder = storage_dir() + QLatin1Char('/') + record.value(QStringLiteral("uuid")).toString();
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            names << QDir(folder).relativeFilePath(files.next());
    } else {
        QByteArray listing;
        // Without --max-entries the tool would cut a long listing at its own default. A failed
        // command gives an empty list, which a caller cannot tell from an empty repository.
        if (!run_gateway_admin({QStringLiteral("bucket"), QStringLiteral("list"),
                                QStringLiteral("--bucket=") + bucket_path(record),
                                QStringLiteral("--max-entries=1000000")},
                               &listing))
            return names;
        for (const QJsonValue& entry : QJsonDocument::fromJson(listing).array())
            names << entry.toObject().value(QStringLiteral("name")).toString();
    }
    // Sorting gives both storages the same order, so lists taken at different times can be
    // compared directly.
    names.sort();
    return names;
}

QStringList DevService::repository_locks(const ComputerRecord& record) const
{
    // The ^ anchor matters: a plain text filter would also accept names that contain locks/
    // further along.
    return repository_objects(record).filter(QRegularExpression(QStringLiteral("^locks/")));
}

bool DevService::set_gateway_secret(const QString& username, const QString& access_key, const QString& secret)
{
    return run_gateway_admin({QStringLiteral("key"), QStringLiteral("create"),
                              QStringLiteral("--uid=") + gateway_user(username), QStringLiteral("--key-type=s3"),
                              QStringLiteral("--access-key=") + access_key, QStringLiteral("--secret-key=") + secret});
}

bool DevService::remove_gateway_key(const QString& username, const QString& access_key)
{
    return run_gateway_admin({QStringLiteral("key"), QStringLiteral("rm"),
                              QStringLiteral("--uid=") + gateway_user(username), QStringLiteral("--key-type=s3"),
                              QStringLiteral("--access-key=") + access_key});
}

bool DevService::suspend_gateway_user(const QString& username, bool suspended)
{
    return run_gateway_admin({QStringLiteral("user"), suspended ? QStringLiteral("suspend") : QStringLiteral("enable"),
                              QStringLiteral("--uid=") + gateway_user(username)});
}

bool DevService::remove_bucket(const ComputerRecord& record)
{
    // radosgw-admin refuses to remove a bucket that still holds objects unless it is told to purge
    // them.
    return run_gateway_admin({QStringLiteral("bucket"), QStringLiteral("rm"),
                              QStringLiteral("--bucket=") + bucket_path(record.json),
                              QStringLiteral("--purge-objects")});
}

// Blocks for up to 60 seconds. The result is true only for a normal exit with code 0; a tool that
// cannot be started or takes too long gives false and leaves output untouched, while a tool that
// exits with an error still has its output copied.
bool DevService::run_gateway_admin(const QStringList& arguments, QByteArray* output) const
{
    if (storage_ != Storage::Ceph)
        return false;
    QProcess admin;
    // Callers parse the standard output as JSON, so warnings on the error channel must not be
    // mixed into it.
    admin.setProcessChannelMode(QProcess::SeparateChannels);
    admin.start(QStringLiteral("radosgw-admin"),
                QStringList{QStringLiteral("-c"), gateway_.value(QStringLiteral("CEPH_CONF"))} + arguments);
    if (!admin.waitForFinished(60000))
        return false;
    if (output)
        *output = admin.readAllStandardOutput();
    return admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
}

// The service names its users after the accounts' lower-cased names, in its tenant.
QString DevService::gateway_user(const QString& username) const
{
    // The form is tenant$user: Bob.Builder in tenant tX becomes tX$bob.builder.
    return tenant_ + QLatin1Char('$') + username.toLower();
}

QString DevService::bucket_path(const QJsonObject& record) const
{
    // Buckets are written tenant/bucket, with a slash where users have a dollar sign. A record
    // with user_id 3 and id 12 in tenant tX gives tX/3-12.
    return tenant_ + QLatin1Char('/') + QString::number(record.value(QStringLiteral("user_id")).toInteger())
        + QLatin1Char('-') + QString::number(record.value(QStringLiteral("id")).toInteger());
}

bool DevService::fault(const DevServiceFault& fault)
{
    // Only the path is always sent; other fields are added when they differ from their defaults. A
    // fault with status 503 and count 2 thus sends path, status and count, and leaves the method
    // and the delay out.
    QJsonObject description{{QStringLiteral("path"), fault.path_pattern}};
    if (!fault.method.isEmpty())
        description.insert(QStringLiteral("method"), QString::fromLatin1(fault.method));
    if (fault.status != 0)
        description.insert(QStringLiteral("status"), fault.status);
    if (fault.delay_ms != 0)
        description.insert(QStringLiteral("delay_ms"), fault.delay_ms);
    if (!fault.body.isEmpty())
        description.insert(QStringLiteral("body"), fault.body);
    if (fault.count != 0)
        description.insert(QStringLiteral("count"), fault.count);
    if (fault.after != 0)
        description.insert(QStringLiteral("after"), fault.after);
    // Only 200 counts as accepted. When no answer arrives the status stays 0, so this and the
    // other admin calls return false for that as well.
    return admin_request("POST", QStringLiteral("/_admin/faults"), description).status == 200;
}

bool DevService::clear_faults()
{
    return admin_request("DELETE", QStringLiteral("/_admin/faults")).status == 200;
}

bool DevService::drop_computer(qint64 id)
{
    return admin_request("DELETE", QStringLiteral("/_admin/backups/%1").arg(id)).status == 200;
}

bool DevService::set_quota(const QString& username, qint64 quota_bytes)
{
    return admin_request("PUT", QStringLiteral("/_admin/quota"),
                         {{QStringLiteral("username"), username}, {QStringLiteral("quota_bytes"), quota_bytes}})
               .status
        == 200;
}

bool DevService::set_storage_url(const QString& url)
{
    return admin_request("PUT", QStringLiteral("/_admin/storage_url"), {{QStringLiteral("url"), url}}).status == 200;
}

bool DevService::set_maintenance(qint64 id, bool on)
{
    return admin_request("PUT", QStringLiteral("/_admin/backups/%1/maintenance").arg(id),
                         {{QStringLiteral("maintenance"), on}})
               .status
        == 200;
}

std::optional<QJsonObject> DevService::raw_record(qint64 id)
{
    const AdminAnswer answer = admin_request("GET", QStringLiteral("/_admin/backups/%1").arg(id));
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // An error answer may be a JSON object too, so the status is checked along with the shape. A
    // body that does not parse gives a null document, which fails isObject().
    if (answer.status != 200 || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Plain libcurl with this service's authority, so that the admin calls work whatever the
// deployment settings of the test are.
DevService::AdminAnswer DevService::admin_request(const QByteArray& method, const QString& path,
                                                  const QJsonObject& body)
{
    // The status stays 0 unless a complete answer arrives, which callers see as a failure.
    AdminAnswer answer;
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        return answer;
    CURL* curl = handle.get();
    const QByteArray url = (base_url() + path).toUtf8();
    const QByteArray ca = ca_file().toLocal8Bit();
    const QByteArray authorization = "Authorization: Bearer " + auth_token_.toUtf8();
    // Every call carries a body, so that the service always sees a Content-Length.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, authorization.constData()));
    // curl_slist_append() returns the head of the same list, so ownership is released first;
    // otherwise reset() would free the list it had just extended.
    headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Setting POSTFIELDS below turns the request into a POST; this option replaces the verb, so
    // PUT and DELETE can carry a body too.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads of the
    // test process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (method != "GET") {
        // libcurl keeps only this pointer and does not copy the data, so payload has to live until
        // curl_easy_perform() returns. The same holds for the header list.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    // A transfer that breaks off can leave part of a body behind, but its status is not read and
    // stays 0.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

bool DevService::write_seed_file() const
{
    QJsonArray seed;
    for (const DevServiceAccount& account : accounts_) {
        seed.append(QJsonObject{{QStringLiteral("username"), account.username},
                                {QStringLiteral("password"), account.password},
                                {QStringLiteral("quota_bytes"), account.quota_bytes}});
    }
    QFile file(dir_.filePath(QStringLiteral("seed.json")));
    // The file is flushed and closed when this function returns, before start() launches the
    // program that reads it. An empty account list still writes its brackets, so it passes the
    // size check.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(seed).toJson()) > 0;
}

QString DevService::output_tail() const
{
    QFile file(dir_.filePath(QStringLiteral("service.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray output = file.readAll();
    // Keeps the last 2000 bytes, enough for an error message. The log is appended to across
    // restarts, so after a short run the tail can include lines from the run before.
    return QString::fromUtf8(output.right(2000));
}

}  // namespace corvantis::test
