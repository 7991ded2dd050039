#pragma once

#include <QString>

#include <utility>

namespace corvantis {

// The outcome of a step that either works or fails: written to a file, saved in the credential
// store, registered with the system, set up. A failure carries its reason, a text for the log or
// the person that never holds a secret. There is no default: every path names its outcome with
// success() or failure(), so that no forgotten branch reads as success. A plain value; any thread.
class [[nodiscard]] Result {
public:
    static Result success() { return Result(true, QString()); }
    static Result failure(QString error) { return Result(false, std::move(error)); }

    bool ok() const { return ok_; }
    // Why the step failed; empty on success.
    const QString& error() const { return error_; }
    explicit operator bool() const { return ok_; }

private:
    Result(bool ok, QString error)
        : ok_(ok)
        , error_(std::move(error))
    {
    }

    bool ok_;
    QString error_;
};

}  // namespace corvantis
