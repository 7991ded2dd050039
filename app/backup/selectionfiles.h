#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The engine's list file for a stored list (core/settinglist.h): every entry on a line of its
// own, in order and untouched (blanks and commas inside a name stay); an empty list gives one
// empty line.
QString selection_file_content(const QStringList& entries, const QString& line_end);

struct WrittenSelection {
    QStringList inclusions;
    QStringList exclusions;
    // The included paths that do not exist (a removed folder, an unplugged disk): the engine skips
    // them and backs up the rest, so the caller must tell the user.
    QStringList missing;
};

// Writes inclusions.txt and exclusions.txt from the configuration.
WrittenSelection write_selection_files();

// Everything about a selection that decides what the engine stores, as one text to compare.
QString selection_fingerprint(const WrittenSelection& selection);

// The included paths that name nothing on disk.
QStringList missing_inclusions(const QStringList& inclusions);

}  // namespace corvantis
