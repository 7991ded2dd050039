/*
 * Keeps a single key in a file as proof that tagging is complete for one computer and selection;
 * remember() must come only after the tagging, or untagged snapshots would go unlisted.
 */
#include "backup/taggingmemo.h"

#include "core/paths.h"
#include "core/status.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace corvantis {
namespace {

QString memo_path()
{
    return QDir(HOME_PATH()).filePath(QStringLiteral("taggedselection.txt"));
}

}  // namespace

// With the computer's id in the hash, a memo written for another id does not match.
TaggingMemo::TaggingMemo(qint64 computer_id, const WrittenSelection& selection)
    : key_(QString::fromLatin1(
        QCryptographicHash::hash(
            (QString::number(computer_id) + QLatin1Char('\0') + selection_fingerprint(selection)).toUtf8(),
            QCryptographicHash::Sha256)
            .toHex()))
{
}

bool TaggingMemo::tags_complete() const
{
    return read_text_file(memo_path()) == key_;
}

void TaggingMemo::drop_unless_current() const
{
    // A matching memo stays, so repeated backups of one selection keep skipping the listing.
    if (!tags_complete())
        QFile::remove(memo_path());
}

void TaggingMemo::remember() const
{
    write_text_file(memo_path(), key_);
}

}  // namespace corvantis
