#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace corvantis::test {

// An engine stand-in for the cases the real engine will not produce on demand. For its lifetime
// the program's assets folder (CORVANTIS_ASSETS_DIR) is a private folder whose pictures and
// catalogues are the build's and whose engine is a POSIX shell script; at its end the earlier
// assets setting comes back, set or unset as it was. The child's environment holds no search
// path, so scripts name every tool by its full path; `$here` is the engine's own folder.
class FakeEngine {
public:
    // The engine runs `script`, the text after "#!/bin/sh".
    explicit FakeEngine(const QString& script);
    enum class Broken { Missing, NotExecutable };
    explicit FakeEngine(Broken broken);
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // The process id that the running or last engine recorded (scripts from scripted_backup do).
    qint64 last_pid() const;

    // Prints its environment (one NAME=value per line), "-- arguments", its arguments one per
    // line, writes "report-engine error output" to standard error and ends with a last line
    // that has no line end.
    static QString reporting();
    // "backup" prints these lines (a line "SLEEP n" pauses n seconds instead; TERM ends it at
    // once), "snapshots" prints an empty list, everything else succeeds silently.
    static QString scripted_backup(const QStringList& backup_lines);
    // Fails its first `failures` runs ("flaky engine: attempt <n> refused" on standard error),
    // then hands every run over to the real engine.
    static QString failing_first(int failures);

private:
    void install(const QByteArray& script, bool executable);

    QTemporaryDir assets_;
    QByteArray previous_assets_;
    bool had_assets_ = false;
};

}  // namespace corvantis::test
