#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvantis {

// The argument vector as one line; arguments holding blanks or quotes are quoted.
QString describe_command(const QStringList& command);
// NAME=value pairs in name order, the values of secret names (core/secrets.h) masked.
QString describe_environment(const QProcessEnvironment& environment);

}  // namespace corvantis
