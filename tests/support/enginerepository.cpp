/*
 * Fills a temporary folder with small files, backs it up with restic and reads back what a restore
 * or a listing gives. The constructor writes the files and then creates the repository with its
 * first snapshot. Later backups, restores and listings all end in run_side_by_side(), so every
 * child gets the same environment and the data folder as its working directory. That working
 * directory is what makes "backup ." mean the test's tree. Since most files hold their own path, a
 * map from restore() can be compared directly with one from expected().
 */
#include "enginerepository.h"

#include "bytenamedfiles.h"
#include "core/paths.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

void write(const QString& path, const QByteArray& content)
{
    // QFile creates a file but not its folders, so missing parents are made first; a file already
    // there is emptied when opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

}  // namespace

EngineRepository::EngineRepository(const QStringList& relative_paths, const QList<QByteArray>& byte_named_paths)
{
    for (const QString& relative_path : relative_paths)
        write(data_.filePath(relative_path), relative_path.toUtf8());
    // Only the folder goes through encodeName; the name is appended as raw bytes, because a
    // QString could not carry bytes that are not UTF-8 unchanged.
    for (const QByteArray& relative_path : byte_named_paths)
        corvantis::test::write_byte_named(QFile::encodeName(data_.path()) + '/' + relative_path, relative_path);
    environment_.insert("RESTIC_REPOSITORY", repository_.path());
    environment_.insert("RESTIC_PASSWORD", "engine-repository-test");
    environment_.insert("RESTIC_CACHE_DIR", repository_.path() + "-cache");
    // The order matters: a backup needs the repository that "init" makes, and is skipped when that
    // fails.
    ready_ = run({"init"}) && run({"backup", "."});
}

EngineRepository::~EngineRepository()
{
    // This body runs before data_ is destroyed, so the byte-named files are gone when
    // QTemporaryDir removes the rest through QString paths.
    corvantis::test::remove_byte_named_below(QFile::encodeName(data_.path()));
}

QMap<QString, QByteArray> EngineRepository::restore(const QStringList& arguments,
                                                    const QMap<QString, QByteArray>& target_files)
{
    QTemporaryDir target;
    for (auto file = target_files.begin(); file != target_files.end(); ++file)
        write(target.filePath(file.key()), file.value());
    // An empty map would look like a successful restore of nothing, so a failure gets an entry of
    // its own.
    if (!restore_into(target.path(), arguments))
        return {{"engine failed", {}}};
    QMap<QString, QByteArray> restored;
    // Without the Hidden flag, files whose names begin with a dot would be missing from the
    // result. Folders are walked but not reported, so an empty one leaves no trace.
    QDirIterator files(target.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        file.open(QIODevice::ReadOnly);
        restored.insert(QDir(target.path()).relativeFilePath(file.fileName()), file.readAll());
    }
    return restored;
}

bool EngineRepository::restore_into(const QString& target, const QStringList& arguments)
{
    QStringList command{"restore", "latest", "--target", target};
    command << arguments;
    return run(command);
}

bool EngineRepository::change_and_back_up(const QString& relative_path, const QByteArray& content)
{
    if (content.isEmpty())
        QFile::remove(data_.filePath(relative_path));
    else
        write(data_.filePath(relative_path), content);
    return run({"backup", "."});
}

QList<QByteArray> EngineRepository::listing()
{
    QByteArray output;
    if (!run({"ls", "latest", "--json"}, &output))
        return {};
    // Output of "S\nA\nB\n" splits into S, A, B and an empty piece after the last line end.
    // Dropping the first and then the empty ones leaves A and B.
    QList<QByteArray> lines = output.split('\n');
    if (!lines.isEmpty())
        lines.removeFirst();
    lines.removeAll(QByteArray());
    return lines;
}

QMap<QString, QByteArray> EngineRepository::expected(const QStringList& relative_paths)
{
    QMap<QString, QByteArray> files;
    for (const QString& relative_path : relative_paths)
        files.insert(relative_path, relative_path.toUtf8());
    return files;
}

bool EngineRepository::run(const QStringList& arguments, QByteArray* output)
{
    QList<QByteArray> outputs;
    const bool ok = run_side_by_side({arguments}, &outputs);
    if (output)
        *output = outputs.value(0);
    return ok;
}

bool EngineRepository::run_side_by_side(const QList<QStringList>& runs, QList<QByteArray>* outputs)
{
    // A QProcess can be neither copied nor moved, so the vector holds pointers and can grow while
    // earlier processes run.
    std::vector<std::unique_ptr<QProcess>> processes;
    // Every process is started before any is waited for; waiting inside this loop would run them
    // one after another.
    for (const QStringList& arguments : runs) {
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment_);
        process->setWorkingDirectory(data_.path());
        process->start(corvantis::RESTIC_PATH(), arguments);
    }
    bool ok = true;
    outputs->clear();
    for (const std::unique_ptr<QProcess>& process : processes) {
        process->waitForFinished(300000);
        outputs->append(process->readAllStandardOutput());
        if (process->exitCode() != 0)
            qWarning() << process->readAllStandardError();
        // Both checks are needed, as the exit code means nothing after a crash. The loop goes on
        // after a failure, so outputs keeps one entry for each run, in the order of runs.
        ok = ok && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    return ok;
}
