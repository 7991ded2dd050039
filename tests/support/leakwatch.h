#pragma once

#include "reportrecorder.h"
#include "secretscan.h"
#include "service/computerrecord.h"
#include "standardoutputcapture.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis::test {

class DevService;
class InitializedClient;

// Watches, for the life of a suite, every way a secret could leave the program: the command lines
// of the processes it starts, the error reports it sends (to a recorder, for the life of this
// object), and its standard output and error, captured around each test and echoed back at the
// test's end so that the test log still shows them. Each access token that the configuration held
// at the end of a test is kept. At the end, verify_nothing_leaked() looks through all of it and
// through the files the program wrote in its home folder. The test thread only.
class LeakWatch {
public:
    LeakWatch();
    ~LeakWatch();
    LeakWatch(const LeakWatch&) = delete;
    LeakWatch& operator=(const LeakWatch&) = delete;

    // Around each test (init and cleanup).
    void begin_test();
    void end_test();

    // The reports received so far.
    QStringList reports() { return reports_.reports(); }

    // Looks through the files the program wrote in its home folder (but config.ini, which keeps
    // the access token by design, and the engine's cache), the output, the command lines (but the
    // local service's, which is given its token on its own, and the object gateway's administration,
    // which the service and the suites run with the storage keys they manage) and the reports for the secrets added
    // to `scan` and every access token kept. Fails the calling test for each one found, and when
    // the general log was not among what it looked at.
    void verify_nothing_leaked(SecretScan& scan);

private:
    CommandLineWatcher command_lines_{25};
    ReportRecorder reports_;
    std::unique_ptr<StandardOutputCapture> output_;
    std::unique_ptr<StandardOutputCapture> error_;
    QByteArray captured_output_;
    QByteArray captured_error_;
    QSet<QString> access_tokens_;
};

// Adds to `scan` the repository password and any S3 key pair of each of the computers, as the
// service stores them.
void add_storage_keys(SecretScan& scan, DevService& service, const QList<ComputerRecord>& computers);

// Ends the test's watch and looks through it for the passwords of the client's service accounts
// and the keys of its computers' repositories.
void verify_client_leaked_nothing(LeakWatch& watch, InitializedClient& client);

}  // namespace corvantis::test
