/*
 * Puts a shell script where the program looks for its engine and points the assets variable at
 * that private folder until the object ends. The static functions only build script text for the
 * constructor; nothing runs until a client starts the engine. Each start is a new shell process,
 * so whatever must last between runs, or be seen by the test, is kept in files beside the script:
 * the process id, the count of attempts, the journal and the release file.
 */
#include "fakeengine.h"

#include <QDir>
#include <QFile>

namespace corvantis::test {

FakeEngine::FakeEngine(const QString& script)
{
    // The expansion cuts the last slash and what follows it from the script's path, so
    // "/tmp/a/bin/corvantis.exe" gives "/tmp/a/bin". It is done by the shell itself and needs no
    // tool.
    install("#!/bin/sh\nhere=${0%/*}\n" + script.toUtf8(), true);
}

FakeEngine::FakeEngine(Broken broken)
{
    // A missing engine is asked for with an empty script, for which install() creates no file.
    if (broken == Broken::NotExecutable)
        install("#!/bin/sh\necho never\n", false);
    else
        install(QByteArray(), false);
}

FakeEngine::~FakeEngine()
{
    if (had_assets_)
        qputenv("CORVANTIS_ASSETS_DIR", previous_assets_);
    else
        qunsetenv("CORVANTIS_ASSETS_DIR");
}

void FakeEngine::install(const QByteArray& script, bool executable)
{
    // The flag tells a variable set to nothing from an unset one, as qgetenv returns an empty
    // array for both. Both values must be read before the variable is replaced below.
    had_assets_ = qEnvironmentVariableIsSet("CORVANTIS_ASSETS_DIR");
    previous_assets_ = qgetenv("CORVANTIS_ASSETS_DIR");
    const QDir assets(assets_.path());
    assets.mkpath(QStringLiteral("bin"));
    // These folders are links to the shared assets, while "bin" is a real folder, so what a script
    // writes beside itself stays private.
    for (const char* shared : {"img", "translations", "misc"})
        QFile::link(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/") + QLatin1String(shared),
                    assets.filePath(QLatin1String(shared)));
    if (!script.isEmpty()) {
        QFile engine(assets.filePath(QStringLiteral("bin/corvantis.exe")));
        if (engine.open(QIODevice::WriteOnly)) {
            engine.write(script);
            // Closed before anyone can start it, because Linux refuses to execute a file that is
            // open for writing.
            engine.close();
            QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            if (executable)
                permissions |= QFileDevice::ExeOwner;
            engine.setPermissions(permissions);
        }
    }
    qputenv("CORVANTIS_ASSETS_DIR", assets_.path().toLocal8Bit());
}

qint64 FakeEngine::last_pid() const
{
    QFile file(QDir(assets_.path()).filePath(QStringLiteral("bin/engine-pid")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The script's echo adds a line end, which is trimmed before the conversion; text that is not
    // a number gives 0.
    return file.readAll().trimmed().toLongLong();
}

QString FakeEngine::reporting()
{
    // The kernel separates the entries of environ with null bytes, which tr turns into lines. The
    // file shows the environment the shell was started with, so the script's own variable "here"
    // is not in it.
    return QStringLiteral("/usr/bin/tr '\\0' '\\n' < /proc/$$/environ\n"
                          "echo \"-- arguments\"\n"
                          "for argument in \"$@\"; do\n"
                          "    echo \"$argument\"\n"
                          "done\n"
                          "echo \"report-engine error output\" >&2\n"
                          "printf 'last line without end'\n");
}

// SLEEP runs in the background because a shell handles TERM during "wait" at once, but after a
// foreground command only when that ends. The trap also kills the sleeper and exits with 143,
// which is 128 + 15. AWAIT looks for a whole, literal line and gives up after 600 tries of 0.05 s,
// then carries on with the next line. No backup line may equal END_OF_BACKUP_OUTPUT, which would
// end the input early.
QString FakeEngine::scripted_backup(const QStringList& backup_lines, const QString& snapshots_output)
{
    // Quoted here-documents keep every line as written, whatever quotes or dollars it holds.
    return QStringLiteral("echo $$ > \"$here/engine-pid\"\n"
                          "trap '[ -n \"$pause\" ] && kill $pause 2>/dev/null; exit 143' TERM\n"
                          "case \"$1\" in\n"
                          "  backup)\n"
                          "    while IFS= read -r line; do\n"
                          "      case \"$line\" in\n"
                          "        SLEEP\\ *) /bin/sleep \"${line#SLEEP }\" & pause=$!; wait $pause; pause= ;;\n"
                          "        AWAIT\\ *) rest=${line#AWAIT }; tries=0\n"
                          "          until /bin/grep -qxF -- \"${rest#*|}\" \"${rest%%|*}\" 2>/dev/null"
                          " || [ $tries -ge 600 ]; do\n"
                          "            /bin/sleep 0.05; tries=$((tries + 1))\n"
                          "          done ;;\n"
                          "        COPY\\ *) rest=${line#COPY }; /bin/cp \"${rest%%|*}\" \"${rest#*|}\" ;;\n"
                          "        *) printf '%s\\n' \"$line\" ;;\n"
                          "      esac\n"
                          "    done <<'END_OF_BACKUP_OUTPUT'\n")
        + backup_lines.join(QLatin1Char('\n'))
        + QStringLiteral("\nEND_OF_BACKUP_OUTPUT\n"
                         "    ;;\n"
                         "  snapshots) /bin/cat <<'END_OF_SNAPSHOTS_OUTPUT'\n")
        + snapshots_output
        + QStringLiteral("\nEND_OF_SNAPSHOTS_OUTPUT\n"
                         "    ;;\n"
                         "esac\n"
                         "exit 0\n");
}

// The script splits at the first bar: "log|a|b" means the file "log" and the text "a|b". The text
// may therefore hold bars, the file name may not.
QString FakeEngine::await_line(const QString& file, const QString& text)
{
    return QStringLiteral("AWAIT ") + file + QLatin1Char('|') + text;
}

QString FakeEngine::copy_line(const QString& from, const QString& to)
{
    return QStringLiteral("COPY ") + from + QLatin1Char('|') + to;
}

QString FakeEngine::failing_first(int failures)
{
    // With failures = 2, the first runs read 0 and 1 and are refused; the third reads 2 and goes
    // through. The "exec" replaces the shell, so the real engine keeps the process id and receives
    // signals directly.
    return QStringLiteral(
               "count=$(/bin/cat \"$here/attempts\" 2>/dev/null || echo 0)\n"
               "echo $((count + 1)) > \"$here/attempts\"\n"
               "if [ \"$count\" -lt %1 ]; then echo \"flaky engine: attempt $count refused\" >&2; exit 1; fi\n"
               "exec '%2' \"$@\"\n")
        .arg(failures)
        .arg(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"));
}

QString FakeEngine::real_with_hold(const QString& held, Hold hold)
{
    const QString wait = QStringLiteral("until [ -e \"$here/release\" ]; do /bin/sleep 0.05; done\n");
    // "begins" is noted before either hold, so a test can see that a held run has started; with
    // Hold::After, "ends" appears only once it is released. The status is saved at once, since the
    // next test command would overwrite it. The release file is not removed here, so while it
    // exists later runs pass without waiting.
    return QStringLiteral("echo \"$1 begins\" >> \"$here/journal\"\n"
                          "if [ \"$1\" = '%1' ] && [ %2 = before ]; then %3fi\n"
                          "'%4' \"$@\"\n"
                          "status=$?\n"
                          "if [ \"$1\" = '%1' ] && [ %2 = after ]; then %3fi\n"
                          "echo \"$1 ends\" >> \"$here/journal\"\n"
                          "exit $status\n")
        .arg(held, hold == Hold::Before ? QStringLiteral("before") : QStringLiteral("after"), wait,
             QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"));
}

QString FakeEngine::folder() const
{
    return QDir(assets_.path()).filePath(QStringLiteral("bin"));
}

}  // namespace corvantis::test
