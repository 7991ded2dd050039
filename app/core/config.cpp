#include "core/config.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/paths.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace corvantis {
namespace {

void say(const QString& message)
{
    std::fputs(qPrintable(message + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QMutex reporter_mutex;
std::function<void(const QString&)> failure_reporter;

// Logs and reports a failure of the configuration. The message names files and reasons only.
void report_failure(const QString& message)
{
    get_logger().error(message);
    std::function<void(const QString&)> reporter;
    {
        QMutexLocker lock(&reporter_mutex);
        reporter = failure_reporter;
    }
    if (reporter)
        reporter(message);
}

bool is_reserved_device_name(const QString& name)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

bool is_unsafe_character(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|%");
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c);
}

}  // namespace

QString Config::get(const IniKey& key, const QString& fallback) const
{
    QMutexLocker lock(&mutex_);
    return document_.get(key).value_or(fallback);
}

std::optional<bool> Config::getboolean(const IniKey& key) const
{
    QMutexLocker lock(&mutex_);
    const auto value = document_.get(key);
    return value ? boolean_word(*value) : std::nullopt;
}

bool Config::set(const IniKey& key, const QString& value)
{
    return update([&](IniDocument& document) { document.set(key, value); });
}

bool Config::update(const std::function<void(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(document_);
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
    if (loaded.outcome == FileReadResult::Outcome::Unreadable)
        state_ = ConfigState::Unreadable;
    return loaded;
}

Config::Result Config::log_out(const std::function<Result(const IniDocument&)>& move_out)
{
    QMutexLocker lock(&mutex_);
    document_.set(key::AUTH_TOKEN, QString());
    const Result moved = move_out(document_);
    if (moved.ok)
        state_ = ConfigState::LoggedOut;
    return moved;
}

ConfigState Config::state() const
{
    QMutexLocker lock(&mutex_);
    return state_;
}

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
    const FileWriteResult written = document_.write_file(CONFIG_PATH(), config_line_end());
    if (!written)
        report_failure(QStringLiteral("Configuration not saved: ") + written.error);
    return written.ok;
}

void Config::reset(const IniDocument& document)
{
    QMutexLocker lock(&mutex_);
    document_ = document;
    state_ = ConfigState::Open;
}

Config& config()
{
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
    bool changed = false;
    config().update_if_changed([&changed](IniDocument& document) {
        const auto add_missing = [&](const ConfigDefault& entry) {
            if (entry.migrated && !document.has_option(entry.key)) {
                document.set(entry.key, QLatin1String(entry.migrated));
                changed = true;
            }
        };
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            if (entry.key.section_name() == QLatin1String("general"))
                add_missing(entry);
        }
        document.add_section(key::MAINTENANCE_DATE.section_name());
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            if (entry.key.section_name() == key::MAINTENANCE_DATE.section_name())
                add_missing(entry);
        }
        return changed;
    });
    return changed;
}

ConfigResult initialize_config()
{
    const FileReadResult loaded = config().load_at_start();
    if (loaded.outcome == FileReadResult::Outcome::Unreadable) {
        const QString message = QStringLiteral("The configuration file exists but cannot be read, so Corvantis "
                                               "stops and leaves it as it is. ")
            + loaded.error + QStringLiteral(". Make it readable again and start Corvantis once more.");
        report_failure(message);
        return {false, message};
    }
    if (loaded.outcome == FileReadResult::Outcome::Missing) {
        IniDocument fresh;
        const QString today = current_time().date().toString(Qt::ISODate);
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            const QString value = entry.fresh == TODAY_MARKER ? today : QString::fromLatin1(entry.fresh);
            fresh.set(entry.key, value);
        }
        config().reset(fresh);
        save_config();
        return {true, QString()};
    }
    add_new_variables();
    return {true, QString()};
}

QString user_config_file_name(const QString& username)
{
    const QString name = username.trimmed();
    const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.endsWith(QLatin1Char('.')) && !is_reserved_device_name(name)
        && std::none_of(name.begin(), name.end(), is_unsafe_character);
    if (plain)
        return name + QStringLiteral(".ini");
    QString encoded = QStringLiteral("%");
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

ConfigResult copy_config_with_username()
{
    return config().log_out([](const IniDocument& document) -> ConfigResult {
        const QString username = document.get(key::USERNAME).value_or(QString()).trimmed();
        if (username.isEmpty())
            return {false, QStringLiteral("Username is not set in config.")};
        const QString copy_path = user_config_path(username);
        const FileWriteResult written = document.write_file(copy_path, config_line_end());
        if (!written) {
            report_failure(QStringLiteral("Configuration not copied at logout: ") + written.error);
            return {false, written.error};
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
        return {true, QString()};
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
    const QString token = config().get(key::AUTH_TOKEN);
    IniDocument restored;
    const FileReadResult read = restored.merge_file(copy_path);
    if (!read) {
        // Kept: the copy is this user's only record of the computer and settings.
        report_failure(QStringLiteral("Per-user configuration not restored and kept: ") + read.error);
        return false;
    }
    restored.set(key::AUTH_TOKEN, token);
    const FileWriteResult written = restored.write_file(CONFIG_PATH(), config_line_end());
    if (!written) {
        report_failure(QStringLiteral("Per-user configuration not restored and kept: ") + written.error);
        return false;
    }
    QFile::remove(copy_path);
    say(QStringLiteral("Config restored from ") + copy_path + QStringLiteral(" to ") + CONFIG_PATH()
        + QStringLiteral(", keeping auth_token intact."));
    load_config();
    return true;
}

}  // namespace corvantis
