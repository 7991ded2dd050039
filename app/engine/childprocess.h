#pragma once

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

}  // namespace corvantis
