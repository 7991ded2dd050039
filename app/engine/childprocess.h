#pragma once

#include "engine/engineerroroutput.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace corvantis {

// Prepares a QProcess for an engine child: the argument vector passed to the system without a
// shell, the given environment as the child's whole environment, the client's own working folder
// and standard input, and on Windows no console window.
void prepare_engine_child(QProcess& process, const QStringList& command, const QProcessEnvironment& environment);

// The text for a child that could not be started.
QString start_failure_text(const QStringList& command, const QProcess& process);
// The text for a child that was not started because the calling thread's work is being stopped.
QString stopped_before_start_text(const QStringList& command);

// Waits for a started child's exit in bounded steps, passing its standard error on through
// error_output as it comes. Once the calling thread's work is asked to stop (stop_requested) or
// the storage has failed the run, the child is asked to end and killed when it has not within the
// grace time.
void wait_for_child_exit(QProcess& process, EngineErrorOutput& error_output);

// How long an engine child asked to end may take to release its repository lock before it is killed.
constexpr int CHILD_STOP_GRACE_MS = 10000;
// The longest single blocking wait on a child, so that a stop request is served promptly.
constexpr int CHILD_WAIT_STEP_MS = 100;

}  // namespace corvantis
