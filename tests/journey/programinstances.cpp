/*
 * Starts a program, finds its live instances below this process and stops them, including those
 * that outlive the one that launched them. running() is the centre: it scans /proc and notes in
 * adopted_ each instance that QProcess does not own, so that reap_adopted() can collect it later.
 * Waiting and stopping repeat that scan rather than keep a list.
 */
#include "programinstances.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvantis::test {
namespace {

constexpr int POLL_MS = 100;
constexpr int STOP_MS = 15000;

QString output_file(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// Each process's parent, read from /proc/<pid>/stat: the field after the parenthesised name,
// which may itself hold blanks and parentheses, so the last ")" ends it.
QMap<qint64, qint64> parents()
{
    QMap<qint64, qint64> parent_of;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // For "12 (a) b) S 77 ..." this skips the last parenthesis and the blank, leaving state S
        // and parent 77. An empty read gives a single field and is passed over below.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended already; only its parent's collection is missing.
        if (fields.size() > 1 && fields.at(0) != "Z")
            parent_of.insert(pid, fields.at(1).toLongLong());
    }
    return parent_of;
}

// Climbs from parent to parent and stops at process 1 or an unknown parent (0). The map is not a
// picture of a single moment, so the limit of 32 steps also ends any loop in it.
bool below_this_process(qint64 pid, const QMap<qint64, qint64>& parent_of)
{
    const qint64 self = ::getpid();
    qint64 ancestor = parent_of.value(pid, 0);
    for (int depth = 0; depth < 32 && ancestor > 1; ++depth) {
        if (ancestor == self)
            return true;
        ancestor = parent_of.value(ancestor, 0);
    }
    return false;
}

}  // namespace

// canonicalFilePath() is empty when the file does not exist, which start() checks. As a child
// subreaper this process becomes the parent of orphaned descendants, so they stay below it and can
// be collected.
ProgramInstances::ProgramInstances(QString program, QString output_folder)
    : program_(QFileInfo(program).canonicalFilePath())
    , output_folder_(std::move(output_folder))
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Stopping comes first: without the subreaper role, new orphans would go to another parent, out of
// running()'s sight.
ProgramInstances::~ProgramInstances()
{
    stop();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool ProgramInstances::start(const QProcessEnvironment& environment)
{
    if (program_.isEmpty()) {
        error_ = QStringLiteral("the program is not built");
        return false;
    }
    QDir().mkpath(output_folder_);
    first_ = std::make_unique<QProcess>();
    first_->setProcessEnvironment(environment);
    first_->setStandardOutputFile(output_file(output_folder_, QStringLiteral("program-stdout.txt")));
    first_->setStandardErrorFile(output_file(output_folder_, QStringLiteral("program-stderr.txt")));
    first_->start(program_, {});
    if (!first_->waitForStarted()) {
        error_ = QStringLiteral("cannot start the program: ") + first_->errorString();
        return false;
    }
    return true;
}

QList<qint64> ProgramInstances::running()
{
    reap_adopted();
    const QMap<qint64, qint64> parent_of = parents();
    QList<qint64> live;
    for (auto it = parent_of.cbegin(); it != parent_of.cend(); ++it) {
        const qint64 pid = it.key();
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program_
            || !below_this_process(pid, parent_of))
            continue;
        live.append(pid);
        // QProcess collects its own child; a waitpid() for it here could take the exit status
        // away.
        if (!first_ || pid != first_->processId())
            adopted_.insert(pid);
    }
    return live;
}

bool ProgramInstances::wait_until_all_ended(int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!running().isEmpty()) {
        if (waited.elapsed() > timeout_ms)
            return false;
        if (first_)
            first_->waitForFinished(0);
        QThread::msleep(POLL_MS);
    }
    if (first_)
        first_->waitForFinished(STOP_MS);
    return true;
}

QByteArray ProgramInstances::output() const
{
    QByteArray text;
    for (const QString& name : {QStringLiteral("program-stdout.txt"), QStringLiteral("program-stderr.txt")}) {
        QFile file(output_file(output_folder_, name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

// Asks with SIGTERM, then kills what is left after STOP_MS. The second list is read anew, since
// instances may have started or ended meanwhile.
void ProgramInstances::stop()
{
    const QList<qint64> live = running();
    for (const qint64 pid : live)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!wait_until_all_ended(STOP_MS)) {
        for (const qint64 pid : running())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        wait_until_all_ended(STOP_MS);
    }
    reap_adopted();
}

// waitpid() gives 0 while a child still runs, so it stays in the set. A collected child is
// dropped, and so is a process that is not a direct child (-1), such as a grandchild with a living
// parent; running() adds that one again while it lives.
void ProgramInstances::reap_adopted()
{
    for (auto it = adopted_.begin(); it != adopted_.end();) {
        if (::waitpid(static_cast<pid_t>(*it), nullptr, WNOHANG) != 0)
            it = adopted_.erase(it);
        else
            ++it;
    }
}

}  // namespace corvantis::test
