#include "engine/childprocess.h"

#include "platform/processflags.h"

namespace corvantis {

void prepare_engine_child(QProcess& process, const QStringList& command, const QProcessEnvironment& environment)
{
    process.setProgram(command.value(0));
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
#endif
}

QString start_failure_text(const QStringList& command, const QProcess& process)
{
    return QStringLiteral("The backup engine could not be started (%1): %2")
        .arg(command.value(0), process.errorString());
}

}  // namespace corvantis
