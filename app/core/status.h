#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The three status texts through which the backup side tells the main window what to show.
// Each file holds one whole UTF-8 text with no line end; a missing file reads as empty. Each save
// that reaches the disk is told to the windows (core/statusnews.h), from whichever thread saved.
void save_last_backed_up(const QString& text);
void save_selected_files(const QString& text);
void save_current_status(const QString& text);
QString get_last_backed_up();
QString get_selected_files();
QString get_current_status();

// The included folders and files that the last finished backup did not find, and so left out, one
// per line; empty when it found them all, and before the first backup.
void save_not_found(const QStringList& paths);

// Replaces a small text file atomically, so that a reader sees the old or the new text, never a
// part. A failed write is logged (the file and the reason, never the text) and returns false.
// Safe from any thread for different paths.
bool write_text_file(const QString& path, const QString& text);
QString read_text_file(const QString& path);

}  // namespace corvantis
