/*
 * Turns a termination signal into an ordinary event of the Qt main loop: the handler's byte makes
 * the pipe readable, the notifier fires in the GUI thread, and only there is the end requested.
 */
#include "program/terminationsignals.h"

#include "core/programend.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvantis {

#ifdef Q_OS_UNIX
namespace {

int wake_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int)
{
    const char byte = 1;
    // The write end does not block, so when signals fill the pipe a byte is lost instead of the
    // handler hanging.
    [[maybe_unused]] const auto written = ::write(wake_pipe[1], &byte, 1);
}

}  // namespace

void quit_on_termination_signals()
{
    // A read end other than -1 marks an earlier call, so a repeat changes nothing.
    if (wake_pipe[0] != -1 || ::pipe(wake_pipe) != 0)
        return;
    ::fcntl(wake_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(wake_pipe[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK);
    auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(wake_pipe[0], &byte, 1);
        request_program_end(0);
    });
    // Installed last, so that the handler cannot run before its pipe exists.
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
#else
void quit_on_termination_signals()
{
}
#endif

}  // namespace corvantis
