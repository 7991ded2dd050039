/*
 * Parses INI text into an ordered list of sections, answers lookups and writes the list back out.
 * merge_file() reads the whole file before handing it to merge_text(), which enters each pair
 * through set(), so parsed and programmatic values follow the same rules. Comments and blank lines
 * are not kept, so a document that is read and written back loses them.
 */
#include "core/inidocument.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace corvantis {

std::optional<bool> boolean_word(const QString& text)
{
    // Surrounding blanks and case do not matter: " Yes " is true. An empty text gives nothing,
    // which lets the caller choose the default.
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("yes") || word == QLatin1String("true")
        || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("no") || word == QLatin1String("false")
        || word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

IniDocument::Section* IniDocument::find_section(const QString& section)
{
    for (auto& entry : sections_) {
        // Section names are compared exactly, so "Main" and "main" are two sections, unlike key
        // names.
        if (entry.first == section)
            return &entry;
    }
    return nullptr;
}

const IniDocument::Section* IniDocument::find_section(const QString& section) const
{
    // The cast lets both overloads share one search. It relies on the non-const overload changing
    // nothing, so that one must stay a pure lookup.
    return const_cast<IniDocument*>(this)->find_section(section);
}

bool IniDocument::has_section(const QString& section) const
{
    return find_section(section) != nullptr;
}

void IniDocument::add_section(const QString& section)
{
    // A header that appears twice leads back to the first entry, so the keys under both end up in
    // one section.
    if (!has_section(section))
        sections_.append({section, {}});
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const auto& entry : sections_)
        names.append(entry.first);
    return names;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList names;
    if (const Section* entry = find_section(section)) {
        for (const auto& pair : entry->second)
            names.append(pair.first);
    }
    return names;
}

bool IniDocument::has_option(const QString& section, const QString& key) const
{
    return get(section, key).has_value();
}

std::optional<QString> IniDocument::get(const QString& section, const QString& key) const
{
    const Section* entry = find_section(section);
    if (!entry)
        return std::nullopt;
    // set() stores key names in lower case, so lowering the wanted name is enough for a match in
    // any case.
    const QString wanted = key.toLower();
    for (const auto& pair : entry->second) {
        if (pair.first == wanted)
            return pair.second;
    }
    return std::nullopt;
}

void IniDocument::set(const QString& section, const QString& key, const QString& value)
{
    add_section(section);
    // Looked up only after add_section(), because appending may move the list's elements and leave
    // an earlier pointer dangling. It cannot be null here.
    Section* entry = find_section(section);
    const QString wanted = key.toLower();
    for (auto& pair : entry->second) {
        if (pair.first == wanted) {
            // Replaced in place, so the key keeps its position; for a duplicate key in a file the
            // last value wins.
            pair.second = value;
            return;
        }
    }
    entry->second.append({wanted, value});
}

void IniDocument::merge_text(const QString& text)
{
    QString current;
    // A separate flag rather than a test for an empty name, since the header "[]" opens a section
    // whose name is empty.
    bool in_section = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            current = trimmed.mid(1, trimmed.size() - 2);
            add_section(current);
            in_section = true;
            continue;
        }
        // Pairs ahead of the first header belong to no section and are dropped.
        if (!in_section)
            continue;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        qsizetype separator = equals;
        // The separator that comes first wins, so the other may appear in the value: "a = b:c" has
        // "=" at 2 and ":" at 5 and splits at 2, while "a: b=c" splits at 1.
        if (separator < 0 || (colon >= 0 && colon < separator))
            separator = colon;
        // Skips a line without a separator (-1) and one whose key would be empty (0).
        if (separator <= 0)
            continue;
        set(current, trimmed.left(separator).trimmed(), trimmed.mid(separator + 1).trimmed());
    }
}

FileReadResult IniDocument::merge_file(const QString& path)
{
    using Outcome = FileReadResult::Outcome;
    const QFileInfo entry(path);
    // A dangling or looping link is an entry all the same: something is there that we cannot read.
    if (!entry.exists() && !entry.isSymLink())
        return {Outcome::Missing, QString()};
    QFile file(path);
    // Captures the file by reference, so the error text is taken at the moment of the failure, not
    // when the lambda is made.
    const auto unreadable = [&] {
        return FileReadResult{Outcome::Unreadable,
                              QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString())};
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    const QByteArray content = file.readAll();
    // readAll() reports no failure itself and may return only part of the data; checking before
    // the merge keeps a half-read file out of the document.
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    merge_text(QString::fromUtf8(content));
    return {Outcome::Read, QString()};
}

QString IniDocument::to_text(const QString& line_end) const
{
    QString text;
    for (const auto& [name, entries] : sections_) {
        text += QLatin1Char('[') + name + QLatin1Char(']') + line_end;
        for (const auto& [key, value] : entries)
            text += key + QStringLiteral(" = ") + value + line_end;
        text += line_end;
    }
    return text;
}

Result IniDocument::write_file(const QString& path, const QString& line_end) const
{
    return write_file_atomically(path, to_text(line_end).toUtf8(), PRIVATE_FILE);
}

}  // namespace corvantis
