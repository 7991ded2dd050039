/*
 * Turns JSON descriptions into faults and decides for each request whether one applies. parse only
 * checks and converts; a fault takes effect once add has put it in the list, where take looks it
 * up and counts it down. The list and its counters are shared between threads under one mutex,
 * while parse and spoil_body touch neither.
 */
#include "faultinjector.h"

namespace corvantis::devservice {
namespace {

constexpr int LONGEST_DELAY_MS = 600000;

}  // namespace

FaultParseResult FaultInjector::parse(const QJsonObject& description)
{
    Fault fault;
    // take compares methods exactly, so its caller has to pass them in upper case. A missing
    // method ends up empty, like "*", and matches any.
    fault.method = description.value(QStringLiteral("method")).toString().toUpper();
    if (fault.method == QLatin1String("*"))
        fault.method.clear();
    const QString pattern = description.value(QStringLiteral("path")).toString();
    fault.path = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    if (pattern.isEmpty() || !fault.path.isValid())
        return {std::nullopt, QStringLiteral("\"path\" must be a valid regular expression.")};

    fault.status = description.value(QStringLiteral("status")).toInt(0);
    fault.delay_ms = description.value(QStringLiteral("delay_ms")).toInt(0);
    fault.remaining = description.value(QStringLiteral("count")).toInt(-1);
    fault.passing = description.value(QStringLiteral("after")).toInt(0);
    const QString body = description.value(QStringLiteral("body")).toString();
    if (body == QLatin1String("malformed"))
        fault.body = BodyFault::malformed;
    else if (body == QLatin1String("truncated"))
        fault.body = BodyFault::truncated;
    else if (!body.isEmpty())
        return {std::nullopt, QStringLiteral("\"body\" must be \"malformed\" or \"truncated\".")};

    // A count of 0 is refused because such a fault could never hit, and -1 is the one negative
    // count allowed, for no limit.
    if ((fault.status != 0 && (fault.status < 100 || fault.status > 599)) || fault.delay_ms < 0
        || fault.delay_ms > LONGEST_DELAY_MS || fault.remaining == 0 || fault.remaining < -1 || fault.passing < 0)
        return {std::nullopt, QStringLiteral("\"status\", \"delay_ms\", \"count\" or \"after\" is out of range.")};
    if (fault.status == 0 && fault.delay_ms == 0 && fault.body == BodyFault::none)
        return {std::nullopt, QStringLiteral("A fault needs a status, a delay or a body.")};
    return {fault, {}};
}

void FaultInjector::spoil_body(BodyFault fault, std::string& body)
{
    switch (fault) {
    case BodyFault::none:
        break;
    case BodyFault::malformed:
        body = "<html><body>Bad Gateway</body></html>";
        break;
    case BodyFault::truncated:
        // Ten bytes become the first five. Half of a single byte would be an empty body, so "{"
        // stands in as a start of JSON that is cut off.
        body = body.size() < 2 ? std::string("{") : body.substr(0, body.size() / 2);
        break;
    }
}

void FaultInjector::add(Fault fault)
{
    const std::lock_guard lock(mutex_);
    faults_.append(std::move(fault));
}

void FaultInjector::clear()
{
    const std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultInjector::take(const QString& method, const QString& path)
{
    const std::lock_guard lock(mutex_);
    for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
        if ((!fault->method.isEmpty() && fault->method != method) || !fault->path.match(path).hasMatch())
            continue;
        // A request let through ends the search, so later faults that match it too are not tried.
        // With "after" 1 and "count" 1 the first request passes, the second is hit and the fault
        // is gone by the third.
        if (fault->passing > 0) {
            --fault->passing;
            return std::nullopt;
        }
        // Copied first, since erase would leave the iterator invalid. A remaining of -1 fails the
        // test below and is never counted down.
        const Fault hit = *fault;
        if (fault->remaining > 0 && --fault->remaining == 0)
            faults_.erase(fault);
        return hit;
    }
    return std::nullopt;
}

}  // namespace corvantis::devservice
