/*
 * Keeps the configuration in memory as one shared document and carries it through start-up,
 * changes, logout and the return of a user. Options are read through stored(), which takes the
 * lock, and saved changes end in save_locked(), where state_ decides whether the file may be
 * written. initialize_config() belongs before the first save, because it finds out whether an
 * existing file can be read. At logout the document moves to a file named after the user, and
 * restore_config_from_username() brings it back with the current token. A failed write goes
 * through report_failure() to the log and the installed reporter.
 */
#include "core/config.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/statusnews.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace corvantis {
namespace {

void say(const QString& message)
{
    std::fputs(qPrintable(message + QLatin1Char('\n')), stdout);
    // Flushed so that the line shows at once even when stdout is a pipe, which is usually buffered
    // in blocks.
    std::fflush(stdout);
}

QMutex reporter_mutex;
std::function<void(const QString&)> failure_reporter;

// Logs and reports a failure of the configuration. The message names files and reasons only.
void report_failure(const QString& message)
{
    get_logger().error(message);
    // The reporter is copied under its mutex and called after the mutex is released, so a slow
    // reporter does not hold up set_config_failure_reporter(), and one that replaces itself does
    // not deadlock.
    std::function<void(const QString&)> reporter;
    {
        QMutexLocker lock(&reporter_mutex);
        reporter = failure_reporter;
    }
    if (reporter)
        reporter(message);
}

// Windows reserves these names in any case and also with an extension: "con" and "COM1.txt" match,
// while "com10" and "console" do not.
bool is_reserved_device_name(const QString& name)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

// Both bounds are included. Spaces around the number are dropped, so " 42 " gives 42, while "4.5",
// an empty text or a number too large for qint64 fails the conversion and gives nothing.
std::optional<qint64> whole_number(const std::optional<QString>& text, qint64 lowest, qint64 highest)
{
    if (!text)
        return std::nullopt;
    bool is_number = false;
    const qint64 number = text->trimmed().toLongLong(&is_number, 10);
    if (!is_number || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

std::optional<int> count(const std::optional<QString>& text)
{
    // The upper bound is what allows the cast to int: "3000000000" gives nothing instead of a
    // changed number.
    const std::optional<qint64> number = whole_number(text, 0, std::numeric_limits<int>::max());
    return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

bool is_unsafe_character(QChar c)
{
    // "%" is in the list because user_config_file_name() uses it to mark encoded names. A plain
    // name can therefore never look like an encoded one.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|%");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c);
}

}  // namespace

QString Config::get(const IniKey& key, const QString& fallback) const
{
    return stored(key).value_or(fallback);
}

std::optional<QString> Config::stored(const IniKey& key) const
{
    // The mutex is recursive, so a callback that runs under it, as in update(), may still read an
    // option on the same thread.
    QMutexLocker lock(&mutex_);
    return document_.get(key);
}

std::optional<bool> Config::getboolean(const IniKey& key) const
{
    const std::optional<QString> word = stored(key);
    return word ? boolean_word(*word) : std::nullopt;
}

std::optional<qint64> Config::computer_id() const
{
    return whole_number(stored(key::COMPUTER_ID), 1, std::numeric_limits<qint64>::max());
}

std::optional<int> Config::max_upload_kibs() const
{
    return count(stored(key::MAX_UPLOAD_KIBS));
}

std::optional<int> Config::num_backup_threads() const
{
    return count(stored(key::NUM_BACKUP_THREADS));
}

std::optional<int> Config::cache_ttl_in_days() const
{
    return count(stored(key::CACHE_TTL_IN_DAYS));
}

std::optional<int> Config::maintenance_interval_days() const
{
    return count(stored(key::MAINTENANCE_INTERVAL_DAYS));
}

bool Config::use_cache() const
{
    return getboolean(key::USE_CACHE).value_or(true);
}

bool Config::backup_on_metered() const
{
    return getboolean(key::BACKUP_ON_METERED).value_or(false);
}

bool Config::backup_on_battery() const
{
    return getboolean(key::BACKUP_ON_BATTERY).value_or(true);
}

bool Config::initialized() const
{
    return getboolean(key::INITIALIZED).value_or(false);
}

bool Config::set(const IniKey& key, const QString& value)
{
    return update([&](IniDocument& document) { document.set(key, value); });
}

bool Config::update(const std::function<void(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(document_);
    // A failed or refused save does not undo the change in memory, so the next save that succeeds
    // writes it too.
    return save_locked();
}

bool Config::update_if_changed(const std::function<bool(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    return !change(document_) || save_locked();
}

void Config::update_unsaved(const std::function<void(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(document_);
}

FileReadResult Config::load()
{
    QMutexLocker lock(&mutex_);
    return document_.merge_file(CONFIG_PATH());
}

bool Config::save()
{
    QMutexLocker lock(&mutex_);
    return save_locked();
}

FileReadResult Config::load_at_start()
{
    QMutexLocker lock(&mutex_);
    const FileReadResult loaded = document_.merge_file(CONFIG_PATH());
    // A missing file leaves the state as it is, so that initialize_config() can still write a
    // fresh one.
    if (loaded.outcome == FileReadResult::Outcome::Unreadable)
        state_ = ConfigState::Unreadable;
    return loaded;
}

Result Config::log_out(const std::function<Result(const IniDocument&)>& move_out)
{
    QMutexLocker lock(&mutex_);
    // Cleared before move_out runs, so that the per-user copy is written without the token. When
    // move_out fails, the token stays cleared in memory and state_ keeps its value.
    document_.set(key::AUTH_TOKEN, QString());
    const Result moved = move_out(document_);
    if (moved)
        state_ = ConfigState::LoggedOut;
    return moved;
}

ConfigState Config::state() const
{
    QMutexLocker lock(&mutex_);
    return state_;
}

// The caller must hold mutex_, since both state_ and document_ are read here. A refusal by the
// state returns false before the file is touched.
bool Config::save_locked()
{
    switch (state_) {
    case ConfigState::Open:
        break;
    case ConfigState::Unreadable:
        get_logger().error(QStringLiteral("Configuration not saved: ") + CONFIG_PATH()
                           + QStringLiteral(" could not be read at start-up and is left as it is."));
        return false;
    case ConfigState::LoggedOut:
        // Expected after logout: the backup thread may still save a date or an id.
        get_logger().info(QStringLiteral("Configuration not saved: logged out, ") + CONFIG_PATH()
                          + QStringLiteral(" stays absent."));
        return false;
    }
    const Result written = document_.write_file(CONFIG_PATH(), config_line_end());
    if (!written) {
        report_failure(QStringLiteral("Configuration not saved: ") + written.error());
        return false;
    }
    tell_status_written();
    return true;
}

void Config::reset(const IniDocument& document)
{
    QMutexLocker lock(&mutex_);
    // Document and state change under one lock, so no save on another thread can meet the new
    // document with the old state.
    document_ = document;
    state_ = ConfigState::Open;
}

Config& config()
{
    // Built at the first call; C++ guarantees that threads arriving together wait for that one
    // construction.
    static Config shared;
    return shared;
}

QString config_line_end()
{
    return is_windows() ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

void set_config_failure_reporter(std::function<void(const QString& message)> reporter)
{
    QMutexLocker lock(&reporter_mutex);
    failure_reporter = std::move(reporter);
}

void load_config()
{
    config().load();
}

bool save_config()
{
    return config().save();
}

bool add_new_variables()
{
    // Set when an option is added, whether or not the save then succeeds, so the returned value
    // does not tell that the file was written.
    bool changed = false;
    config().update_if_changed([&changed](IniDocument& document) {
        const auto add_missing = [&](const ConfigDefault& entry) {
            if (entry.migrated && !document.has_option(entry.key)) {
                document.set(entry.key, QLatin1String(entry.migrated));
                changed = true;
            }
        };
        // Only the "general" and "maintenance" sections are migrated. The table's entries in other
        // sections have no migrated value; giving one to such an entry has no effect until its
        // section gets a pass here.
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            if (entry.key.section_name() == QLatin1String("general"))
                add_missing(entry);
        }
        // Adding the section alone does not set changed, and need not: a file without it also
        // lacks its two options, which the pass below adds with "7" and "2025-01-01".
        document.add_section(key::MAINTENANCE_DATE.section_name());
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            if (entry.key.section_name() == key::MAINTENANCE_DATE.section_name())
                add_missing(entry);
        }
        return changed;
    });
    return changed;
}

Result initialize_config()
{
    const FileReadResult loaded = config().load_at_start();
    if (loaded.outcome == FileReadResult::Outcome::Unreadable) {
        const QString message = QStringLiteral("The configuration file exists but cannot be read, so Corvantis "
                                               "stops and leaves it as it is. ")
            + loaded.error + QStringLiteral(". Make it readable again and start Corvantis once more.");
        report_failure(message);
        return Result::failure(message);
    }
    if (loaded.outcome == FileReadResult::Outcome::Missing) {
        IniDocument fresh;
        const QString today = current_time().date().toString(Qt::ISODate);
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            // This compares pointers, not text. It works because the table holds TODAY_MARKER
            // itself; a separate "<today>" literal in the table might not be recognized.
            const QString value = entry.fresh == TODAY_MARKER ? today : QString::fromLatin1(entry.fresh);
            fresh.set(entry.key, value);
        }
        // The defaults must be in the shared document before the save, which writes that document.
        // A failed save is already logged and reported by save_locked(), and start-up goes on with
        // the defaults in memory.
        config().reset(fresh);
        save_config();
        return Result::success();
    }
    add_new_variables();
    return Result::success();
}

QString user_config_file_name(const QString& username)
{
    const QString name = username.trimmed();
    // The Windows rules on device names and trailing dots apply on every platform, so a user name
    // gives the same file name everywhere.
    const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.endsWith(QLatin1Char('.')) && !is_reserved_device_name(name)
        && std::none_of(name.begin(), name.end(), is_unsafe_character);
    if (plain)
        return name + QStringLiteral(".ini");
    // The leading "%" keeps encoded names apart from plain ones and turns a device name into an
    // ordinary one: "con" becomes "%con.ini". Likewise "a/b" becomes "%a%2Fb.ini", ".." becomes
    // "%%2E%2E.ini" and an empty name becomes "%.ini".
    QString encoded = QStringLiteral("%");
    // Only ASCII characters are encoded, so going through single UTF-16 units never splits a
    // surrogate pair; other letters stay as they are.
    for (const QChar c : name) {
        if (is_unsafe_character(c) || c == QLatin1Char('.')) {
            for (const char byte : QString(c).toUtf8())
                encoded
                    += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            encoded += c;
        }
    }
    return encoded + QStringLiteral(".ini");
}

QString user_config_path(const QString& username)
{
    return QDir(HOME_PATH()).filePath(user_config_file_name(username));
}

Result copy_config_with_username()
{
    // Runs under the configuration's lock, with the token already cleared. The copy is written
    // before config.ini is removed, so a failed write leaves the old file in place.
    return config().log_out([](const IniDocument& document) {
        const QString username = document.get(key::USERNAME).value_or(QString()).trimmed();
        // Checked here because user_config_file_name() accepts an empty name and would give
        // "%.ini".
        if (username.isEmpty())
            return Result::failure(QStringLiteral("Username is not set in config."));
        const QString copy_path = user_config_path(username);
        const Result written = document.write_file(copy_path, config_line_end());
        if (!written) {
            report_failure(QStringLiteral("Configuration not copied at logout: ") + written.error());
            return written;
        }
        say(QStringLiteral("Config file saved as ") + copy_path);
        QFile old_file(CONFIG_PATH());
        if (old_file.exists()) {
            if (old_file.remove())
                say(QStringLiteral("Deleted old config file: ") + CONFIG_PATH());
            else
                report_failure(QStringLiteral("Configuration not removed at logout: ") + CONFIG_PATH()
                               + QStringLiteral(": ") + old_file.errorString());
        }
        return Result::success();
    });
}

bool is_user_config_path_exists(const QString& username)
{
    if (QFile::exists(user_config_path(username)))
        return true;
    say(QStringLiteral("Config file for user '") + username + QStringLiteral("' not found."));
    return false;
}

bool restore_config_from_username(const QString& username)
{
    if (!is_user_config_path_exists(username))
        return false;
    const QString copy_path = user_config_path(username);
    // Taken from memory because the copy was written at logout with an empty token.
    const QString token = config().get(key::AUTH_TOKEN);
    IniDocument restored;
    const FileReadResult read = restored.merge_file(copy_path);
    if (!read) {
        // Kept: the copy is this user's only record of the computer and settings.
        report_failure(QStringLiteral("Per-user configuration not restored and kept: ") + read.error);
        return false;
    }
    restored.set(key::AUTH_TOKEN, token);
    const Result written = restored.write_file(CONFIG_PATH(), config_line_end());
    if (!written) {
        report_failure(QStringLiteral("Per-user configuration not restored and kept: ") + written.error());
        return false;
    }
    // Removed only after config.ini has been replaced, so that a failure before this point leaves
    // the copy for another try.
    QFile::remove(copy_path);
    say(QStringLiteral("Config restored from ") + copy_path + QStringLiteral(" to ") + CONFIG_PATH()
        + QStringLiteral(", keeping auth_token intact."));
    // Up to here only files have changed; this brings the restored values into the shared
    // document.
    load_config();
    return true;
}

}  // namespace corvantis
