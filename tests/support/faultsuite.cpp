/*
 * Builds the surroundings of a suite in a fixed order: the output watch, then one of two kinds of
 * client with its service, then the faults on that service. Only one of client_ and signed_in_ is
 * set, and service() hides which. The faults are declared last in the class and so are destroyed
 * before the service they were built on.
 */
#include "faultsuite.h"

#include "core/clock.h"
#include "core/config.h"
#include "service/api.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>

#include <utility>

namespace corvantis::test {
FaultSuite::FaultSuite(Start start, QList<DevServiceAccount> accounts)
{
    watch_.begin_test();
    if (start == Start::Initialized) {
        client_ = std::make_unique<InitializedClient>();
        error_ = client_->error();
    } else {
        // The name is copied out first, because the list is moved away in the next statement.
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
    // QVERIFY2 returns from the function when it fails, so the guard is set up before it.
    const auto ended = qScopeGuard([this] { watch_.end_test(); });
    QVERIFY2(faults_->clear(), qPrintable(faults_->error()));
}

SecretScan FaultSuite::verify_nothing_leaked(SecretScan scan)
{
    // Comes before the early return, so the watch is ended even when the set-up failed.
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
