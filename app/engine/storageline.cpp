/*
 * Sorts one line of the engine's standard error by its opening characters, then by fixed phrases
 * within it. A "Fatal: " prefix decides first, an opening brace sends the line to the JSON reader,
 * and the rest must look like a storage operation. Whatever fits none of these comes back as a
 * default StorageLine, whose kind is Other.
 */
#include "engine/storageline.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis {
namespace {

constexpr QByteArrayView RETRYING = ") returned error, retrying after ";
constexpr QByteArrayView RECOVERED = ") operation successful after ";
constexpr QByteArrayView GAVE_UP = ") failed: ";
constexpr QByteArrayView FATAL = "Fatal: ";
constexpr QByteArrayView PAUSE_END = ": ";

// The engine names each storage operation as a capitalised word and its arguments in brackets:
// "Save(<data/4f1e…>)", "Load(<data/4f1e…>, 0, 0)", "List(lock)", "Stat(<config/>)". A path of the
// person's files never begins so: it is absolute wherever the client names one.
qsizetype operation_arguments_start(QByteArrayView line)
{
    // For "List(lock)" the letters end at index 4 and the result is 5, just past the bracket;
    // "C:/data" stops at the colon and gives -1.
    if (line.isEmpty() || line.front() < 'A' || line.front() > 'Z')
        return -1;
    qsizetype at = 1;
    while (at < line.size() && ((line[at] >= 'A' && line[at] <= 'Z') || (line[at] >= 'a' && line[at] <= 'z')))
        ++at;
    return at < line.size() && line[at] == '(' ? at + 1 : -1;
}

StorageLine read_operation_line(QByteArrayView line)
{
    const qsizetype arguments = operation_arguments_start(line);
    if (arguments < 0)
        return {};
    const QByteArrayView rest = line.sliced(arguments);
    // Looked for before the other phrases, since the quoted error may itself contain ") failed: ".
    // In "Save(<x>) returned error, retrying after 5s: Access Denied" the first ": " after the
    // phrase ends the pause and leaves "Access Denied".
    if (const qsizetype at = rest.indexOf(RETRYING); at >= 0) {
        const QByteArrayView after = rest.sliced(at + RETRYING.size());
        const qsizetype error = after.indexOf(PAUSE_END);
        return {StorageLine::Kind::Retrying,
                error < 0 ? QByteArray() : after.sliced(error + PAUSE_END.size()).toByteArray()};
    }
    if (rest.contains(RECOVERED))
        return {StorageLine::Kind::Recovered, {}};
    if (const qsizetype at = rest.indexOf(GAVE_UP); at >= 0)
        return {StorageLine::Kind::Failed, rest.sliced(at + GAVE_UP.size()).toByteArray()};
    return {};
}

// With --json the engine's last word is {"message_type":"exit_error","code":…,"message":"Fatal: …"}.
StorageLine read_exit_error(QByteArrayView line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    // Text that does not parse gives an empty object, which fails the message_type test and so
    // reads as Other.
    const QJsonObject object = document.object();
    if (object.value(QLatin1String("message_type")).toString() != QLatin1String("exit_error"))
        return {};
    QByteArray message = object.value(QLatin1String("message")).toString().toUtf8();
    if (message.startsWith(FATAL))
        message.remove(0, FATAL.size());
    return {StorageLine::Kind::Failed, message};
}

}  // namespace

StorageLine read_storage_line(QByteArrayView line)
{
    if (line.startsWith(FATAL))
        return {StorageLine::Kind::Failed, line.sliced(FATAL.size()).toByteArray()};
    if (line.startsWith('{'))
        return read_exit_error(line);
    return read_operation_line(line);
}

}  // namespace corvantis
