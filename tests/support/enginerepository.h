#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A repository of the real engine in a local folder, holding one snapshot of a tree of files
// whose paths inside the snapshot are "/<relative path>", each file holding its own relative path
// as content. Test thread only; every engine run waits for its end.
class EngineRepository {
public:
    // `byte_named_paths` are given as the bytes of their names, for names that are not UTF-8;
    // each such file holds those bytes.
    explicit EngineRepository(const QStringList& relative_paths, const QList<QByteArray>& byte_named_paths = {});
    ~EngineRepository();
    EngineRepository(const EngineRepository&) = delete;
    EngineRepository& operator=(const EngineRepository&) = delete;

    bool ready() const { return ready_; }
    // What an engine run on the repository needs in its environment.
    const QProcessEnvironment& environment() const { return environment_; }

    // The relative paths restored by "restore latest" with these further arguments, each with its
    // content; a single "engine failed" entry when the engine fails. `target_files` come first
    // into the target folder and are left as found unless the engine replaces them.
    QMap<QString, QByteArray> restore(const QStringList& arguments, const QMap<QString, QByteArray>& target_files = {});
    // Runs "restore latest --target `target`" with these further arguments; true when the engine
    // succeeded.
    bool restore_into(const QString& target, const QStringList& arguments);
    // The snapshot's node lines as the engine lists them, without the line describing it.
    QList<QByteArray> listing();

    // Writes a file of the backed-up tree anew (an empty content removes it) and backs the tree
    // up again; true when the engine succeeded.
    bool change_and_back_up(const QString& relative_path, const QByteArray& content);
    // Runs the engine on the repository with these arguments; its standard output into `output`.
    bool run(const QStringList& arguments, QByteArray* output = nullptr);

    // Runs the engine once for each list of arguments, all at once, and waits for them all; each
    // one's standard output into `outputs`. True when every run succeeded.
    bool run_side_by_side(const QList<QStringList>& runs, QList<QByteArray>* outputs);

    // What restoring `relative_paths` gives: each path with its own content.
    static QMap<QString, QByteArray> expected(const QStringList& relative_paths);

private:
    QTemporaryDir data_;
    QTemporaryDir repository_;
    QProcessEnvironment environment_;
    bool ready_ = false;
};
