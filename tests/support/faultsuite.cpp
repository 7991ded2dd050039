#include "faultsuite.h"

#include "core/clock.h"
#include "core/config.h"
#include "service/api.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>

#include <utility>

namespace corvantis::test {
namespace {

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
                const QString value = storage.toObject().value(QLatin1String(member)).toString();
                if (!value.isEmpty())
                    scan.add_secret(QStringLiteral("a storage key"), value);
            }
        }
    }
}

}  // namespace

FaultSuite::FaultSuite(Start start, QList<DevServiceAccount> accounts)
{
    watch_.begin_test();
    if (start == Start::Initialized) {
        client_ = std::make_unique<InitializedClient>();
        error_ = client_->error();
    } else {
        const QString username = accounts.value(0).username;
        signed_in_ = std::make_unique<SignedInHome>(username, std::move(accounts));
        error_ = signed_in_->error();
    }
    faults_ = std::make_unique<FaultyService>(service());
}

FaultSuite::~FaultSuite() = default;

DevService& FaultSuite::service()
{
    return client_ ? client_->service() : signed_in_->service();
}

bool FaultSuite::leave_passes_to_the_tests()
{
    return config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"))
        && config().set(key::MAINTENANCE_DATE, current_time().date().toString(Qt::ISODate));
}

void FaultSuite::begin_test()
{
    watch_.begin_test();
}

void FaultSuite::end_test()
{
    const auto ended = qScopeGuard([this] { watch_.end_test(); });
    QVERIFY2(faults_->clear(), qPrintable(faults_->error()));
}

SecretScan FaultSuite::verify_nothing_leaked(SecretScan scan)
{
    watch_.end_test();
    if (!ready())
        return {};
    for (const DevServiceAccount& account : service().accounts())
        scan.add_secret(QStringLiteral("an account password"), account.password);
    for (const QString& token : faults_->built_in_tokens())
        scan.add_secret(QStringLiteral("a built-in token"), token);
    add_storage_keys(scan, service(), get_computers().value_or(QList<ComputerRecord>()));
    watch_.verify_nothing_leaked(scan);
    return scan;
}

}  // namespace corvantis::test
