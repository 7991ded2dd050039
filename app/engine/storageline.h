#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvantis {

// What one line of the engine's standard error says about its storage, read from the forms in
// which the engine speaks of its own storage operations alone. Every other line, above all one
// that quotes a path of the person's files ("<path> does not exist, skipping", a file that could
// not be read), says nothing about the storage, whatever words the path holds.
//
// Pure, callable from any thread; a line it cannot read is Other.
struct StorageLine {
    enum class Kind {
        Other,
        // "<operation> returned error, retrying after <pause>: <error>"
        Retrying,
        // "<operation> operation successful after <n> retries"
        Recovered,
        // "<operation> failed: <error>", "Fatal: <error>", or the JSON exit error carrying either
        Failed,
    };
    Kind kind = Kind::Other;
    // The storage's or the engine's error as the line gives it; empty for Other and Recovered.
    QByteArray error;
};

StorageLine read_storage_line(QByteArrayView line);

}  // namespace corvantis
