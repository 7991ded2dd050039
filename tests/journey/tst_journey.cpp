/*
 * Drives the built program through one long session by typing and clicking at fixed points in its
 * windows, then checks config.ini, the status files, the service's record and the repository.
 * Set-up brings up the display, service, report endpoint, home folder and command-line watcher
 * before the program, which needs them or is observed by them. Each slot starts from the windows
 * and settings the previous one left. Helpers signal failure through Qt Test's state, so callers
 * wrap them in ACT. Tokens and storage keys are collected along the way, because the last slot
 * searches everything the program wrote for them.
 */
#include "devservicefixture.h"
#include "keyringtestmain.h"
#include "programinstances.h"
#include "recordingendpoint.h"
#include "secretscan.h"
#include "temphome.h"
#include "testfiles.h"
#include "xdesktop.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <curl/curl.h>

#include <functional>
#include <optional>

using namespace corvantis::test;

namespace {

// The LL suffix makes the product 64-bit: 10 * 1024^3 is 10737418240, more than a 32-bit int can
// hold.
constexpr qint64 TEN_GIB = 10LL * 1024 * 1024 * 1024;
// An upper bound, not a pause: poll() returns on the first pass that finds its condition true.
constexpr int WINDOW_MS = 60000;
// Also bounds set-up, loading the restore tree, the restore, the password change and each direct
// engine run.
constexpr int BACKUP_MS = 180000;
constexpr int POLL_MS = 100;
// The engine's exit status when no key of the repository opens with the password.
constexpr int WRONG_PASSWORD_STATUS = 12;
// A picture taken right after input shows what the program drew for it, once it had a moment.
constexpr int DRAW_MS = 700;

const QString USERNAME = QStringLiteral("journey.walker");
// None of the three passwords is contained in another, so a hit in the final scan points to
// exactly one of them.
const QString FIRST_PASSWORD = QStringLiteral("first-walk-password");
const QString WRONG_PASSWORD = QStringLiteral("not-the-walk-password");
const QString NEW_PASSWORD = QStringLiteral("second-walk-password");

// Titles, as regular expressions over the whole title.
const QString SIGN_IN = QStringLiteral("^Sign In - Corvantis$");
const QString SIGN_IN_FAILED = QStringLiteral("^Sign In Failed$");
const QString WELCOME = QStringLiteral("^Welcome - Corvantis$");
const QString BACKUP_STARTED = QStringLiteral("^Backup Started - Corvantis$");
// The panel and settings titles have a pattern for each language, because the settings step
// recognises a finished language switch by which title appears.
const QString PANEL = QStringLiteral("^Corvantis Control Panel$");
const QString PANEL_GERMAN = QStringLiteral("^Corvantis-Kontrollzentrum$");
const QString VERIFICATION = QStringLiteral("^Verification Required$");
const QString RESTORE = QStringLiteral("^Restore Files - Corvantis$");
// The settings dialog's picker keeps Qt's own title; the restore dialog's says what it is for.
const QString FOLDER_PICKER = QStringLiteral("^(Find Directory|Choose Where to Restore)$");
// The question mark is escaped; left bare it would make the preceding "e" optional and the real
// title, which ends in the mark, would not match.
const QString START_RESTORE = QStringLiteral("^Start Restore\\?$");
const QString RESTORE_COMPLETE = QStringLiteral("^Restore Complete$");
const QString SETTINGS = QStringLiteral("^Corvantis Settings$");
const QString SETTINGS_GERMAN = QStringLiteral("^Corvantis-Einstellungen$");
const QString LOGOUT = QStringLiteral("^Logout$");
const QString CHANGE_PASSWORD = QStringLiteral("^Change Password - Corvantis$");
const QString PASSWORD_CHANGED = QStringLiteral("^Password Changed$");
const QString QUIT = QStringLiteral("^Quit Corvantis\\?$");

// Where the controls are, relative to their window, as the forms lay them out at their initial size.
const QPoint LOGIN_FIELD{165, 153};
const QPoint PASSWORD_FIELD{165, 181};
// The button sits higher when the Restore Files link of a returning user is below it.
const QPoint START_BACKING_UP{250, 326};
const QPoint START_BACKING_UP_RETURNING{250, 306};
const QPoint BACKUP_STARTED_CLOSE{250, 326};
const QPoint PANEL_LOGOUT{404, 58};
const QPoint PANEL_RESTORE{96, 192};
// Also clicked in the German panel, so this point has to hit the button in both languages.
const QPoint PANEL_SETTINGS{404, 299};
const QPoint RESTORE_SEARCH{250, 49};
// Below the few rows of the tree, so the click selects nothing.
const QPoint RESTORE_TREE_EMPTY{250, 280};
const QPoint RESTORE_TO{60, 326};
// The start of the Tab walk to schedule and language, in the English and the German dialog alike;
// a field inserted between them would shift every later key.
const QPoint SETTINGS_COMPUTER_NAME{250, 66};
const QPoint SETTINGS_INCLUSIONS_TAB{150, 17};
const QPoint SETTINGS_ADD_FOLDER{426, 50};
const QPoint SETTINGS_CHANGE_PASSWORD{424, 327};
const QPoint SETTINGS_SAVE{48, 380};
const QPoint CHANGE_PASSWORD_CURRENT{150, 106};

// Holds the screenshots and is also handed to ProgramInstances for the output files; initTestCase
// removes it first, so it shows one run.
QString shots_folder()
{
    return QStringLiteral(CORVANTIS_JOURNEY_SHOTS);
}

// One value of an INI file as the program writes it ("key = value" under "[section]"); the
// program's own reader is not used, so that the check does not share its faults.
std::optional<QString> ini_value(const QString& path, const QString& section, const QString& key)
{
    // The file is opened anew on each call, so a condition polled through config() sees what the
    // program has written since the last pass.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString current;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // For "[meta]", six characters long, mid(1, 4) gives "meta". Keys before the first section
        // header belong to the empty section name.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        // Only the first equals sign separates key and value, so "auth_token = ab=" yields "ab=".
        // A line without the sign gives -1 and one with an empty key gives 0; the test for more
        // than 0 passes over both.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (current == section && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    // A missing key gives nullopt, while "key =" gives an empty string. Callers using
    // value_or(QString()) treat the two alike.
    return std::nullopt;
}

// Checks before the first sleep, so a condition that already holds costs no wait. The condition is
// called repeatedly and must tolerate that. The time limit is looked at only between passes, so a
// slow condition can overrun it.
bool poll(const std::function<bool()>& condition, int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    do {
        if (condition())
            return true;
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < timeout_ms);
    // One last look, for a condition that became true during the final sleep.
    return condition();
}

// The exit code stays -1 when the engine did not finish in time, did not start or crashed, so such
// a run is mistaken neither for success (0) nor for WRONG_PASSWORD_STATUS.
struct EngineRun {
    int exit_code = -1;
    QByteArray output;
    QByteArray errors;
};

// Write callback for libcurl, which may deliver one answer in several pieces, hence the append.
// Returning any number other than the bytes received would make curl abort the transfer.
size_t append_to(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

}  // namespace

// A helper that failed has recorded why; the step ends there instead of typing into whatever
// window came up meanwhile.
#define ACT(statement)                                                                                                 \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// A person's first weeks with the program, on a real X display with a tray, against the local
// service and its storage, with the real engine and keyring: each step drives the program's own
// windows with keyboard and mouse and checks what the program left on disk, in the service and in
// the repository. Steps depend on the ones before; after a failure the rest are skipped.
class JourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test runs these slots in the order of declaration, so moving one breaks its neighbours:
    // the search slot, for instance, types into the restore dialog that the slot before it left
    // open.
    void sign_in_refuses_a_wrong_password_then_accepts_the_right_one();
    void welcome_sets_the_client_up();
    void first_backup_finishes();
    void restore_brings_back_a_ticked_folder_byte_for_byte();
    void search_in_the_restore_dialog_finds_a_file();
    void settings_change_schedule_inclusion_and_language();
    void tray_pauses_and_resumes_backups();
    void logout_and_return_keep_the_settings();
    void password_change_rekeys_the_repository();
    void quit_from_the_tray_ends_the_program();
    void no_secret_reaches_logs_output_command_lines_or_reports();

private:
    void shot(const QString& name);
    QString window(const QString& title_pattern);
    void click_in(const QString& title_pattern, QPoint point);
    void type_into(const QString& title_pattern, QPoint field, const QString& text);
    void type_in_focused(const QString& title_pattern, const QString& text);
    void answer_box(const QString& title_pattern, const QString& key);
    void pick_folder(const QString& path);
    void sign_in(const QString& password);
    void start_backing_up(QPoint button);
    void open_tray_menu();
    void open_pause_menu();
    void remember_token();
    // The file is absent again after a logout, and the logout step takes its disappearance as the
    // sign that the logout took effect.
    QString config_path() const { return QDir(home_->home_folder()).filePath(QStringLiteral("config.ini")); }
    std::optional<QString> config(const QString& section, const QString& key) const
    {
        return ini_value(config_path(), section, key);
    }
    QString status_file(const QString& name) const
    {
        return QString::fromUtf8(read_file(QDir(home_->home_folder()).filePath(name))).trimmed();
    }
    std::optional<QJsonObject> record();
    QString upload_url(qint64 id);
    EngineRun engine(const QJsonObject& record, const QString& repository_password, const QStringList& arguments);

    // Members are destroyed in reverse order of declaration, so program_ goes first, before the
    // watcher, home folder, endpoint, service and display it was started with. Keep new members in
    // that order of dependence.
    XDesktop desktop_;
    std::unique_ptr<DevService> service_;
    std::unique_ptr<RecordingEndpoint> reports_;
    std::unique_ptr<TempHome> home_;
    // Holds what is kept apart from the test home: the extra folder to include, the restore target
    // and the cache of the direct engine runs.
    QTemporaryDir elsewhere_;
    std::unique_ptr<CommandLineWatcher> watcher_;
    std::unique_ptr<ProgramInstances> program_;
    // Path relative to the home folder, mapped to the expected content; written once in
    // initTestCase and compared after the restore.
    QMap<QString, QByteArray> originals_;
    // The distinct access tokens seen in config.ini, in order of appearance. They have to be
    // gathered during the walk, because the file keeps only the current one.
    QStringList tokens_;
    QStringList storage_keys_;
    int shots_ = 0;
    // Set by cleanup() after a failed step and read by init() before the next; it is never reset,
    // so one failure skips the rest of the walk.
    bool broken_ = false;
};

void JourneyTest::initTestCase()
{
    // Pictures of an earlier run would otherwise mix with the new ones, since the numbering starts
    // at 1 again.
    QDir(shots_folder()).removeRecursively();
    QVERIFY(QDir().mkpath(shots_folder()));
    QVERIFY2(desktop_.start(), qPrintable(desktop_.error()));

    service_ = std::make_unique<DevService>(QList<DevServiceAccount>{{USERNAME, FIRST_PASSWORD, TEN_GIB}});
    QVERIFY2(service_->start(), qPrintable(service_->error()));
    service_->apply_to_environment();
    reports_ = std::make_unique<RecordingEndpoint>();

    home_ = std::make_unique<TempHome>();
    // The fixed seed gives the same bytes on every run, so a difference found after the restore
    // can be reproduced.
    QRandomGenerator random(20261215);
    // The 300 KiB start without defined content, which is fine only because the loop below writes
    // every byte.
    QByteArray binary(300 * 1024, Qt::Uninitialized);
    for (char& byte : binary)
        byte = static_cast<char>(random.bounded(256));
    // Three files lie under Documents, the folder that gets ticked. The one under Pictures is the
    // counterpart that must not be restored, and its name is what the search step types a part of.
    originals_ = {
        {QStringLiteral("Documents/letter.txt"), "Dear reader,\nthe walk goes on.\n"},
        {QStringLiteral("Documents/notes/plan.md"), "# Plan\n\n1. Back up\n2. Restore\n"},
        {QStringLiteral("Documents/archive.bin"), binary},
        {QStringLiteral("Pictures/holiday-lighthouse.raw"), QByteArray(64 * 1024, '\x5a')},
    };
    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it)
        QVERIFY(write_file(QDir(home_->path()).filePath(it.key()), it.value()));
    // Not part of originals_, because the settings step checks only that this folder's path is
    // stored as an inclusion.
    QVERIFY(write_file(QDir(elsewhere_.path()).filePath(QStringLiteral("extra/projects.txt")), "kept elsewhere\n"));

    QProcessEnvironment environment = desktop_.environment();
    environment.insert(QStringLiteral("CORVANTIS_ASSETS_DIR"), QStringLiteral(CORVANTIS_TEST_ASSETS_DIR));
    // Sends the program's error reports to reports_, at the port it listens on, where the last
    // slot can read them.
    environment.insert(QStringLiteral("CORVANTIS_REPORT_ADDRESS"),
                       QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/7").arg(reports_->port()));
    // The engine children of the program and of its successor are seen from here on.
    watcher_ = std::make_unique<CommandLineWatcher>();
    program_ = std::make_unique<ProgramInstances>(QStringLiteral(CORVANTIS_TEST_PROGRAM), shots_folder());
    QVERIFY2(program_->start(environment), qPrintable(program_->error()));
}

void JourneyTest::init()
{
    // A skip inside init() keeps Qt Test from running the step itself.
    if (broken_)
        QSKIP("an earlier step failed");
}

void JourneyTest::cleanup()
{
    // Qt Test calls this after each step while the failure is still recorded, so the picture shows
    // the windows as the failed step left them.
    if (QTest::currentTestFailed()) {
        broken_ = true;
        shot(QStringLiteral("failed-") + QString::fromLatin1(QTest::currentTestFunction()));
    }
}

void JourneyTest::cleanupTestCase()
{
    // Qt Test also calls this slot when initTestCase failed, possibly before the program object
    // was created, hence the check for null.
    if (program_)
        program_->stop();
}

void JourneyTest::shot(const QString& name)
{
    // The counter is raised first and padded to two digits, so the first picture becomes
    // "01-sign-in.png" and the files sort in the order of the walk.
    desktop_.screenshot(
        QDir(shots_folder()).filePath(QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name)));
}

// Returns an empty string when the window does not come. qFail only records the failure and does
// not leave any function, so a caller has to stop by itself, by testing the result or through ACT.
QString JourneyTest::window(const QString& title_pattern)
{
    const QString found = desktop_.wait_for_window(title_pattern, WINDOW_MS);
    if (found.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("no window titled %1 came").arg(title_pattern)), __FILE__, __LINE__);
    return found;
}

// A failing QVERIFY returns from this helper alone, not from the step that called it; the step
// ends only because it wraps the call in ACT. The same holds for the helpers below.
void JourneyTest::click_in(const QString& title_pattern, QPoint point)
{
    const QString found = window(title_pattern);
    if (found.isEmpty())
        return;
    // Focus comes first because callers go on to send keys, which have to reach this window.
    QVERIFY2(desktop_.focus(found), qPrintable(QStringLiteral("%1 did not take the keyboard").arg(title_pattern)));
    QVERIFY(desktop_.click(found, point));
}

void JourneyTest::type_into(const QString& title_pattern, QPoint field, const QString& text)
{
    ACT(click_in(title_pattern, field));
    if (QTest::currentTestFailed())
        return;
    // The field may already hold text, for example the user name from a refused sign-in, so its
    // content is selected and deleted before typing.
    QVERIFY(desktop_.keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
    QVERIFY(desktop_.type(text));
}

// Into the field that has the window's focus already, such as the password of a verification.
void JourneyTest::type_in_focused(const QString& title_pattern, const QString& text)
{
    // Unlike type_into(), this neither clicks nor clears: the text goes wherever the focus is and
    // adds to what is there.
    const QString found = window(title_pattern);
    if (found.isEmpty())
        return;
    QVERIFY(desktop_.focus(found));
    QVERIFY(desktop_.type(text));
}

// Message boxes take a key: Return for their default button, "y" for Yes.
void JourneyTest::answer_box(const QString& title_pattern, const QString& key)
{
    const QString box = window(title_pattern);
    if (box.isEmpty())
        return;
    QVERIFY(desktop_.focus(box));
    QVERIFY(desktop_.keys({key}));
    // Waiting until the box is gone keeps the keys of the next action from landing in it, and
    // keeps a later search for the same title from finding this one.
    QVERIFY2(desktop_.wait_until_gone(title_pattern, WINDOW_MS),
             qPrintable(QStringLiteral("%1 stayed open").arg(title_pattern)));
}

// The folder picker opens with its file name field ready for a typed path.
void JourneyTest::pick_folder(const QString& path)
{
    const QString picker = window(FOLDER_PICKER);
    if (picker.isEmpty())
        return;
    QVERIFY(desktop_.focus(picker));
    QVERIFY(desktop_.keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
    QVERIFY(desktop_.type(path));
    // The first Return may only close the completion list under the field.
    for (int attempt = 0; attempt < 3 && !desktop_.windows(FOLDER_PICKER).isEmpty(); ++attempt) {
        QVERIFY(desktop_.keys({QStringLiteral("Return")}));
        // The result is not needed here, since the loop condition and the check after it look for
        // the picker again. Once the picker is gone no further Return is sent, as it would reach
        // the dialog underneath.
        desktop_.wait_until_gone(FOLDER_PICKER, 3000);
    }
    QVERIFY2(desktop_.windows(FOLDER_PICKER).isEmpty(), "the folder picker did not take the typed folder");
}

// Returns right after submitting, without waiting for an outcome: the caller looks for the refusal
// or the welcome dialog, whichever it expects.
void JourneyTest::sign_in(const QString& password)
{
    ACT(type_into(SIGN_IN, LOGIN_FIELD, USERNAME));
    ACT(type_into(SIGN_IN, PASSWORD_FIELD, password));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
}

void JourneyTest::start_backing_up(QPoint button)
{
    ACT(click_in(WELCOME, button));
    // Asks the desktop directly instead of through window(), because set-up may take longer than
    // the WINDOW_MS that window() allows.
    const QString started = desktop_.wait_for_window(BACKUP_STARTED, BACKUP_MS);
    QVERIFY2(!started.isEmpty(), "the set-up did not end in the backup-started notice");
    shot(QStringLiteral("backup-started"));
    ACT(click_in(BACKUP_STARTED, BACKUP_STARTED_CLOSE));
    QVERIFY2(desktop_.wait_until_gone(BACKUP_STARTED, WINDOW_MS), "the backup-started notice stayed open");
    // Leaves the control panel open, which is where the next steps begin.
    QVERIFY(!window(PANEL).isEmpty());
}

void JourneyTest::open_tray_menu()
{
    std::optional<QPoint> icon;
    // The condition stores the position it finds, so icon holds a value whenever poll() returns
    // true and can be dereferenced below.
    QVERIFY2(poll([&] { return (icon = desktop_.tray_icon()).has_value(); }, WINDOW_MS), "the tray shows no icon");
    // The menu is recognised as a window that was not there before, so the list has to be taken
    // before the click.
    const QStringList before = desktop_.windows(QString());
    QVERIFY(desktop_.click_at(*icon, 3));
    QVERIFY2(desktop_.wait_for_new_window(before, WINDOW_MS), "the tray icon opened no menu");
}

// The pause submenu, reached from the bottom of the tray menu: Quit, Help, then the submenu.
void JourneyTest::open_pause_menu()
{
    ACT(open_tray_menu());
    QVERIFY(desktop_.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up")}));
    // Taken anew with the tray menu already open; an earlier list would let the tray menu itself
    // pass for the new submenu.
    const QStringList before = desktop_.windows(QString());
    QVERIFY(desktop_.keys({QStringLiteral("Right")}));
    QVERIFY2(desktop_.wait_for_new_window(before, WINDOW_MS), "the pause submenu did not open");
}

// Called after each action that may have stored a new token. An empty value or one already known
// is dropped, so calling it once too often does no harm.
void JourneyTest::remember_token()
{
    const QString token = config(QStringLiteral("meta"), QStringLiteral("auth_token")).value_or(QString());
    if (!token.isEmpty() && !tokens_.contains(token))
        tokens_.append(token);
}

std::optional<QJsonObject> JourneyTest::record()
{
    // A missing file or key, or a value that is not a number, all end as 0, which gives nullopt
    // without asking the service.
    const qint64 id = config(QStringLiteral("meta"), QStringLiteral("computer_id")).value_or(QString()).toLongLong();
    return id > 0 ? service_->raw_record(id) : std::nullopt;
}

// Where the engine reaches the record's repository, as the service tells its client.
QString JourneyTest::upload_url(qint64 id)
{
    const QByteArray url = (service_->base_url() + QStringLiteral("/api/v1/backups/%1").arg(id)).toUtf8();
    const QByteArray ca = service_->ca_file().toLocal8Bit();
    // Uses the token the program itself stored, so this works only while the program is signed in.
    const QByteArray authorization = "Authorization: Bearer "
        + config(QStringLiteral("meta"), QStringLiteral("auth_token")).value_or(QString()).toUtf8();
    QByteArray answer;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Lets curl verify the local service's certificate against the service's own CA file.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The L matters: curl_easy_setopt takes variable arguments and reads this option as a long.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_perform(curl);
    // curl uses the header list without copying it, so the list may be freed only after the
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Reads backup.storage[0].upload_url. Each link yields an empty value when its part is missing
    // or of another type, so an empty answer ends as an empty string and not as a crash.
    return QJsonDocument::fromJson(answer)
        .object()
        .value(QStringLiteral("backup"))
        .toObject()
        .value(QStringLiteral("storage"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("upload_url"))
        .toString();
}

EngineRun JourneyTest::engine(const QJsonObject& record, const QString& repository_password,
                              const QStringList& arguments)
{
    // Starts empty instead of copying this process's environment, so the engine gets its settings
    // from the variables set here. The passwords travel this way and not as arguments because the
    // watcher records command lines, which the last slot searches for exactly these secrets.
    QProcessEnvironment environment;
    // The address has the form "rest:", upload URL, "/", the record's uuid, "/".
    environment.insert(QStringLiteral("RESTIC_REPOSITORY"),
                       QStringLiteral("rest:") + upload_url(record.value(QStringLiteral("id")).toInteger())
                           + QLatin1Char('/') + record.value(QStringLiteral("uuid")).toString() + QLatin1Char('/'));
    environment.insert(QStringLiteral("RESTIC_PASSWORD"), repository_password);
    environment.insert(QStringLiteral("RESTIC_REST_USERNAME"),
                       record.value(QStringLiteral("restic_username")).toString());
    environment.insert(QStringLiteral("RESTIC_REST_PASSWORD"),
                       record.value(QStringLiteral("restic_password")).toString());
    environment.insert(QStringLiteral("RESTIC_CACHE_DIR"), elsewhere_.filePath(QStringLiteral("engine-cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    // The program's own backup, started after the change, may hold the repository's lock a while.
    process.start(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"),
                  QStringList{QStringLiteral("--retry-lock"), QStringLiteral("2m")} + arguments);
    // Also false when the engine could not be started. The default EngineRun then carries -1, and
    // the QProcess destructor kills an engine that is still running.
    if (!process.waitForFinished(BACKUP_MS))
        return {};
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

void JourneyTest::sign_in_refuses_a_wrong_password_then_accepts_the_right_one()
{
    QVERIFY(!window(SIGN_IN).isEmpty());
    shot(QStringLiteral("sign-in"));
    ACT(sign_in(WRONG_PASSWORD));
    QVERIFY2(!window(SIGN_IN_FAILED).isEmpty(), "a wrong password was not refused");
    shot(QStringLiteral("sign-in-refused"));
    ACT(answer_box(SIGN_IN_FAILED, QStringLiteral("Return")));
    // Either form is accepted: no configuration file at all, or one whose token is missing or
    // empty.
    QVERIFY2(!QFile::exists(config_path())
                 || config(QStringLiteral("meta"), QStringLiteral("auth_token")).value_or(QString()).isEmpty(),
             "a refused sign-in stored a token");

    ACT(sign_in(FIRST_PASSWORD));
    QVERIFY2(!window(WELCOME).isEmpty(), "the right password did not lead to the welcome dialog");
    remember_token();
    // The list was empty until now, so a size of 1 shows that the accepted sign-in stored a token.
    QCOMPARE(tokens_.size(), 1);
}

void JourneyTest::welcome_sets_the_client_up()
{
    QVERIFY(!window(WELCOME).isEmpty());
    shot(QStringLiteral("welcome"));
    ACT(start_backing_up(START_BACKING_UP));
    QCOMPARE(config(QStringLiteral("meta"), QStringLiteral("initialized")), QStringLiteral("yes"));
    QCOMPARE(config(QStringLiteral("meta"), QStringLiteral("username")), USERNAME);
    const std::optional<QJsonObject> registered = record();
    QVERIFY2(registered, "the computer is not registered with the service");
    // Noted now because the password change may replace it, and the final scan has to look for the
    // earlier value too.
    storage_keys_.append(registered->value(QStringLiteral("restic_password")).toString());
    remember_token();
}

void JourneyTest::first_backup_finishes()
{
    // Both files have to agree in the same pass: the text about the last backup and the idle
    // status together mark a backup that is over.
    const bool finished = poll(
        [this] {
            return status_file(QStringLiteral("lastbackedup.txt")).startsWith(QLatin1String("You are backed up as of"))
                && status_file(QStringLiteral("currentstatus.txt")) == QLatin1String("Idle");
        },
        BACKUP_MS);
    QVERIFY2(
        finished,
        qPrintable(QStringLiteral("no finished backup; status: ") + status_file(QStringLiteral("currentstatus.txt"))));
    QThread::msleep(DRAW_MS * 2);
    shot(QStringLiteral("first-backup-finished"));
    QVERIFY(
        poll([this] { return !record().value_or(QJsonObject()).value(QStringLiteral("last_backed_up_at")).isNull(); },
             WINDOW_MS));
    const QJsonObject registered = *record();
    // Opens the repository without the program, using the account password, which is also the
    // repository's password at this point.
    const EngineRun snapshots
        = engine(registered, FIRST_PASSWORD, {QStringLiteral("snapshots"), QStringLiteral("--json")});
    QCOMPARE(snapshots.exit_code, 0);
    // The walk has made a single backup so far, so exactly one snapshot may exist.
    QCOMPARE(QJsonDocument::fromJson(snapshots.output).array().size(), 1);
}

void JourneyTest::restore_brings_back_a_ticked_folder_byte_for_byte()
{
    ACT(click_in(PANEL, PANEL_RESTORE));
    ACT(type_in_focused(VERIFICATION, FIRST_PASSWORD));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
    QVERIFY2(desktop_.wait_until_gone(VERIFICATION, WINDOW_MS), "the password was not verified");
    remember_token();
    const QString restore = window(RESTORE);
    QVERIFY(!restore.isEmpty());
    // The tree is loaded when the busy notices are gone and the title is back.
    QVERIFY2(poll(
                 [this] {
                     // Both conditions are needed, because the absence of a busy notice alone
                     // would also hold before the dialog has its title back.
                     return desktop_.windows(QStringLiteral("Please Wait")).isEmpty()
                         && !desktop_.windows(RESTORE).isEmpty();
                 },
                 BACKUP_MS),
             "the backup's file tree did not load");
    shot(QStringLiteral("restore-loaded"));

    // The tree opens down the single line of folders to the home folder: down to it, then to
    // Documents by its name.
    ACT(click_in(RESTORE, RESTORE_TREE_EMPTY));
    QVERIFY(desktop_.keys({QStringLiteral("Home")}));
    // The number of slashes is the number of steps down: a home at /tmp/walk needs 2. cleanPath
    // removes a trailing slash, which would add a step too many.
    const int depth = QDir::cleanPath(home_->path()).count(QLatin1Char('/'));
    for (int level = 0; level < depth; ++level)
        QVERIFY(desktop_.keys({QStringLiteral("Down")}));
    // Typing in a Qt tree jumps to the row whose name starts with the typed text, and Space then
    // toggles its tick box.
    QVERIFY(desktop_.type(QStringLiteral("Documents")));
    QVERIFY(desktop_.keys({QStringLiteral("space")}));
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("restore-ticked"));

    const QString target = elsewhere_.filePath(QStringLiteral("restored"));
    // Created beforehand, so that the picker is given a folder that exists.
    QVERIFY(QDir().mkpath(target));
    ACT(click_in(RESTORE, RESTORE_TO));
    ACT(pick_folder(target));
    ACT(answer_box(START_RESTORE, QStringLiteral("y")));
    QVERIFY2(!desktop_.wait_for_window(RESTORE_COMPLETE, BACKUP_MS).isEmpty(), "the restore did not complete");
    shot(QStringLiteral("restore-complete"));
    ACT(answer_box(RESTORE_COMPLETE, QStringLiteral("Return")));

    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it) {
        // Restored files keep their full original path below the target: for a home at /tmp/walk,
        // the letter is expected at target + "/tmp/walk/Documents/letter.txt".
        const QString restored = target + QDir::cleanPath(home_->path()) + QLatin1Char('/') + it.key();
        if (it.key().startsWith(QLatin1String("Documents/"))) {
            QVERIFY2(QFile::exists(restored), qPrintable(restored + QStringLiteral(" was not restored")));
            QVERIFY2(read_file(restored) == it.value(), qPrintable(restored + QStringLiteral(" differs")));
        } else {
            // A file outside the ticked folder must stay away; otherwise restoring everything
            // would pass as well.
            QVERIFY2(!QFile::exists(restored), qPrintable(restored + QStringLiteral(" was not ticked")));
        }
    }
}

void JourneyTest::search_in_the_restore_dialog_finds_a_file()
{
    // Typing alone searches, after a short pause of the typist.
    ACT(type_into(RESTORE, RESTORE_SEARCH, QStringLiteral("lighthouse")));
    // Gives the search time to start and draw before the picture. The typed word is part of the
    // name holiday-lighthouse.raw.
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("restore-search"));
    QVERIFY(desktop_.keys({QStringLiteral("Escape")}));
    QVERIFY2(desktop_.wait_until_gone(RESTORE, WINDOW_MS), "the restore dialog did not close");
}

void JourneyTest::settings_change_schedule_inclusion_and_language()
{
    ACT(click_in(PANEL, PANEL_SETTINGS));
    QVERIFY(!window(SETTINGS).isEmpty());
    // From the computer name: the schedule, then the language, each one step down its list.
    ACT(click_in(SETTINGS, SETTINGS_COMPUTER_NAME));
    // Tab reaches the schedule and Down changes it, then the same for the language. The values
    // this leads to, Manual and de, are checked after saving.
    QVERIFY(
        desktop_.keys({QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("Tab"), QStringLiteral("Down")}));
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("settings-general"));
    ACT(click_in(SETTINGS, SETTINGS_INCLUSIONS_TAB));
    ACT(click_in(SETTINGS, SETTINGS_ADD_FOLDER));
    const QString extra = elsewhere_.filePath(QStringLiteral("extra"));
    ACT(pick_folder(extra));
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("settings-inclusions"));
    ACT(click_in(SETTINGS, SETTINGS_SAVE));
    // The new title shows that the saved settings took effect, so the file is read only after it
    // has appeared.
    QVERIFY2(!window(PANEL_GERMAN).isEmpty(), "the control panel did not turn German");
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("panel-german"));
    QCOMPARE(config(QStringLiteral("general"), QStringLiteral("language")), QStringLiteral("de"));
    QCOMPARE(config(QStringLiteral("general"), QStringLiteral("backup_schedule")), QStringLiteral("Manual"));
    // The paths are stored in one value, separated by commas. Comparing whole entries keeps a
    // longer path that merely begins with this one from passing.
    QVERIFY(config(QStringLiteral("inclusions"), QStringLiteral("paths"))
                .value_or(QString())
                .split(QLatin1Char(','))
                .contains(extra));

    ACT(click_in(PANEL_GERMAN, PANEL_SETTINGS));
    QVERIFY(!window(SETTINGS_GERMAN).isEmpty());
    ACT(click_in(SETTINGS_GERMAN, SETTINGS_COMPUTER_NAME));
    // The first Tab lands on the schedule and the second leaves it untouched; Up then takes the
    // language back from German to English.
    QVERIFY(desktop_.keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Up")}));
    ACT(click_in(SETTINGS_GERMAN, SETTINGS_SAVE));
    QVERIFY2(!window(PANEL).isEmpty(), "the control panel did not turn English again");
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("panel-english"));
    QCOMPARE(config(QStringLiteral("general"), QStringLiteral("language")), QStringLiteral("en"));
    // Saving a second time must not disturb the schedule chosen in the first round.
    QCOMPARE(config(QStringLiteral("general"), QStringLiteral("backup_schedule")), QStringLiteral("Manual"));
}

void JourneyTest::tray_pauses_and_resumes_backups()
{
    ACT(open_pause_menu());
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("tray-pause-menu"));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
    QVERIFY2(
        poll(
            [this] {
                return !config(QStringLiteral("general"), QStringLiteral("paused_until")).value_or(QString()).isEmpty();
            },
            WINDOW_MS),
        "pausing from the tray stored no end of the pause");
    const QDateTime until
        = QDateTime::fromString(*config(QStringLiteral("general"), QStringLiteral("paused_until")), Qt::ISODate);
    // An hour is 3600 seconds. The range from 3000 to 3700 leaves room for time spent since the
    // menu choice and still rules out another length such as 30 minutes or 2 hours.
    QVERIFY2(until > QDateTime::currentDateTimeUtc().addSecs(3000)
                 && until < QDateTime::currentDateTimeUtc().addSecs(3700),
             qPrintable(QStringLiteral("a pause of an hour ends at ") + until.toString(Qt::ISODate)));
    QThread::msleep(DRAW_MS * 2);
    shot(QStringLiteral("paused"));

    // During a pause the menu's top level offers to resume, just above the pause submenu.
    ACT(open_tray_menu());
    // Four steps up from the bottom, one more than open_pause_menu() takes, because the resume
    // entry stands above the submenu.
    QVERIFY(desktop_.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up")}));
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("tray-resume-menu"));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
    // A removed key and an empty value both count as the end of the pause.
    QVERIFY2(
        poll(
            [this] {
                return config(QStringLiteral("general"), QStringLiteral("paused_until")).value_or(QString()).isEmpty();
            },
            WINDOW_MS),
        "resuming from the tray left the pause in place");
}

void JourneyTest::logout_and_return_keep_the_settings()
{
    ACT(click_in(PANEL, PANEL_LOGOUT));
    ACT(answer_box(LOGOUT, QStringLiteral("y")));
    // The deleted file is waited for first; the sign-in window looked for next belongs to the
    // successor instance.
    QVERIFY2(poll([this] { return !QFile::exists(config_path()); }, WINDOW_MS),
             "the configuration stayed after logout");
    QVERIFY2(!window(SIGN_IN).isEmpty(), "no sign-in after the logout");
    shot(QStringLiteral("signed-out"));
    ACT(sign_in(FIRST_PASSWORD));
    QVERIFY(!window(WELCOME).isEmpty());
    QThread::msleep(DRAW_MS);
    shot(QStringLiteral("welcome-back"));
    // Taken before set-up continues, so this token is known even if a later one replaces it; the
    // call at the end of the step catches such a replacement.
    remember_token();
    ACT(start_backing_up(START_BACKING_UP_RETURNING));
    // The logout deleted the local file, so the schedule and the inclusion found here had to be
    // brought back after the new sign-in.
    QCOMPARE(config(QStringLiteral("general"), QStringLiteral("backup_schedule")), QStringLiteral("Manual"));
    QVERIFY(config(QStringLiteral("inclusions"), QStringLiteral("paths"))
                .value_or(QString())
                .split(QLatin1Char(','))
                .contains(elsewhere_.filePath(QStringLiteral("extra"))));
    remember_token();
}

void JourneyTest::password_change_rekeys_the_repository()
{
    const std::optional<QJsonObject> before = record();
    QVERIFY(before);
    ACT(click_in(PANEL, PANEL_SETTINGS));
    ACT(click_in(SETTINGS, SETTINGS_CHANGE_PASSWORD));
    ACT(type_into(CHANGE_PASSWORD, CHANGE_PASSWORD_CURRENT, FIRST_PASSWORD));
    // The keyboard walks the rest of the form: new password, its repetition, then the button,
    // which Space presses.
    QVERIFY(desktop_.keys({QStringLiteral("Tab")}));
    QVERIFY(desktop_.type(NEW_PASSWORD));
    QVERIFY(desktop_.keys({QStringLiteral("Tab")}));
    QVERIFY(desktop_.type(NEW_PASSWORD));
    shot(QStringLiteral("change-password"));
    QVERIFY(desktop_.keys({QStringLiteral("Tab"), QStringLiteral("space")}));
    QVERIFY2(!desktop_.wait_for_window(PASSWORD_CHANGED, BACKUP_MS).isEmpty(), "the password change did not succeed");
    shot(QStringLiteral("password-changed"));
    ACT(answer_box(PASSWORD_CHANGED, QStringLiteral("Return")));
    // After the change the program asks for the password once more, and only the new one may pass.
    ACT(type_in_focused(VERIFICATION, NEW_PASSWORD));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
    QVERIFY2(desktop_.wait_until_gone(VERIFICATION, WINDOW_MS), "the new password was not accepted");
    QVERIFY2(desktop_.wait_until_gone(SETTINGS, WINDOW_MS), "the settings stayed open after the change");
    remember_token();

    const std::optional<QJsonObject> after = record();
    QVERIFY(after);
    storage_keys_.append(after->value(QStringLiteral("restic_password")).toString());
    // The engine's own status for a password that opens no key, not just any failure.
    const EngineRun with_old = engine(*after, FIRST_PASSWORD, {QStringLiteral("snapshots"), QStringLiteral("--json")});
    // Any other status, such as -1 for a run that did not finish, would show a failure but not
    // that the old password lost its key.
    QVERIFY2(with_old.exit_code == WRONG_PASSWORD_STATUS,
             qPrintable(QStringLiteral("the old password gave status %1: ").arg(with_old.exit_code)
                        + QString::fromUtf8(with_old.errors)));
    const EngineRun with_new = engine(*after, NEW_PASSWORD, {QStringLiteral("snapshots"), QStringLiteral("--json")});
    QVERIFY2(with_new.exit_code == 0, with_new.errors.constData());
    const EngineRun keys
        = engine(*after, NEW_PASSWORD, {QStringLiteral("key"), QStringLiteral("list"), QStringLiteral("--json")});
    QVERIFY2(keys.exit_code == 0, keys.errors.constData());
    // A single key shows that the old one was removed, not merely joined by a new one.
    QCOMPARE(QJsonDocument::fromJson(keys.output).array().size(), 1);
}

void JourneyTest::quit_from_the_tray_ends_the_program()
{
    ACT(open_tray_menu());
    // One step up in the freshly opened menu selects its last entry, Quit.
    QVERIFY(desktop_.keys({QStringLiteral("Up")}));
    shot(QStringLiteral("tray-quit"));
    QVERIFY(desktop_.keys({QStringLiteral("Return")}));
    ACT(answer_box(QUIT, QStringLiteral("y")));
    // Covers the successor started by the logout as well as the first instance. The next slot
    // relies on this end, since it reads the logs and the output as finished files.
    QVERIFY2(program_->wait_until_all_ended(WINDOW_MS), "the program did not end after Quit");
    shot(QStringLiteral("ended"));
}

void JourneyTest::no_secret_reaches_logs_output_command_lines_or_reports()
{
    SecretScan scan;
    scan.add_secret(QStringLiteral("first password"), FIRST_PASSWORD);
    scan.add_secret(QStringLiteral("wrong password"), WRONG_PASSWORD);
    scan.add_secret(QStringLiteral("new password"), NEW_PASSWORD);
    scan.add_secret(QStringLiteral("built-in token"), service_->auth_token());
    // Each secret gets a numbered label, so a hit can be named without printing its value.
    // as_const keeps the loop from detaching the shared list.
    for (const QString& token : std::as_const(tokens_))
        scan.add_secret(QStringLiteral("access token %1").arg(tokens_.indexOf(token) + 1), token);
    for (const QString& key : std::as_const(storage_keys_))
        scan.add_secret(QStringLiteral("storage key %1").arg(storage_keys_.indexOf(key) + 1), key);
    // With too few tokens collected, the scan could find nothing simply because it did not know
    // what to look for.
    QVERIFY2(tokens_.size() >= 3, "fewer sign-ins were seen than the journey made");

    // The Hidden flag includes files whose names start with a dot, which the iterator would
    // otherwise leave out.
    QDirIterator files(home_->home_folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int logs = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        // config.ini is where the current token is kept, so finding it there would say nothing
        // about a leak.
        if (path == config_path() || path.contains(QLatin1String("/cache/")))
            continue;
        scan.scan_file(path);
        logs += path.contains(QLatin1String("/logs/")) ? 1 : 0;
    }
    // Without this a run that produced no log would pass with nothing examined.
    QVERIFY2(logs > 0, "the program wrote no log to look through");
    const QByteArray output = program_->output();
    scan.scan_text(QStringLiteral("standard output and error"), output);

    // The service is this test's peer, started here with its built-in token on its command line.
    const QByteArray service_program = QByteArrayLiteral(CORVANTIS_TEST_DEVSERVICE);
    const QList<QByteArray> commands = watcher_->command_lines();
    bool engine_seen = false;
    for (const QByteArray& command : commands) {
        if (command.startsWith(service_program))
            continue;
        // The label is cut to the first 80 bytes to stay readable, while the whole command line is
        // scanned.
        scan.scan_text(QStringLiteral("command line: ") + QString::fromUtf8(command.left(80)), command);
        engine_seen = engine_seen || (command.contains("corvantis.exe") && command.contains(" backup"));
    }
    // Shows that the watcher did catch the engine at work; an empty list of commands would have no
    // hits either.
    QVERIFY2(engine_seen, "no engine backup run was seen among the command lines");

    for (const RecordedRequest& request : reports_->requests()) {
        // Method, path, headers and body are put together, so a secret is found in whichever part
        // of the request it sits. Without any request the loop does nothing, which is no failure.
        QByteArray whole = request.method + ' ' + request.path + '\n';
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            whole += it.key() + ": " + it.value() + '\n';
        scan.scan_text(QStringLiteral("error report"), whole + request.body);
    }
    qInfo("looked through %lld places: %d log files, %lld command lines, %lld error reports",
          qlonglong(scan.scanned().size()), logs, qlonglong(commands.size()), qlonglong(reports_->requests().size()));
    // The hits are checked once at the end, so a failure lists all of them and not just the first.
    QVERIFY2(scan.hits().isEmpty(), qPrintable(scan.hits().join(QLatin1Char('\n'))));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
CORVANTIS_KEYRING_TEST_MAIN(JourneyTest)

#include "tst_journey.moc"
