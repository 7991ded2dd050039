#include "core/config.h"

#include "core/clock.h"
#include "core/paths.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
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

void Config::set(const IniKey& key, const QString& value)
{
    update([&](IniDocument& document) { document.set(key, value); });
}

void Config::update(const std::function<void(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(document_);
    save_locked();
}

void Config::update_if_changed(const std::function<bool(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    if (change(document_))
        save_locked();
}

void Config::update_unsaved(const std::function<void(IniDocument&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(document_);
}

void Config::load()
{
    QMutexLocker lock(&mutex_);
    document_.merge_file(CONFIG_PATH());
}

bool Config::save()
{
    QMutexLocker lock(&mutex_);
    return save_locked();
}

bool Config::save_locked()
{
    return document_.write_file(CONFIG_PATH(), config_line_end()).ok;
}

void Config::reset(const IniDocument& document)
{
    QMutexLocker lock(&mutex_);
    document_ = document;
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

void initialize_config()
{
    if (!QFile::exists(CONFIG_PATH())) {
        IniDocument fresh;
        const QString today = current_time().date().toString(Qt::ISODate);
        for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
            const QString value = entry.fresh == TODAY_MARKER ? today : QString::fromLatin1(entry.fresh);
            fresh.set(entry.key, value);
        }
        config().reset(fresh);
        save_config();
        return;
    }
    load_config();
    add_new_variables();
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
    IniDocument document;
    config().update_unsaved([&document](IniDocument& current) {
        current.set(key::AUTH_TOKEN, QString());
        document = current;
    });
    const QString username = document.get(key::USERNAME).value_or(QString()).trimmed();
    if (username.isEmpty())
        return {false, QStringLiteral("Username is not set in config.")};
    const QString copy_path = user_config_path(username);
    if (!document.write_file(copy_path, config_line_end()))
        return {false, QStringLiteral("Could not write ") + copy_path};
    say(QStringLiteral("Config file saved as ") + copy_path);
    if (QFile::exists(CONFIG_PATH())) {
        QFile::remove(CONFIG_PATH());
        say(QStringLiteral("Deleted old config file: ") + CONFIG_PATH());
    }
    return {true, QString()};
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
    restored.merge_file(copy_path);
    restored.set(key::AUTH_TOKEN, token);
    if (!restored.write_file(CONFIG_PATH(), config_line_end()))
        return false;
    QFile::remove(copy_path);
    say(QStringLiteral("Config restored from ") + copy_path + QStringLiteral(" to ") + CONFIG_PATH()
        + QStringLiteral(", keeping auth_token intact."));
    load_config();
    return true;
}

}  // namespace corvantis
