#pragma once

#include "backupfixture.h"
#include "devservicefixture.h"
#include "leakwatch.h"
#include "secretscan.h"
#include "servicefaults.h"
#include "signedinhome.h"

#include <QList>
#include <QString>

#include <memory>

namespace corvantis::test {

// What every fault suite sets up in initTestCase and takes down in cleanupTestCase: the watch over
// every way a secret could leave the program (leakwatch.h), a fresh local service with its storage
// and a private home folder in which the client has signed in or been through its first-time
// set-up, and the faults of that service (servicefaults.h), taken away after each test. The
// keyring is the private one that the suite's main starts (keyringtestmain.h). Test thread only;
// failures are QtTest failures of the calling test function.
class FaultSuite {
public:
    enum class Start {
        SignedIn,  // as after the first sign-in: the access token and nothing else
        Initialized,  // through the first-time set-up, with a small folder selected for backup
    };

    // The first of `accounts` signs in. What the set-up and the rest of initTestCase print is
    // watched as a test's output is, up to the first begin_test().
    explicit FaultSuite(Start start = Start::Initialized,
                        QList<DevServiceAccount> accounts = DevService::default_accounts());
    ~FaultSuite();
    FaultSuite(const FaultSuite&) = delete;
    FaultSuite& operator=(const FaultSuite&) = delete;

    // Whether the set-up worked; why not otherwise.
    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    LeakWatch& watch() { return watch_; }
    DevService& service();
    // Start::Initialized only.
    InitializedClient& client() { return *client_; }
    FaultyService& faults() { return *faults_; }

    // For a suite whose tests start every backup pass themselves: the schedule on "Manual", and the
    // last maintenance request today, so that a pass asks for maintenance only where a test moves
    // that date (a computer under maintenance is not backed up). Whether both were saved.
    bool leave_passes_to_the_tests();

    // init.
    void begin_test();
    // cleanup: takes every fault away, and ends the watch over the test's output even when that
    // fails.
    void end_test();

    // cleanupTestCase: fails the calling test for any secret the watch finds, of those in `scan`
    // and those of the suite: every account's password, the built-in tokens of every service the
    // faults started and the storage keys of the signed-in account's computers. Returns the scan,
    // which tells what it covered; an empty one, scanning nothing, when the set-up failed.
    SecretScan verify_nothing_leaked(SecretScan scan = {});

private:
    LeakWatch watch_;
    std::unique_ptr<SignedInHome> signed_in_;
    std::unique_ptr<InitializedClient> client_;
    std::unique_ptr<FaultyService> faults_;
    QString error_;
};

}  // namespace corvantis::test
