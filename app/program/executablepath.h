#pragma once

#include <QString>

namespace corvantis {

// The running executable's absolute path from the name it was started by (argv[0]), found the way
// the starting shell or launcher found it: a name with a folder separator is a path, taken from
// the working folder when relative; a bare name was looked up on the PATH. The registrations and
// the relaunch start this path later from another folder, so a bare name must not be taken as
// one in the working folder. Called once at start, before any thread; never fails: a bare name
// missing from the PATH is taken from the working folder.
QString absolute_executable_path(const QString& started_as);

}  // namespace corvantis
