#pragma once

#include <QMetaType>
#include <QSet>
#include <QString>

namespace corvantis {

// Plain values of a restore to the original place, copied between threads.

// What the person decided on its preview.
struct InPlaceChoice {
    // Move what is replaced or removed into a kept folder first (restore/keptaside.h); without it,
    // those files are gone once the restore has succeeded.
    bool keep_aside = true;
    // Remove the files on disk that the backup does not hold.
    bool exact_copy = false;
    // The files newer on disk than the backup that are to be replaced all the same.
    QSet<QString> replace_newer;
};

// How a restore to the original place ended, told to the person.
struct InPlaceOutcome {
    enum class End {
        Done,
        // Nothing was changed: a folder where something would be written is read-only.
        ReadOnly,
        // Nothing was changed: a file could not be moved aside.
        NotKeptAside,
        // The engine failed while writing; every file it had not finished is as it was.
        WriteFailed,
        // The repository could not be opened or the selection put to the engine; nothing changed.
        NotStarted,
    };
    End end = End::Done;
    // Where the restored files are.
    QString place;
    // Where the replaced and removed files were moved; empty when none are kept there.
    QString kept_folder;
    // For a failure: the folder or file concerned, or the engine's own words.
    QString detail;
    qsizetype brought_back = 0;
    qsizetype replaced = 0;
    qsizetype removed = 0;
    qsizetype left_alone = 0;
};

}  // namespace corvantis

Q_DECLARE_METATYPE(corvantis::InPlaceOutcome)
