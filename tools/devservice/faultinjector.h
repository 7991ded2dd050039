#pragma once

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <mutex>
#include <optional>
#include <string>

namespace corvantis::devservice {

enum class BodyFault {
    none,
    malformed,  // a body that is no JSON at all
    truncated,  // the first half of the real answer: a valid start, cut off
};

struct Fault {
    QString method;  // empty for any method
    QRegularExpression path;  // must match the whole request path
    int status = 0;  // 0 keeps the real status and answer
    int delay_ms = 0;
    BodyFault body = BodyFault::none;
    int remaining = -1;  // requests still to hit; -1 until cleared
    int passing = 0;  // matching requests still to let through untouched before the first hit
};

struct FaultParseResult {
    std::optional<Fault> fault;
    QString error;
};

// Faults that tests put on the API: a forced status, a delay, a spoilt body, for one method and
// path pattern, optionally for the next N requests only, optionally after letting the first M
// through (so that the second of two calls on one path can fail). The first matching fault wins.
class FaultInjector {
public:
    // {"method", "path", "status", "delay_ms", "body": "malformed"|"truncated", "count", "after"}
    static FaultParseResult parse(const QJsonObject& description);
    static void spoil_body(BodyFault fault, std::string& body);

    void add(Fault fault);
    void clear();
    // The fault for this request, counting it as one hit.
    std::optional<Fault> take(const QString& method, const QString& path);

private:
    std::mutex mutex_;
    QList<Fault> faults_;
};

}  // namespace corvantis::devservice
