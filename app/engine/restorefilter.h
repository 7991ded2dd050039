#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvantis {

// The include filters that make the engine restore exactly the chosen paths of a snapshot.
//
// The engine reads an include as a glob pattern, so every character that a pattern would read
// as a wildcard is escaped and each pattern matches its own path alone (and, as a folder,
// everything below it). A path below another chosen path adds nothing and is left out. A
// selection too long for a command line goes into a pattern file in a private folder that lives
// as long as this object: keep it until the engine has ended. Such a file cannot hold a line
// break or keep trailing blanks or "$" as they are, so those are written in a form the engine
// reads back exactly, and a path with a line break stays on the command line.
//
// A path with an empty name in it (a "//", or a "/" at its end) names no entry and gets no
// pattern: as a pattern it would take in a whole folder. No paths means no filter: the engine
// restores the whole snapshot, so chosen paths that leave no pattern must not reach the engine
// (arguments() is empty then). Failures (the pattern file cannot be written) are kept in error(),
// with an empty argument list.
class RestoreFilter {
public:
    // One pattern for each chosen path that no other chosen folder holds.
    explicit RestoreFilter(const QStringList& paths);
    // Patterns as the engine reads them, the wildcards of names already in brackets
    // (include_pattern), each passed on as it is.
    static RestoreFilter from_patterns(const QStringList& patterns);

    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // The engine's arguments: "--include" pairs and/or one "--include-file".
    const QStringList& arguments() const { return arguments_; }

private:
    RestoreFilter() = default;
    void build(const QStringList& patterns);

    std::unique_ptr<QTemporaryDir> folder_;
    QStringList arguments_;
    QString error_;
};

// A glob pattern that matches `path` and nothing else of its folder; a U+FFFD of the engine's
// listing matches the byte it stands for.
QString include_pattern(const QString& path);

// Whether `path` names one entry of a snapshot: absolute, and "/" or no name in it empty.
bool names_an_entry(QStringView path);

// The chosen paths without those that a chosen folder above them already brings back, in the
// order given, each once.
QStringList covering_paths(const QStringList& paths);

// The longest selection, in characters of its patterns, passed on the command line; a longer one
// goes through a pattern file. It keeps the whole command well inside the shortest system limit.
constexpr qsizetype INCLUDE_ARGUMENTS_LIMIT = 8000;

}  // namespace corvantis
