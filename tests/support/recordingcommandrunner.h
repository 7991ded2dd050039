#pragma once

#include "platform/commandrunner.h"
#include "scopedoverrides.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvantis::test {

// Stands in for the system's command runner for the life of the object: records every command
// (a native command line exactly as it would reach the program) and registry write instead of running them, answers
// commands with prepared standard output, and keeps the registry values that were written. Safe to use from several
// threads.
class RecordingCommandRunner final : public CommandRunner {
public:
    struct NativeCommand {
        QString program;
        QString command_line;
        bool operator==(const NativeCommand&) const = default;
    };
    struct RegistryWrite {
        QString key;
        QString name;
        QString value;
        bool operator==(const RegistryWrite&) const = default;
    };

    RecordingCommandRunner() = default;
    RecordingCommandRunner(const RecordingCommandRunner&) = delete;
    RecordingCommandRunner& operator=(const RecordingCommandRunner&) = delete;

    CommandResult run(const QStringList& command) override;
    bool start_detached(const QStringList& command) override;
    bool start_detached_native(const QString& program, const QString& command_line) override;
    bool set_user_registry_value(const QString& key, const QString& name, const QString& value) override;

    // Every run command that begins with `prefix` gets this standard output (and exit status 0).
    void answer(const QStringList& prefix, const QByteArray& standard_output);
    // Registry writes fail from now on.
    void refuse_registry_writes();
    // Called during each run, before it returns: lets a test look at files that exist only then.
    void on_run(std::function<void(const QStringList&)> observer);

    QList<QStringList> commands() const;
    QList<QStringList> detached_commands() const;
    QList<NativeCommand> detached_native_commands() const;
    QList<RegistryWrite> registry_writes() const;
    // The values now in the pretend registry, by key and name.
    QMap<QPair<QString, QString>, QString> registry() const;
    // Forgets the recorded calls; the pretend registry keeps its values.
    void clear();

private:
    mutable QMutex mutex_;
    QList<QStringList> commands_;
    QList<QStringList> detached_;
    QList<NativeCommand> detached_native_;
    QList<RegistryWrite> registry_writes_;
    QMap<QPair<QString, QString>, QString> registry_;
    QList<QPair<QStringList, QByteArray>> answers_;
    bool refuse_registry_ = false;
    std::function<void(const QStringList&)> observer_;
    // Last, so that the runner is withdrawn before anything it uses goes away.
    ScopedCommandRunner installed_{*this};
};

}  // namespace corvantis::test
