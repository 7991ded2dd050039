#include "engine/finishedrun.h"

#include "engine/enginelog.h"

namespace corvantis {

QString FinishedRun::summary() const
{
    const QString status = started ? QStringLiteral("exit code %1").arg(exit_code) : start_error;
    return QStringLiteral("command: %1; %2; stdout: %3; stderr: %4")
        .arg(describe_command(command), status, QString::fromUtf8(standard_output).simplified(),
             QString::fromUtf8(standard_error).simplified());
}

}  // namespace corvantis
