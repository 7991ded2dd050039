/*
 * Runs a command in a child process that has its own D-Bus session, keyring and home folder, and
 * reports how it ended. The environment and arguments are prepared before the fork, so the child
 * has little left to do but replace itself. A marker in that environment is what
 * inside_private_keyring() looks for, which keeps a program that restarts itself from doing so
 * endlessly. The temporary folder belongs to the parent and lasts until the wait is over.
 */
#include "keyringsession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace corvantis::test {
namespace {

constexpr char SESSION_MARKER[] = "CORVANTIS_PRIVATE_KEYRING";

// An empty unlock password would leave the daemon without a login collection to store into.
constexpr char START_UNLOCKED_KEYRING[]
    = R"(printf corvantis-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@")";

bool make_private_folder(const QString& path)
{
    // Access is cut down to the owner, as the XDG rules demand of a runtime folder.
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// This process's environment with the given variables replaced, in the form execvpe takes.
QList<QByteArray> environment_with(const QList<QPair<QByteArray, QString>>& replacements)
{
    QList<QByteArray> environment;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('='));
        const bool replaced = std::any_of(replacements.begin(), replacements.end(),
                                          [&name](const auto& replacement) { return replacement.first == name; });
        // The old entry is left out because, with two entries of the same name, a lookup could
        // find the old value.
        if (!replaced)
            environment.append(variable);
    }
    for (const auto& [name, value] : replacements)
        environment.append(name + '=' + value.toLocal8Bit());
    return environment;
}

// The pointers lead into the byte arrays themselves, so the list must outlive them and stay
// unchanged. The null at the end is how exec finds the end of the array.
std::vector<char*> pointers_to(QList<QByteArray>& strings)
{
    std::vector<char*> pointers;
    for (QByteArray& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool inside_private_keyring()
{
    return !qEnvironmentVariableIsEmpty(SESSION_MARKER);
}

int run_in_private_keyring(const QStringList& command)
{
    QTemporaryDir session_folder;
    const QDir folder(session_folder.path());
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    if (!session_folder.isValid() || !make_private_folder(runtime))
        return 127;
    QList<QByteArray> environment = environment_with({
        {SESSION_MARKER, session_folder.path()},
        {"HOME", session_folder.path()},
        {"XDG_DATA_HOME", folder.filePath(QStringLiteral("data"))},
        {"XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config"))},
        {"XDG_CACHE_HOME", folder.filePath(QStringLiteral("cache"))},
        {"XDG_RUNTIME_DIR", runtime},
    });
    // The last "sh" becomes $0 of the inline script, so the command starts at $1: for {"suite",
    // "-v"}, "$@" is exactly those two words. Without it the program name would be swallowed.
    QList<QByteArray> arguments = {"dbus-run-session", "--", "sh", "-c", START_UNLOCKED_KEYRING, "sh"};
    for (const QString& argument : command)
        arguments.append(argument.toLocal8Bit());
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);

    const pid_t child = ::fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        // The session must not outlive a test run that was killed for taking too long.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execvpe(argv.front(), argv.data(), envp.data());
        // Reached only when exec failed. Plain write and _exit are used so that the child neither
        // flushes output buffered by the parent nor runs the destructor that removes the folder.
        constexpr char failure[] = "cannot start dbus-run-session for a private keyring\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, failure, sizeof failure - 1);
        ::_exit(127);
    }
    int status = 0;
    // A signal handled by the parent can interrupt the wait while the child still runs, so EINTR
    // means try again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    // A child ended by SIGTERM, signal 15, gives 143, as a shell would report it.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace corvantis::test
