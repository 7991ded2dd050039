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
    // "backup" prints these lines, "snapshots" prints snapshots_output, everything else succeeds
    // silently. Backup lines that are directives do instead:
    //   "SLEEP n"             pause n seconds (TERM ends the engine at once);
    //   "AWAIT file|text"     wait (30 s at most) until the file holds the line text, so that the
    //                         lines after it follow the client's handling of the lines before it;
    //   "COPY from|to"        copy a file as it is at this moment.
    static QString scripted_backup(const QStringList& backup_lines, const QString& snapshots_output = "[]");
    // The directives, with the file names filled in.
    static QString await_line(const QString& file, const QString& text);
    static QString copy_line(const QString& from, const QString& to);
    // Fails its first `failures` runs ("flaky engine: attempt <n> refused" on standard error),
    // then hands every run over to the real engine.
    static QString failing_first(int failures);
    // Hands every run over to the real engine and notes "<command> begins" and "<command> ends" as
    // lines of the file "journal" in folder(). A run of the command `held` waits, before or after
    // the real engine's run as `hold` says, until the file "release" exists there; TERM ends it.
    enum class Hold { Before, After };
    static QString real_with_hold(const QString& held, Hold hold);
    // The folder that holds the engine: its journal and the release file lie there.
    QString folder() const;

private:
    void install(const QByteArray& script, bool executable);

    QTemporaryDir assets_;
    QByteArray previous_assets_;
    bool had_assets_ = false;
};

}  // namespace corvantis::test
