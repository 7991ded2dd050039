#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <memory>

namespace corvantis::test {

// The built program run as a person runs it, with every instance that follows from that start: a
// logout ends the first instance and starts a detached successor. Standard output and error go to
// files, which the successor inherits, so both instances' output can be read afterwards. The
// process becomes a subreaper of its orphans while the object lives, so the successor and its
// engine children stay below it, where a command-line watcher sees them and where they can be
// ended by process id. One thread; start() fails with error() set.
class ProgramInstances {
public:
    ProgramInstances(QString program, QString output_folder);
    ~ProgramInstances();
    ProgramInstances(const ProgramInstances&) = delete;
    ProgramInstances& operator=(const ProgramInstances&) = delete;

    bool start(const QProcessEnvironment& environment);
    QString error() const { return error_; }

    // The live instances below this process (not yet ended), as process ids.
    QList<qint64> running();
    // Polls until no instance runs any more.
    bool wait_until_all_ended(int timeout_ms);
    // Everything every instance wrote to its standard output and error.
    QByteArray output() const;
    // Asks each live instance to end, then kills what is left, and collects the ended ones.
    void stop();

private:
    void reap_adopted();

    QString program_;
    QString output_folder_;
    QString error_;
    std::unique_ptr<QProcess> first_;
    // Instances started by another instance, which this process adopted and must collect.
    QSet<qint64> adopted_;
};

}  // namespace corvantis::test
