/*
 * Checks the configuration file through its whole life: first start, filling in of missing keys,
 * typed readings, the copy made at log-out and taken back at sign-in, unreadable files, failing
 * saves and use from two threads, with the small status files alongside. The tests share one
 * global configuration, so init() empties it and gives each test a new home folder and a fixed
 * clock. A test then usually writes the file it needs, calls initialize_config() to load it, acts,
 * and compares the bytes on disk, the values in memory and the failures reported.
 */
#include "core/clock.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "filesizelimit.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace corvantis;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// whether a file is there ask QFile::exists() or entry_state() instead.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders too, so a test can write config.ini or a user's copy at once. A
// failing QVERIFY here is recorded but leaves just this helper; the calling test goes on to its
// next line.
void write_file(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Compared byte for byte, so the order of sections and keys, the blank after an empty value's
// equals sign and the final empty line all count. The maintenance date is the day that init() sets
// on the clock, and a new default written at first start needs its line here.
const QByteArray FRESH_FILE = "[meta]\n"
                              "initialized = no\n"
                              "username = \n"
                              "computer_id = \n"
                              "auth_token = \n"
                              "\n"
                              "[general]\n"
                              "computer_name = \n"
                              "backup_schedule = \n"
                              "max_upload_kibs = 0\n"
                              "backup_connected_file_systems = No\n"
                              "num_backup_threads = 3\n"
                              "use_cache = True\n"
                              "cache_ttl_in_days = 30\n"
                              "language = en\n"
                              "paused_until = \n"
                              "backup_on_metered = False\n"
                              "backup_on_battery = True\n"
                              "\n"
                              "[inclusions]\n"
                              "paths = \n"
                              "\n"
                              "[exclusions]\n"
                              "paths = \n"
                              "\n"
                              "[maintenance]\n"
                              "interval_days = 7\n"
                              "date = 2026-12-15\n"
                              "\n";

// Holds the same keys as FRESH_FILE, so a start finds nothing to add. The extra blanks around the
// user name are deliberate test data: reading must give "ann", and the copy made at log-out must
// be called ann.ini.
const QByteArray INITIALISED_FILE = "[meta]\n"
                                    "initialized = yes\n"
                                    "username =   ann  \n"
                                    "computer_id = 42\n"
                                    "auth_token = token-of-ann\n"
                                    "\n"
                                    "[general]\n"
                                    "computer_name = Laptop\n"
                                    "backup_schedule = Automatic\n"
                                    "max_upload_kibs = 0\n"
                                    "backup_connected_file_systems = No\n"
                                    "num_backup_threads = 3\n"
                                    "use_cache = True\n"
                                    "cache_ttl_in_days = 30\n"
                                    "language = de\n"
                                    "paused_until = \n"
                                    "backup_on_metered = False\n"
                                    "backup_on_battery = True\n"
                                    "\n"
                                    "[inclusions]\n"
                                    "paths = /home/ann\n"
                                    "\n"
                                    "[exclusions]\n"
                                    "paths = *.tmp\n"
                                    "\n"
                                    "[maintenance]\n"
                                    "interval_days = 7\n"
                                    "date = 2026-12-01\n"
                                    "\n";

// The ways in which a file that exists can refuse to be read. Each leaves an entry whose every
// property the check below compares before and after.
enum class Unreadable { NoPermission, InputOutputError, FolderInItsPlace };

// The content is written just for NoPermission; the other two ways put a link or a folder at the
// path and ignore it. The path must not exist yet, because creating a link over an existing file
// fails.
void make_unreadable(const QString& path, Unreadable how, const QByteArray& content)
{
    switch (how) {
    case Unreadable::NoPermission:
        write_file(path, content);
        // The owner loses the right to read but keeps the right to write, so a save that overwrote
        // the file blindly could succeed and would show up in entry_state().
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        break;
    case Unreadable::InputOutputError:
        // Reading this file from its start fails with an I/O error, also for the superuser.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        break;
    case Unreadable::FolderInItsPlace:
        QVERIFY(QDir().mkpath(path));
        break;
    }
}

// What an entry is, for the comparison before and after: its kind, link target, permissions and content.
QString entry_state(const QString& path)
{
    const QFileInfo entry(path);
    // The link is asked about first, because the other questions follow it to its target: the link
    // to /proc/self/mem would otherwise be described as a file, and its content read.
    if (entry.isSymLink())
        return QStringLiteral("link to ") + entry.symLinkTarget();
    if (entry.isDir())
        return QStringLiteral("folder");
    if (!entry.exists())
        return QStringLiteral("missing");
    QFile file(path);
    // Taken before reading is allowed below, so the text tells the permissions as the code under
    // test left them. They are put back after the read, which leaves the entry as unreadable as it
    // was.
    const QFileDevice::Permissions permissions = file.permissions();
    file.setPermissions(permissions | QFileDevice::ReadOwner);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    file.setPermissions(permissions);
    return QStringLiteral("file %1 ").arg(int(permissions)) + QString::fromUtf8(content);
}

// Collects what the configuration reports while it is alive.
class ReportedFailures {
public:
    // The callback may run on another thread than the one that calls messages(), hence the lock on
    // both sides. Tests create this object just before the step they watch, so that failures from
    // the preparation are not counted.
    ReportedFailures()
    {
        set_config_failure_reporter([this](const QString& message) {
            QMutexLocker lock(&mutex_);
            messages_ << message;
        });
    }
    // The callback holds this object's address, so it has to be withdrawn before the list and the
    // mutex are destroyed.
    ~ReportedFailures() { set_config_failure_reporter(nullptr); }
    QStringList messages() const
    {
        QMutexLocker lock(&mutex_);
        return messages_;
    }

private:
    mutable QMutex mutex_;
    QStringList messages_;
};

QString todays_log()
{
    return read_text_file(get_logger().target());
}

// An absent number gets a word of its own, so that it cannot be mistaken for zero: a stored upload
// limit of 0 is described as "0", while -1, which is refused, is described as "nothing".
QString described(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("nothing");
}

QString described(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// What the typed reading of one option gives, as text.
QString typed_reading(const QString& option)
{
    const Config& settings = config();
    if (option == QLatin1String("computer_id"))
        return described(settings.computer_id());
    if (option == QLatin1String("max_upload_kibs"))
        return described(settings.max_upload_kibs());
    if (option == QLatin1String("num_backup_threads"))
        return described(settings.num_backup_threads());
    if (option == QLatin1String("cache_ttl_in_days"))
        return described(settings.cache_ttl_in_days());
    if (option == QLatin1String("interval_days"))
        return described(settings.maintenance_interval_days());
    if (option == QLatin1String("use_cache"))
        return described(settings.use_cache());
    if (option == QLatin1String("initialized"))
        return described(settings.initialized());
    // Matches no expected value in the data rows, so an option without a branch above makes its
    // row fail instead of passing unnoticed.
    return QStringLiteral("no such reading");
}

// Takes the key from the program's own table, so the section need not be repeated in the tests.
// The section is not compared: "paths" stands in both [inclusions] and [exclusions], so this suits
// options whose name occurs once, as those in typed_readings_data() do.
std::optional<IniKey> key_named(const QString& option)
{
    for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
        if (entry.key.option_name() == option)
            return entry.key;
    }
    return std::nullopt;
}

}  // namespace

// Data columns carry their values as Qt meta-types. The declarations stand at file scope because
// the macro must not be used inside a namespace, although Unreadable itself is declared in one.
Q_DECLARE_METATYPE(Unreadable)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row as well as every plain test. The home folder comes first, so that
    // the logs folder is created inside it, and the shared configuration is emptied last, because
    // it still holds what the test before it set.
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        clock_.emplace(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        config().reset(IniDocument());
    }
    void cleanup()
    {
        clock_.reset();
        home_.reset();
    }

    void fresh_start_writes_the_defaults_byte_for_byte()
    {
        QVERIFY(initialize_config());
        QCOMPARE(read_file(CONFIG_PATH()), FRESH_FILE);
        // Of the permissions just the group's and the others' right to read are compared, and both
        // must be off, because the file stores the sign-in token.
        QCOMPARE(QFile::permissions(CONFIG_PATH()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // Filling in an older file differs from a first start. The thread count becomes 1 and not 3,
    // and the maintenance date becomes 2025-01-01 and not today. Keys such as username and
    // computer_name, and the section [inclusions], are left out even when missing, as the first
    // row shows.
    void migration_adds_what_an_older_file_lacks_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no thread count, no maintenance section")
            << QByteArray("[meta]\ninitialized = yes\n\n[general]\nlanguage = fr\n\n")
            << QByteArray(
                   "[meta]\ninitialized = yes\n\n[general]\nlanguage = fr\nmax_upload_kibs = 0\n"
                   "backup_connected_file_systems = No\nnum_backup_threads = 1\nuse_cache = True\n"
                   "cache_ttl_in_days = 30\npaused_until = \nbackup_on_metered = False\nbackup_on_battery = True\n\n"
                   "[maintenance]\ninterval_days = 7\ndate = 2025-01-01\n\n");
        // Values already there stay as they are, for example max_upload_kibs = 5, and the added
        // keys go to the end of their own section, in front of the empty line that closes it. No
        // [meta] section is created for a file without one.
        QTest::newRow("only the date missing")
            << QByteArray(
                   "[general]\nmax_upload_kibs = 5\nbackup_connected_file_systems = Yes\nnum_backup_threads = 2\n"
                   "use_cache = False\ncache_ttl_in_days = 9\nlanguage = hu\n\n[maintenance]\ninterval_days = 3\n\n")
            << QByteArray(
                   "[general]\nmax_upload_kibs = 5\nbackup_connected_file_systems = Yes\nnum_backup_threads = 2\n"
                   "use_cache = False\ncache_ttl_in_days = 9\nlanguage = hu\npaused_until = \nbackup_on_metered = False\n"
                   "backup_on_battery = True\n\n[maintenance]\ninterval_days = 3\ndate = 2025-01-01\n\n");
        // The two keys present keep their place and their order, battery before metered, although
        // a fresh file lists them the other way round; the missing ones follow in the order of the
        // fresh file.
        QTest::newRow("metered and battery chosen before, the rest missing")
            << QByteArray("[general]\nbackup_on_battery = False\nbackup_on_metered = True\n\n[maintenance]\n"
                          "interval_days = 7\ndate = 2026-01-02\n\n")
            << QByteArray("[general]\nbackup_on_battery = False\nbackup_on_metered = True\nmax_upload_kibs = 0\n"
                          "backup_connected_file_systems = No\nnum_backup_threads = 1\nuse_cache = True\n"
                          "cache_ttl_in_days = 30\nlanguage = en\npaused_until = \n\n[maintenance]\n"
                          "interval_days = 7\ndate = 2026-01-02\n\n");
        // Nothing is missing here once letter case is ignored and both "key: value" and
        // "key=value" are accepted. The empty second column means that the file must stay exactly
        // as written.
        QTest::newRow("capitalised keys count as present") << QByteArray(
            "[general]\nMax_Upload_Kibs = 7\nBACKUP_CONNECTED_FILE_SYSTEMS: Yes\nnum_backup_threads=4\n"
            "use_cache = on\ncache_ttl_in_days = 1\nlanguage = it\nPaused_Until = \nBackup_On_Metered = no\n"
            "BACKUP_ON_BATTERY = yes\n\n[maintenance]\ninterval_days = "
            "7\ndate = 2026-01-02\n\n") << QByteArray();
    }
    void migration_adds_what_an_older_file_lacks()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, expected);
        write_file(CONFIG_PATH(), existing);
        QVERIFY(initialize_config());
        QCOMPARE(read_file(CONFIG_PATH()), expected.isEmpty() ? existing : expected);
    }

    // A start may write the file just when it lacks something. The leading comment and the blanks
    // around the user name must therefore survive on disk, while get() already gives the trimmed
    // "ann".
    void a_complete_file_is_not_rewritten()
    {
        const QByteArray with_comment = QByteArray("# kept as written\n") + INITIALISED_FILE;
        write_file(CONFIG_PATH(), with_comment);
        QVERIFY(initialize_config());
        QCOMPARE(read_file(CONFIG_PATH()), with_comment);
        QCOMPARE(config().get(key::BACKUP_CONNECTED_FILE_SYSTEMS), QStringLiteral("No"));
        QCOMPARE(config().get(key::USERNAME), QStringLiteral("ann"));
    }

    // Case is ignored on both sides: the file says Language and the test asks for LANGUAGE. The
    // value YES shows that the boolean words are matched the same way.
    void keys_are_read_without_regard_to_case()
    {
        write_file(CONFIG_PATH(), "[meta]\nInitialized = YES\n\n[general]\nLanguage = de\n\n");
        QVERIFY(initialize_config());
        QCOMPARE(config().getboolean(key::INITIALIZED), std::optional<bool>(true));
        QCOMPARE(config().get(IniKey{"general", "LANGUAGE"}), QStringLiteral("de"));
    }

    void boolean_words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("expected");  // -1: not a boolean word
        for (const char* word : {"1", "yes", "TRUE", "On"})
            QTest::newRow(word) << QString::fromLatin1(word) << 1;
        for (const char* word : {"0", "No", "false", "OFF"})
            QTest::newRow(word) << QString::fromLatin1(word) << 0;
        QTest::newRow("other") << QStringLiteral("maybe") << -1;
    }
    void boolean_words()
    {
        QFETCH(QString, word);
        QFETCH(int, expected);
        config().update([&](IniDocument& d) { d.set(key::INITIALIZED, word); });
        const auto value = config().getboolean(key::INITIALIZED);
        // Folds the three answers into one number: 1 for true, 0 for false and -1 for no value.
        // "maybe" must give -1, so a word that is not boolean is not quietly taken for false.
        QCOMPARE(value.has_value() ? int(*value) : -1, expected);
        QVERIFY(!config().getboolean(IniKey{"meta", "no_such_key"}).has_value());
    }

    void typed_readings_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<std::optional<QString>>("stored");  // nothing: the key is missing
        QTest::addColumn<QString>("reading");
        // Missing and empty are separate cases: this one leaves the key out of the document, while
        // a row with QString() stores the key with an empty value.
        const std::optional<QString> missing;
        const auto row
            = [](const char* option, const char* kind, const std::optional<QString>& stored, const char* reading) {
                  QTest::addRow("%s, %s", option, kind)
                      << QString::fromLatin1(option) << stored << QString::fromLatin1(reading);
              };
        row("computer_id", "missing", missing, "nothing");
        row("computer_id", "empty", QString(), "nothing");
        row("computer_id", "text", QStringLiteral("desk"), "nothing");
        row("computer_id", "negative", QStringLiteral("-42"), "nothing");
        // Zero is no computer id, though it is a good upload limit further down, where it reads as
        // "0". The two options therefore cannot share one range check.
        row("computer_id", "zero", QStringLiteral("0"), "nothing");
        // One more than the largest signed 64-bit number, 9223372036854775807. It must read as
        // nothing rather than wrap round to a negative id.
        row("computer_id", "huge", QStringLiteral("9223372036854775808"), "nothing");
        row("computer_id", "good", QStringLiteral("42"), "42");
        row("max_upload_kibs", "missing", missing, "nothing");
        row("max_upload_kibs", "empty", QString(), "nothing");
        row("max_upload_kibs", "text", QStringLiteral("fast"), "nothing");
        row("max_upload_kibs", "negative", QStringLiteral("-1"), "nothing");
        row("max_upload_kibs", "zero", QStringLiteral("0"), "0");
        // One more than the largest signed 32-bit number, 2147483647, so the upload limit has a
        // smaller upper bound than the computer id.
        row("max_upload_kibs", "huge", QStringLiteral("2147483648"), "nothing");
        row("max_upload_kibs", "good", QStringLiteral("250"), "250");
        row("num_backup_threads", "empty", QString(), "nothing");
        row("num_backup_threads", "good", QStringLiteral("4"), "4");
        row("cache_ttl_in_days", "good", QStringLiteral("99"), "99");
        row("interval_days", "good", QStringLiteral("7"), "7");
        // A boolean reading always gives an answer, so what cannot be read falls back to a value
        // that depends on the option: use_cache to true, and initialized, further down, to false.
        row("use_cache", "missing", missing, "true");
        row("use_cache", "empty", QString(), "true");
        row("use_cache", "text", QStringLiteral("maybe"), "true");
        row("use_cache", "zero", QStringLiteral("0"), "false");
        row("use_cache", "good", QStringLiteral("False"), "false");
        row("initialized", "missing", missing, "false");
        row("initialized", "empty", QString(), "false");
        row("initialized", "text", QStringLiteral("maybe"), "false");
        row("initialized", "good", QStringLiteral("yes"), "true");
    }
    void typed_readings()
    {
        QFETCH(QString, option);
        QFETCH(std::optional<QString>, stored);
        const std::optional<IniKey> key = key_named(option);
        QVERIFY(key);
        IniDocument document;
        if (stored)
            document.set(*key, *stored);
        // The document is handed over directly, without initialize_config(), which would fill in
        // defaults such as num_backup_threads and so hide what a missing key reads as.
        config().reset(document);
        QTEST(typed_reading(option), "reading");
    }

    // With Windows line ends, a reader that splits at the line feed alone would give "Laptop" with
    // a carriage return at its end, and both comparisons would fail.
    void windows_files_read_back()
    {
        write_file(CONFIG_PATH(), QByteArray(INITIALISED_FILE).replace("\n", "\r\n"));
        QVERIFY(initialize_config());
        QCOMPARE(config().get(key::COMPUTER_NAME), QStringLiteral("Laptop"));
        QCOMPARE(config().get(key::MAINTENANCE_DATE), QStringLiteral("2026-12-01"));
    }

    // Log-out moves the settings: config.ini is gone afterwards and ann.ini holds them. The
    // token's key is still there but empty, which the comparison tells apart from a key that is
    // absent.
    void logout_copies_the_configuration_without_the_token()
    {
        write_file(CONFIG_PATH(), INITIALISED_FILE);
        QVERIFY(initialize_config());
        const Result result = copy_config_with_username();
        QVERIFY(result.ok());
        QVERIFY(!QFile::exists(CONFIG_PATH()));
        IniDocument copy;
        QVERIFY(copy.merge_file(QDir(HOME_PATH()).filePath("ann.ini")));
        QCOMPARE(copy.get(key::AUTH_TOKEN), std::optional<QString>(QString()));
        QCOMPARE(copy.get(key::COMPUTER_NAME), std::optional<QString>(QStringLiteral("Laptop")));
    }

    // A fresh configuration has an empty user name, which gives no file name for a copy. The
    // log-out has to fail before it touches anything, so config.ini is compared with its bytes
    // from before.
    void logout_without_a_user_name_writes_nothing()
    {
        QVERIFY(initialize_config());
        const QByteArray before = read_file(CONFIG_PATH());
        const Result result = copy_config_with_username();
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), QStringLiteral("Username is not set in config."));
        QCOMPARE(read_file(CONFIG_PATH()), before);
    }

    void sign_in_again_restores_the_copy_with_the_new_token()
    {
        write_file(CONFIG_PATH(), INITIALISED_FILE);
        QVERIFY(initialize_config());
        QVERIFY(copy_config_with_username().ok());

        // After a log-out the configuration refuses to write its file, so the test empties it and
        // initialises it again, as a new start of the program would. The fresh token must be set
        // before the restore, which carries it over into the restored settings.
        config().reset(IniDocument());
        QVERIFY(initialize_config());
        config().set(key::AUTH_TOKEN, "fresh-token");
        QVERIFY(restore_config_from_username("ann"));
        QVERIFY(!QFile::exists(QDir(HOME_PATH()).filePath("ann.ini")));
        QCOMPARE(config().get(key::AUTH_TOKEN), QStringLiteral("fresh-token"));
        QCOMPARE(config().get(key::COMPUTER_ID), QStringLiteral("42"));
        QCOMPARE(config().get(key::INCLUSIONS), QStringLiteral("/home/ann"));
        IniDocument on_disk;
        QVERIFY(on_disk.merge_file(CONFIG_PATH()));
        QCOMPARE(on_disk.get(key::AUTH_TOKEN), std::optional<QString>(QStringLiteral("fresh-token")));
    }

    // The restored copy takes the place of the whole file: the sections that initialize_config()
    // had written are gone, and just [general] from bob.ini remains, joined by a [meta] that holds
    // the current token and nothing else.
    void a_copy_without_meta_gets_one_holding_the_token()
    {
        QVERIFY(initialize_config());
        config().set(key::AUTH_TOKEN, "t");
        write_file(QDir(HOME_PATH()).filePath("bob.ini"), "[general]\nlanguage = pl\n\n");
        QVERIFY(restore_config_from_username("bob"));
        IniDocument on_disk;
        QVERIFY(on_disk.merge_file(CONFIG_PATH()));
        QCOMPARE(on_disk.sections(), QStringList({"general", "meta"}));
        QCOMPARE(on_disk.keys("meta"), QStringList({"auth_token"}));
    }

    void an_unreadable_file_is_never_replaced_data() { unreadable_rows(); }
    void an_unreadable_file_is_never_replaced()
    {
        QFETCH(Unreadable, how);
        make_unreadable(CONFIG_PATH(), how, INITIALISED_FILE);
        // The superuser can read a file whatever its permissions say, so this row would prove
        // nothing there and is skipped. The other two rows hold for every user.
        if (how == Unreadable::NoPermission && QFile(CONFIG_PATH()).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
        const QString before = entry_state(CONFIG_PATH());
        const ReportedFailures reported;

        const Result started = initialize_config();
        QVERIFY(!started.ok());
        QVERIFY2(started.error().contains(CONFIG_PATH()), qPrintable(started.error()));
        // After the failed start the memory does not hold what is in the file, so a later change
        // or save must be refused too; otherwise it would replace the user's settings with a
        // nearly empty file.
        QVERIFY(!config().set(key::COMPUTER_ID, QStringLiteral("7")));
        QVERIFY(!save_config());
        QCOMPARE(entry_state(CONFIG_PATH()), before);
        // Three calls fail, the start, the change and the save, but the message is reported once,
        // with the same text as the start's own error.
        QCOMPARE(reported.messages(), QStringList({started.error()}));
        QVERIFY(todays_log().contains(QStringLiteral(" ERROR ") + started.error() + QLatin1Char('\n')));
    }

    void an_unreadable_copy_is_kept_data() { unreadable_rows(); }
    // The restore must fail without side effects on either file: the copy stays for a later
    // attempt, and config.ini keeps the fresh token, which is why its bytes are taken before the
    // copy is made unreadable.
    void an_unreadable_copy_is_kept()
    {
        QFETCH(Unreadable, how);
        QVERIFY(initialize_config());
        config().set(key::AUTH_TOKEN, QStringLiteral("fresh-token"));
        const QByteArray fresh = read_file(CONFIG_PATH());
        const QString copy = user_config_path(QStringLiteral("ann"));
        make_unreadable(copy, how, INITIALISED_FILE);
        if (how == Unreadable::NoPermission && QFile(copy).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
        const QString before = entry_state(copy);
        const ReportedFailures reported;

        QVERIFY(!restore_config_from_username(QStringLiteral("ann")));
        QCOMPARE(entry_state(copy), before);
        QCOMPARE(read_file(CONFIG_PATH()), fresh);
        QCOMPARE(reported.messages().size(), 1);
        QVERIFY(reported.messages().first().contains(copy));
    }

    void no_save_after_logout_recreates_the_file()
    {
        write_file(CONFIG_PATH(), INITIALISED_FILE);
        QVERIFY(initialize_config());
        // The backup cycle keeps saving on its own thread while the window logs out.
        std::atomic<bool> logged_out{false};
        std::atomic<int> saves_before_logout{0};
        std::atomic<int> saves_after_logout{0};
        QThread* backup = QThread::create([&] {
            for (int i = 0; saves_after_logout < 50; ++i) {
                // Read before the save, not after it. A save that overlaps the log-out counts as
                // "before", so the fifty counted as "after" all began once the log-out had
                // finished.
                const bool after = logged_out;
                // Takes turns between two keys so that the value changes with every save. What
                // ann.ini holds for these two depends on timing, so the checks at the end look at
                // other keys.
                config().set(i % 2 ? key::MAINTENANCE_DATE : key::COMPUTER_ID, QString::number(i));
                ++(after ? saves_after_logout : saves_before_logout);
            }
        });
        backup->start();
        // Waits until twenty saves are done, so that the log-out meets a thread in the middle of
        // its work and not one that has yet to start.
        while (saves_before_logout < 20)
            QThread::yieldCurrentThread();
        QVERIFY(copy_config_with_username().ok());
        logged_out = true;
        QVERIFY(backup->wait(30000));
        delete backup;

        QVERIFY(!QFile::exists(CONFIG_PATH()));
        // The state is what stops late saves: without it, the next set() on the other thread would
        // create config.ini anew after the log-out had removed it.
        QCOMPARE(config().state(), ConfigState::LoggedOut);
        IniDocument copy;
        QVERIFY(copy.merge_file(user_config_path(QStringLiteral("ann"))));
        QCOMPARE(copy.get(key::USERNAME), std::optional<QString>(QStringLiteral("ann")));
        QCOMPARE(copy.get(key::AUTH_TOKEN), std::optional<QString>(QString()));
        QCOMPARE(copy.get(key::INITIALIZED), std::optional<QString>(QStringLiteral("yes")));
    }

    void a_failed_save_is_logged_without_secrets_data()
    {
        QTest::addColumn<bool>("configuration");
        QTest::newRow("configuration, also reported") << true;
        QTest::newRow("status file, logged only") << false;
    }
    void a_failed_save_is_logged_without_secrets()
    {
        QFETCH(bool, configuration);
        QVERIFY(initialize_config());
        // A save writes the whole document, so changing the computer id below also writes this
        // token. A message that quoted the content that could not be written would give it away.
        config().set(key::AUTH_TOKEN, QStringLiteral("secret-token-of-ann"));
        // A folder where the file belongs makes the replacement fail for any user.
        const QString path = configuration ? CONFIG_PATH() : CURRENT_STATUS_PATH();
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        const ReportedFailures reported;

        const bool saved = configuration ? config().set(key::COMPUTER_ID, QStringLiteral("42"))
                                         : write_text_file(path, QStringLiteral("secret-token-of-ann"));
        QVERIFY(!saved);
        const QString log = todays_log();
        QVERIFY2(log.contains(QStringLiteral(" ERROR ")) && log.contains(path), qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("secret-token-of-ann")));
        // A failed status file is logged and nothing more; a failed configuration save is also
        // passed to the reporter, exactly once.
        QCOMPARE(reported.messages().size(), configuration ? 1 : 0);
        for (const QString& message : reported.messages()) {
            QVERIFY(message.contains(path));
            QVERIFY(!message.contains(QLatin1String("secret-token-of-ann")));
        }
    }

    // A full disk cuts the write short: the save fails and config.ini stays whole, instead of being
    // replaced by whatever fitted on the disk.
    void a_full_disk_fails_the_save_and_keeps_the_file()
    {
        QVERIFY(initialize_config());
        const QByteArray before = read_file(CONFIG_PATH());
        const ReportedFailures reported;
        bool saved = true;
        {
            // The configuration is several hundred bytes long, so a limit of 64 cuts the write off
            // partway. The limit ends with this block, because the save further down has to
            // succeed.
            const test::FileSizeLimit full_disk(64);
            saved = config().set(key::COMPUTER_NAME, QStringLiteral("Ann's Laptop"));
        }
        QVERIFY(!saved);
        QCOMPARE(read_file(CONFIG_PATH()), before);
        QCOMPARE(reported.messages().size(), 1);
        QVERIFY(reported.messages().first().contains(CONFIG_PATH()));
        // The same value once more: the failed attempt must not leave the configuration believing
        // that it is already saved, or the name would never reach the disk.
        QVERIFY(config().set(key::COMPUTER_NAME, QStringLiteral("Ann's Laptop")));
        QVERIFY(read_file(CONFIG_PATH()).contains("computer_name = Ann's Laptop\n"));
    }

    void restoring_a_user_without_a_copy_fails()
    {
        QVERIFY(initialize_config());
        QVERIFY(!is_user_config_path_exists("nobody"));
        QVERIFY(!restore_config_from_username("nobody"));
    }

    void unsafe_user_names_stay_inside_the_home_folder_data()
    {
        QTest::addColumn<QString>("username");
        QTest::newRow("parent folder") << QStringLiteral("..");
        QTest::newRow("climbs out") << QStringLiteral("../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/tmp/evil");
        QTest::newRow("backslashes") << QStringLiteral(R"(..\..\x)");
        QTest::newRow("control character") << QStringLiteral("ann\tbob");
        QTest::newRow("reserved device") << QStringLiteral("CON");
        QTest::newRow("reserved with extension") << QStringLiteral("lpt1.txt");
        QTest::newRow("drive colon") << QStringLiteral("c:evil");
        QTest::newRow("trailing dot") << QStringLiteral("ann.");
    }
    // Each name is one that would, used as it stands, lead to another folder or be refused or
    // altered as a file name on some system. The copy must lie directly in the home folder, under
    // the name that user_config_file_name() gives.
    void unsafe_user_names_stay_inside_the_home_folder()
    {
        QFETCH(QString, username);
        QVERIFY(initialize_config());
        config().set(key::USERNAME, username);
        QVERIFY(copy_config_with_username().ok());
        const QString copy = user_config_path(username);
        QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(HOME_PATH()).absoluteFilePath());
        QVERIFY(QFile::exists(copy));
        // The log-out has removed config.ini, and folders such as the logs are not listed, so the
        // copy must be the one file left. A second one would mean that something was written under
        // the raw name.
        const QStringList entries = QDir(HOME_PATH()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        QCOMPARE(entries, QStringList({user_config_file_name(username)}));
        QVERIFY(restore_config_from_username(username));
        // Just the file name is encoded. The name inside the file stays as it was, so
        // "../../etc/passwd" comes back unchanged.
        QCOMPARE(config().get(key::USERNAME), username.trimmed());
    }

    void plain_and_encoded_names_never_collide()
    {
        QCOMPARE(user_config_file_name(QStringLiteral("  ann  ")), QStringLiteral("ann.ini"));
        QCOMPARE(user_config_file_name(QStringLiteral("ann.smith@example.com")),
                 QStringLiteral("ann.smith@example.com.ini"));
        // If a slash simply became %2F, the user a/b would share a file with a user really called
        // a%2Fb, and one could be given the other's settings. A name with a percent sign is
        // therefore encoded as well, and the leading percent sign marks it.
        QVERIFY(user_config_file_name(QStringLiteral("a/b")) != user_config_file_name(QStringLiteral("a%2Fb")));
        QVERIFY(user_config_file_name(QStringLiteral("a%2Fb")).startsWith(QLatin1Char('%')));
    }

    // The second status is shorter than the first, so the file must be replaced and not written
    // over from its start, which would leave the tail of the old path behind "Idle". A missing
    // file reads as empty text, the same as a saved empty one.
    void status_files_hold_exactly_the_last_text()
    {
        save_current_status(QStringLiteral("Processing /home/ann/ünïcode.txt"));
        save_current_status(QStringLiteral("Idle"));
        save_selected_files(QStringLiteral("1,000 files / 1.00 KB"));
        save_last_backed_up(QString());
        QCOMPARE(read_file(CURRENT_STATUS_PATH()), QByteArray("Idle"));
        QCOMPARE(get_current_status(), QStringLiteral("Idle"));
        QCOMPARE(get_selected_files(), QStringLiteral("1,000 files / 1.00 KB"));
        QCOMPARE(get_last_backed_up(), QString());
        QFile::remove(CURRENT_STATUS_PATH());
        QCOMPARE(get_current_status(), QString());
    }

    // The danger is a reload that reads the file, is overtaken by a change, and then puts the old
    // values back: with 4 on disk, it would read 4, the test would set 5, and the reload would
    // restore 4. Reading the value straight after each of the 300 changes catches this.
    void a_reload_never_undoes_a_change_from_another_thread()
    {
        QVERIFY(initialize_config());
        std::atomic<bool> stop{false};
        QThread* reloader = QThread::create([&stop] {
            while (!stop)
                load_config();
        });
        reloader->start();
        for (int i = 0; i < 300; ++i) {
            config().set(key::COMPUTER_ID, QString::number(i));
            QCOMPARE(config().get(key::COMPUTER_ID), QString::number(i));
        }
        stop = true;
        reloader->wait();
        delete reloader;
        IniDocument on_disk;
        QVERIFY(on_disk.merge_file(CONFIG_PATH()));
        QCOMPARE(on_disk.get(key::COMPUTER_ID), std::optional<QString>(QStringLiteral("299")));
    }

private:
    // Shared by both tests of unreadable entries. It stands outside the private slots because Qt
    // Test would otherwise run it as a test of its own.
    static void unreadable_rows()
    {
        QTest::addColumn<Unreadable>("how");
        QTest::newRow("no read permission") << Unreadable::NoPermission;
        QTest::newRow("input/output error") << Unreadable::InputOutputError;
        QTest::newRow("a folder in its place") << Unreadable::FolderInItsPlace;
    }

    // Held indirectly so that init() can create both anew for every test and cleanup() can end
    // them, the clock before the home folder.
    std::unique_ptr<test::TempHome> home_;
    std::optional<test::ScopedClock> clock_;
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
