#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvantis {

// The environment variables whose values are secrets: they never reach a log line.
const QStringList& secret_environment_variables();

// The argument vector as one line; arguments holding blanks or quotes are quoted.
QString describe_command(const QStringList& command);
// NAME=value pairs in name order, secret values replaced by "***".
QString describe_environment(const QProcessEnvironment& environment);

}  // namespace corvantis
