#pragma once

#include "core/atomicfile.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace corvantis {

// An ordered INI document: sections and keys keep the order in which they were first added,
// key names are compared without regard to case (and stored in lower case), every value is text.
// "1", "yes", "true", "on" / "0", "no", "false", "off" in any case; nothing for another word.
std::optional<bool> boolean_word(const QString& text);

// The outcome of reading a file: a file that is missing differs from one that exists but cannot
// be read (permissions, an I/O error, a folder in its place), which must never be replaced.
struct FileReadResult {
    enum class Outcome { Read, Missing, Unreadable };
    Outcome outcome = Outcome::Missing;
    QString error;  // names the file and the system's reason when unreadable; never its content

    explicit operator bool() const { return outcome == Outcome::Read; }
};

// A section and option pair, spelled once as a named constant (see core/configkeys.h).
struct IniKey {
    const char* section;
    const char* option;

    QString section_name() const { return QLatin1String(section); }
    QString option_name() const { return QLatin1String(option); }
};

class IniDocument {
public:
    bool has_section(const QString& section) const;
    void add_section(const QString& section);
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    bool has_option(const QString& section, const QString& key) const;
    std::optional<QString> get(const QString& section, const QString& key) const;
    // Adds the section when it is missing; a new key goes to the end of its section.
    void set(const QString& section, const QString& key, const QString& value);

    bool has_option(const IniKey& key) const { return has_option(key.section_name(), key.option_name()); }
    std::optional<QString> get(const IniKey& key) const { return get(key.section_name(), key.option_name()); }
    void set(const IniKey& key, const QString& value) { set(key.section_name(), key.option_name(), value); }

    // Merges INI text: values found replace those in the document, nothing is removed.
    // "=" or ":" separates key and value; lines starting with "#" or ";" are comments.
    void merge_text(const QString& text);
    // Merges the UTF-8 file. A file that is missing or cannot be read in full leaves the document
    // unchanged.
    FileReadResult merge_file(const QString& path);

    // Section line, "key = value" lines, one empty line after each section.
    QString to_text(const QString& line_end) const;
    // Replaces the file atomically (write to a temporary file, then rename), mode 0600.
    Result write_file(const QString& path, const QString& line_end) const;

private:
    using Section = QPair<QString, QList<QPair<QString, QString>>>;
    Section* find_section(const QString& section);
    const Section* find_section(const QString& section) const;

    QList<Section> sections_;
};

}  // namespace corvantis
