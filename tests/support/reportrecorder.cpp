/*
 * Routes the program's error reports to a local endpoint by changing the report address in the
 * environment, reloading the deployment and initialising sentry again. reports() flushes first,
 * then turns each request body the endpoint recorded into one line of text. The destructor goes
 * through the same steps with no address.
 */
#include "reportrecorder.h"

#include "core/deployment.h"
#include "reports/sentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis::test {
namespace {

constexpr int FLUSH_MS = 10000;

void send_reports_to(const QByteArray& address)
{
    if (address.isEmpty())
        qunsetenv("CORVANTIS_REPORT_ADDRESS");
    else
        qputenv("CORVANTIS_REPORT_ADDRESS", address);
    reload_deployment();
    sentry::init();
}

// Without a formatted message the first exception is used: type "std::runtime_error" and value
// "disk full" give "std::runtime_error disk full". An event with neither gives a single blank.
QString text_of(const QJsonObject& event)
{
    const QString message
        = event.value(QStringLiteral("message")).toObject().value(QStringLiteral("formatted")).toString();
    if (!message.isEmpty())
        return message;
    const QJsonObject exception = event.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray()
                                      .first()
                                      .toObject();
    return exception.value(QStringLiteral("type")).toString() + QLatin1Char(' ')
        + exception.value(QStringLiteral("value")).toString();
}

}  // namespace

ReportRecorder::ReportRecorder()
{
    send_reports_to(
        QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/7").arg(endpoint_.port()).toUtf8());
}

ReportRecorder::~ReportRecorder()
{
    // Runs before endpoint_ is destroyed, so the address is withdrawn while the endpoint still
    // listens.
    send_reports_to(QByteArray());
}

QStringList ReportRecorder::reports()
{
    sentry::flush(FLUSH_MS);
    QStringList texts;
    // The endpoint never drops a request, so a second call returns the earlier reports again,
    // followed by new ones.
    for (const RecordedRequest& request : endpoint_.requests())
        texts.append(text_of(QJsonDocument::fromJson(request.body).object()));
    return texts;
}

}  // namespace corvantis::test
