#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include <type_traits>

namespace corvantis {

// The program's one shared logger, "corvantis". Lines read
// "2026-12-15 02:42:22,123 INFO message". Safe to use and re-target from every thread.
class Logger {
public:
    void info(const QString& message) { write(QStringLiteral("INFO"), message); }
    void error(const QString& message) { write(QStringLiteral("ERROR"), message); }

    // Booleans read "True"/"False" and numbers are written in decimal, as the log has always shown them.
    template <typename Value, typename = std::enable_if_t<std::is_arithmetic_v<Value>>>
    void info(Value value)
    {
        info(text_of(value));
    }

    // Points the logger at the named file, replacing the one it had.
    void retarget(const QString& path);
    QString target() const;

    template <typename Value>
    static QString text_of(Value value)
    {
        if constexpr (std::is_same_v<Value, bool>)
            return value ? QStringLiteral("True") : QStringLiteral("False");
        else
            return QString::number(value);
    }

private:
    void write(const QString& level, const QString& message);

    mutable QMutex mutex_;
    QFile file_;
};

// Re-targets the shared logger to today's general log file and returns it, so that the first
// call after midnight moves every holder to the new day's file.
Logger& get_logger();

}  // namespace corvantis
