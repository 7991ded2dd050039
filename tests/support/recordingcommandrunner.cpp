/*
 * Records commands and registry writes in lists instead of carrying them out, and reports success
 * unless registry writes were refused. Prepared answers and the observer shape what run() does;
 * the getters return copies of the lists. One mutex guards all of this state, since calls may come
 * from several threads.
 */
#include "recordingcommandrunner.h"

#include <QMutexLocker>

namespace corvantis::test {

CommandResult RecordingCommandRunner::run(const QStringList& command)
{
    CommandResult result;
    result.started = true;
    result.exit_code = 0;
    // Copied under the lock but called after its release: the mutex is not recursive, so an
    // observer that calls commands() would otherwise deadlock.
    std::function<void(const QStringList&)> observer;
    {
        QMutexLocker lock(&mutex_);
        commands_ << command;
        for (const auto& [prefix, output] : answers_) {
            // The first matching prefix wins: with answers for {"a"} and then {"a", "b"}, the
            // command "a b" gets the first. An empty prefix matches every command.
            if (command.mid(0, prefix.size()) == prefix) {
                result.standard_output = output;
                break;
            }
        }
        observer = observer_;
    }
    if (observer)
        observer(command);
    return result;
}

bool RecordingCommandRunner::start_detached(const QStringList& command)
{
    QMutexLocker lock(&mutex_);
    detached_ << command;
    return true;
}

bool RecordingCommandRunner::start_detached_native(const QString& program, const QString& command_line)
{
    QMutexLocker lock(&mutex_);
    detached_native_ << NativeCommand{program, command_line};
    return true;
}

bool RecordingCommandRunner::set_user_registry_value(const QString& key, const QString& name, const QString& value)
{
    QMutexLocker lock(&mutex_);
    // Recorded before the refusal is checked, so registry_writes() also shows refused attempts
    // while registry() does not.
    registry_writes_ << RegistryWrite{key, name, value};
    if (refuse_registry_)
        return false;
    registry_.insert({key, name}, value);
    return true;
}

void RecordingCommandRunner::answer(const QStringList& prefix, const QByteArray& standard_output)
{
    QMutexLocker lock(&mutex_);
    answers_ << qMakePair(prefix, standard_output);
}

void RecordingCommandRunner::refuse_registry_writes()
{
    QMutexLocker lock(&mutex_);
    refuse_registry_ = true;
}

void RecordingCommandRunner::on_run(std::function<void(const QStringList&)> observer)
{
    QMutexLocker lock(&mutex_);
    observer_ = std::move(observer);
}

QList<QStringList> RecordingCommandRunner::commands() const
{
    QMutexLocker lock(&mutex_);
    return commands_;
}

QList<QStringList> RecordingCommandRunner::detached_commands() const
{
    QMutexLocker lock(&mutex_);
    return detached_;
}

QList<RecordingCommandRunner::NativeCommand> RecordingCommandRunner::detached_native_commands() const
{
    QMutexLocker lock(&mutex_);
    return detached_native_;
}

QList<RecordingCommandRunner::RegistryWrite> RecordingCommandRunner::registry_writes() const
{
    QMutexLocker lock(&mutex_);
    return registry_writes_;
}

QMap<QPair<QString, QString>, QString> RecordingCommandRunner::registry() const
{
    QMutexLocker lock(&mutex_);
    return registry_;
}

void RecordingCommandRunner::clear()
{
    QMutexLocker lock(&mutex_);
    // Prepared answers, the observer and a refusal of registry writes also stay in force.
    commands_.clear();
    detached_.clear();
    detached_native_.clear();
    registry_writes_.clear();
}

}  // namespace corvantis::test
