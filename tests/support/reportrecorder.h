#pragma once

#include "recordingendpoint.h"

#include <QString>
#include <QStringList>

namespace corvantis::test {

// Sends the program's error reports to a recording endpoint for the life of the object, so that a
// test can see which reports a path sent; afterwards reports go nowhere, as in every other test.
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    // Sends what is queued, then gives each report's text: the message, or the exception's type
    // name and message.
    QStringList reports();

private:
    RecordingEndpoint endpoint_;
};

}  // namespace corvantis::test
