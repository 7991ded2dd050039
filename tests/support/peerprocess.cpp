/*
 * Ties child processes to the life of their parent and stops them in two stages.
 */
#include "peerprocess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace corvantis::test {
namespace {

constexpr int STOP_MS = 10000;

}  // namespace

void end_with_parent(QProcess& process)
{
    // Runs in the child before the program is executed, and the setting outlasts that exec.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void stop_peer(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(STOP_MS)) {
        process->kill();
        process->waitForFinished(STOP_MS);
    }
}

}  // namespace corvantis::test
