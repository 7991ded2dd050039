#include "engine/restorefilter.h"

#include "core/atomicfile.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace corvantis {
namespace {

// Wildcards of the engine's patterns. A wildcard in brackets stands for itself on every system,
// where a backslash escape would not (Windows reads it as a folder separator).
bool is_wildcard(QChar character)
{
    return character == u'*' || character == u'?' || character == u'[' || character == u'\\';
}

// The engine writes each byte of a name that is not UTF-8 as U+FFFD, so the name it lists is not
// the name it matches, and U+FFFD as it is matches none of those bytes. In brackets, where the
// engine compares whole characters, it matches one such byte and U+FFFD itself: every name that
// the listing shows alike.
bool stands_for_unreadable_bytes(QChar character)
{
    return character == QChar::ReplacementCharacter;
}

QString in_brackets(QStringView characters)
{
    if (characters == u"\\")
        return QStringLiteral("[\\\\]");
    return u'[' + characters.toString() + u']';
}

bool has_line_break(const QString& pattern)
{
    return pattern.contains(u'\n') || pattern.contains(u'\r');
}

// The engine trims each line of a pattern file and replaces "$name" in it with the environment's
// value; "$" in brackets and a blank at the end in brackets come through as themselves. A "$" or a
// blank of a pattern is always a name's own character, never inside a bracket.
QString file_line(const QString& pattern)
{
    QString line = QString(pattern).replace(QStringLiteral("$"), QStringLiteral("[$]"));
    if (!line.isEmpty() && line.back().isSpace())
        line = line.chopped(1) + in_brackets(QStringView(line).right(1));
    return line;
}

bool below_any(const QString& path, const QSet<QString>& folders)
{
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1)) {
        if (folders.contains(path.left(slash)))
            return true;
    }
    return path != QLatin1String("/") && folders.contains(QStringLiteral("/"));
}

}  // namespace

QStringList covering_paths(const QStringList& paths)
{
    const QSet<QString> chosen(paths.begin(), paths.end());
    QStringList covering;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (!below_any(path, chosen) && !seen.contains(path)) {
            seen.insert(path);
            covering.append(path);
        }
    }
    return covering;
}

QString include_pattern(const QString& path)
{
    QString pattern;
    pattern.reserve(path.size());
    for (const QChar character : path) {
        if (is_wildcard(character) || stands_for_unreadable_bytes(character))
            pattern += in_brackets(QStringView(&character, 1));
        else
            pattern += character;
    }
    return pattern;
}

bool names_an_entry(QStringView path)
{
    if (!path.startsWith(u'/'))
        return false;
    return path.size() == 1 || (!path.endsWith(u'/') && !path.contains(u"//"));
}

RestoreFilter::RestoreFilter(const QStringList& paths)
{
    QStringList patterns;
    for (const QString& path : covering_paths(paths)) {
        if (names_an_entry(path))
            patterns << include_pattern(path);
    }
    build(patterns);
}

RestoreFilter RestoreFilter::from_patterns(const QStringList& patterns)
{
    RestoreFilter filter;
    filter.build(patterns);
    return filter;
}

void RestoreFilter::build(const QStringList& patterns)
{
    qsizetype length = 0;
    for (const QString& pattern : patterns)
        length += pattern.size();
    if (length <= INCLUDE_ARGUMENTS_LIMIT) {
        for (const QString& pattern : patterns)
            arguments_ << QStringLiteral("--include") << pattern;
        return;
    }

    QByteArray lines;
    QStringList on_command_line;
    for (const QString& pattern : patterns) {
        if (has_line_break(pattern))
            on_command_line << QStringLiteral("--include") << pattern;
        else
            lines += file_line(pattern).toUtf8() + '\n';
    }
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvantis-restore-XXXXXX"));
    if (!folder_->isValid()) {
        error_ = QStringLiteral("Could not make a folder for the include list: ") + folder_->errorString();
        return;
    }
    const QString file = folder_->filePath(QStringLiteral("include.txt"));
    const Result written = write_file_atomically(file, lines, PRIVATE_FILE);
    if (!written) {
        error_ = written.error();
        return;
    }
    arguments_ << QStringLiteral("--include-file") << QDir::toNativeSeparators(file) << on_command_line;
}

}  // namespace corvantis
