/*
 * Turns the service's JSON answer into a ComputerRecord or into a refusal that says what is wrong.
 * read_computer_record takes the plain fields through one FieldReader, which keeps the first
 * problem, and asks for it once after the last read. Only then does read_storage look at the first
 * entry of the storage list, using a second reader whose prefix makes its messages say
 * "storage.type" rather than "type". A record is handed on only when both steps found no problem.
 */
#include "service/computerrecord.h"

#include <QJsonArray>

#include <cmath>

namespace corvantis {
namespace {

// Beyond this a double no longer holds every whole number.
constexpr double LARGEST_EXACT_WHOLE = 9.0e15;

QString missing(const QString& field)
{
    return QStringLiteral("the field \"%1\" is missing").arg(field);
}

QString not_a(const QString& field, const QString& kind)
{
    return QStringLiteral("the field \"%1\" is not %2").arg(field, kind);
}

// Reads the fields of one object, remembering the first problem; each read after a problem
// returns an empty value, so that a caller reads everything and asks once at the end.
class FieldReader {
public:
    // The object is kept by reference and must outlive the reader. The prefix goes into the
    // messages only; look-ups use the bare field name.
    FieldReader(const QJsonObject& object, QString prefix)
        : object_(object)
        , prefix_(std::move(prefix))
    {
    }

    QString text(const QString& field)
    {
        const QJsonValue value = object_.value(field);
        if (value.isString())
            return value.toString();
        fail(value.isUndefined() ? missing(prefix_ + field) : not_a(prefix_ + field, QStringLiteral("text")));
        return {};
    }

    // Takes both forms of a number: 12, 12.0 and the text "12" all give 12, while 12.5 and "12.5"
    // are refused. Text is converted without passing through a double, so it stays exact over the
    // full range of qint64. Because a refusal also returns 0, only problem() tells it from a real
    // 0.
    qint64 whole_number(const QString& field)
    {
        const QJsonValue value = object_.value(field);
        if (value.isDouble()) {
            const double number = value.toDouble();
            // The size is checked before the cast, since casting a double that does not fit into
            // qint64 is undefined.
            if (std::trunc(number) == number && std::fabs(number) < LARGEST_EXACT_WHOLE)
                return static_cast<qint64>(number);
        } else if (value.isString()) {
            bool ok = false;
            const qint64 number = value.toString().toLongLong(&ok);
            if (ok)
                return number;
        }
        fail(value.isUndefined() ? missing(prefix_ + field) : not_a(prefix_ + field, QStringLiteral("a whole number")));
        return 0;
    }

    // Missing and null both count as 0 and leave no problem; a value that is there must pass the
    // same test as a required one.
    qint64 optional_whole_number(const QString& field)
    {
        const QJsonValue value = object_.value(field);
        return value.isUndefined() || value.isNull() ? 0 : whole_number(field);
    }

    std::optional<bool> optional_truth(const QString& field)
    {
        const QJsonValue value = object_.value(field);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // A value of another type still comes back as false, but the problem noted here makes the
        // caller refuse the whole record.
        if (!value.isBool())
            fail(not_a(prefix_ + field, QStringLiteral("true or false")));
        return value.toBool();
    }

    QString optional_text(const QString& field)
    {
        const QJsonValue value = object_.value(field);
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            fail(not_a(prefix_ + field, QStringLiteral("text")));
        return value.toString();
    }

    void fail(const QString& problem)
    {
        // Later problems are dropped, so the refusal names the first field at fault in the order
        // of reading.
        if (problem_.isEmpty())
            problem_ = problem;
    }
    const QString& problem() const { return problem_; }

private:
    const QJsonObject& object_;
    const QString prefix_;
    QString problem_;
};

std::optional<Storage> read_storage(const QJsonObject& record, QString& refusal)
{
    const QJsonValue listed = record.value(QStringLiteral("storage"));
    if (!listed.isArray()) {
        refusal = listed.isUndefined() ? missing(QStringLiteral("storage"))
                                       : not_a(QStringLiteral("storage"), QStringLiteral("a list"));
        return std::nullopt;
    }
    // On an empty list at(0) gives an undefined value, so the next test refuses it along with an
    // entry that is no object.
    const QJsonValue first = listed.toArray().at(0);
    if (!first.isObject()) {
        refusal = QStringLiteral("the field \"storage\" lists no storage");
        return std::nullopt;
    }
    // Needs a name of its own: the reader keeps a reference, which a temporary would leave
    // dangling.
    const QJsonObject element = first.toObject();
    FieldReader fields(element, QStringLiteral("storage."));
    const QString type = fields.text(QStringLiteral("type"));
    const QString url = fields.text(QStringLiteral("upload_url"));
    std::optional<Storage> storage;
    if (type == QLatin1String("backup")) {
        storage = RestStorage{url};
    } else if (type == QLatin1String("backup_ceph")) {
        const QString key_id = fields.text(QStringLiteral("s3_key"));
        storage = ObjectStorage{url, key_id, fields.text(QStringLiteral("s3_secret"))};
    } else if (fields.problem().isEmpty()) {
        // The type is the service's own word, never a secret: naming it tells what to update.
        fields.fail(QStringLiteral("the storage type \"%1\" is unknown").arg(type));
    }
    // The problem decides, not whether `storage` is set: a "backup" entry without upload_url has
    // filled it with an empty address by now.
    if (!fields.problem().isEmpty()) {
        refusal = fields.problem();
        return std::nullopt;
    }
    return storage;
}

}  // namespace

RecordReading read_computer_record(const QJsonObject& answer)
{
    FieldReader fields(answer, QString());
    ComputerRecord record;
    record.id = fields.whole_number(QStringLiteral("id"));
    record.name = fields.text(QStringLiteral("name"));
    record.uuid = fields.text(QStringLiteral("uuid"));
    record.user_id = fields.whole_number(QStringLiteral("user_id"));
    record.restic_username = fields.text(QStringLiteral("restic_username"));
    record.restic_password = fields.text(QStringLiteral("restic_password"));
    record.maintenance = fields.optional_truth(QStringLiteral("maintenance"));
    record.last_backed_up_at = fields.optional_text(QStringLiteral("last_backed_up_at"));
    record.last_backed_up_num_files = fields.optional_whole_number(QStringLiteral("last_backed_up_num_files"));
    record.last_backed_up_size = fields.optional_whole_number(QStringLiteral("last_backed_up_size"));
    // Comes before the storage is read, so when both a plain field and the storage are at fault,
    // the plain field is reported.
    if (!fields.problem().isEmpty())
        return {std::nullopt, fields.problem()};
    QString refusal;
    const std::optional<Storage> storage = read_storage(answer, refusal);
    if (!storage)
        return {std::nullopt, refusal};
    record.storage = *storage;
    record.json = answer;
    return {std::move(record), QString()};
}

}  // namespace corvantis
