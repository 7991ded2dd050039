#include "account/clientinitialization.h"

#include "account/defaultselection.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/settinglist.h"
#include "core/status.h"
#include "core/stoprequest.h"
#include "core/translator.h"
#include "engine/apirestic.h"
#include "history/historycopy.h"
#include "platform/platformidentity.h"
#include "registration/startupregistration.h"
#include "reports/sentry.h"
#include "service/api.h"
#include "service/hostname.h"

#include <QSysInfo>

namespace corvantis {
namespace {

void write_first_configuration(const QString& username, const ComputerRecord& record)
{
    config().update([&](IniDocument& document) {
        document.set(key::INITIALIZED, QStringLiteral("yes"));
        document.set(key::USERNAME, username);
        document.set(key::COMPUTER_ID, QString::number(record.id));
        document.set(key::COMPUTER_NAME, get_computer_name());
        document.set(key::BACKUP_SCHEDULE, QLatin1String(SCHEDULE_AUTOMATIC));
        if (is_windows()) {
            document.set(key::INCLUSIONS, join_setting_list(DEFAULT_WIN_INCLUSIONS()));
            document.set(key::EXCLUSIONS, join_setting_list(DEFAULT_WIN_EXCLUSIONS()));
        } else if (is_mac()) {
            document.set(key::INCLUSIONS, join_setting_list(DEFAULT_MAC_INCLUSIONS()));
            document.set(key::EXCLUSIONS, join_setting_list(DEFAULT_MAC_EXCLUSIONS()));
        } else {
            document.set(key::INCLUSIONS, join_setting_list(DEFAULT_OTHER_INCLUSIONS()));
            document.set(key::EXCLUSIONS, join_setting_list(DEFAULT_OTHER_EXCLUSIONS()));
        }
    });
}

// A registered computer is written down at once, with the configuration still saying that the
// client is not initialised: when the set-up does not end (the program is ended halfway, the
// repository cannot be created), the next set-up of the same person takes this computer up again
// instead of registering a second one that the service would keep without a repository.
void remember_registration(const QString& username, const ComputerRecord& record)
{
    config().update([&](IniDocument& document) {
        document.set(key::INITIALIZED, QStringLiteral("no"));
        document.set(key::USERNAME, username);
        document.set(key::COMPUTER_ID, QString::number(record.id));
    });
}

struct UnfinishedRegistration {
    // The computer an unfinished set-up of this person registered, when the service still has it.
    std::optional<ComputerRecord> record;
    // Why it could not be looked up; registering anew could then make a second computer.
    QString error;
};

UnfinishedRegistration unfinished_registration(const QString& username)
{
    const std::optional<qint64> computer_id = config().computer_id();
    if (config().initialized() || !computer_id
        || config().get(key::USERNAME).compare(username, Qt::CaseInsensitive) != 0)
        return {};
    const ComputerFetch fetch = get_computer(*computer_id);
    if (fetch.record || fetch.computer_lost())
        return {fetch.record, QString()};
    const QString reason
        = fetch.connection_failed ? fetch.connection_error : QStringLiteral("response code = %1").arg(fetch.status);
    get_logger().error(QStringLiteral("The computer an unfinished set-up registered could not be looked up: ")
                       + reason);
    return {std::nullopt, QStringLiteral("Could not get the computer this set-up registered before: ") + reason};
}

// Whether the computer's repository exists and opens: an unfinished set-up may have created it.
bool repository_opens(const ComputerRecord& computer)
{
    return list_snapshots(repository_of(computer)).succeeded();
}

QString stopped_text()
{
    get_logger().info(QStringLiteral("The set-up was stopped before it ended."));
    return QStringLiteral("The set-up was stopped before it ended.");
}

void report_unregistered_startups(const Result& startups)
{
    if (startups)
        return;
    const QString message
        = QStringLiteral("The keep-alive and updater start-ups could not be registered: ") + startups.error();
    get_logger().error(message);
    sentry::capture_message(message, QStringLiteral("error"));
}

void write_first_status_texts(bool returning_user)
{
    save_last_backed_up(
        returning_user ? translate(QStringLiteral("MainWindow"),
                                   QStringLiteral("Creating your backup. This window can be safely closed."))
                       : translate(QStringLiteral("MainWindow"),
                                   QStringLiteral("Creating your first backup. This window can be safely closed.")));
    save_selected_files(translate(QStringLiteral("MainWindow"), QStringLiteral("0 files / 0 B")));
    save_current_status(translate(QStringLiteral("MainWindow"), QStringLiteral("Idle")));
}

}  // namespace

RetryPause interruptible_pause()
{
    return [](std::chrono::milliseconds pause) { return pause_unless_stopped(pause); };
}

QString get_computer_name()
{
    return machine_host_name();
}

QString operating_system_description()
{
    return QStringList{QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelVersion()}.join(
        QLatin1Char('-'));
}

ComputerRegistration create_computer(const QString& username, const QString& password)
{
    const QString name = get_computer_name();
    const ComputerCreation creation = create_new_computer(username, password, name, operating_system_description());
    if (!creation.record)
        sentry::capture_message(QStringLiteral("Computer is not created: ") + username + QLatin1Char('/') + name,
                                QStringLiteral("error"));
    return {creation.record, creation.message};
}

ComputerRegistration create_computer_or_die(const QString& username, const QString& password)
{
    return create_computer(username, password);
}

Result create_restic_repo_or_die(const ComputerRecord& computer, const RetryPause& pause)
{
    get_logger().info(QStringLiteral("Inside create_restic_repo_or_die"));
    const Repository repository = repository_of(computer);
    FinishedRun run;
    for (int attempt = 0; attempt < REPOSITORY_CREATION_ATTEMPTS; ++attempt) {
        run = init_repo(repository);
        if (run.succeeded())
            break;
        // A run ended by the stop, or a pause cut short, says nothing about the repository: a
        // report of a failed creation would be false.
        if (stop_requested())
            return Result::failure(stopped_text());
        get_logger().info(QString::number(attempt) + QStringLiteral(" attempt is failed, going to sleep."));
        if (!pause(REPOSITORY_CREATION_PAUSE))
            return Result::failure(stopped_text());
    }
    const QString standard_output = QString::fromUtf8(run.standard_output);
    const QString standard_error = QString::fromUtf8(run.standard_error);
    get_logger().info(QStringLiteral("repo is created? : ") + QString::number(run.exit_code)
                      + QStringLiteral(" stdout: ") + standard_output + QStringLiteral("; stderr: ") + standard_error
                      + QStringLiteral(" ret = ") + run.summary());
    if (run.succeeded())
        return Result::success();
    const QString message = QStringLiteral("Repository is not created: ") + computer.uuid + QStringLiteral("; stdout: ")
        + standard_output + QStringLiteral("; stderr: ") + standard_error;
    sentry::capture_message(message, QStringLiteral("error"));
    return Result::failure(message);
}

QString initialize_client(const QString& username, const QString& password, const RetryPause& pause)
{
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Inside initialize_client"));
    const bool returning_user = restore_config_from_username(username);
    // The copy brings back the language the person chose; what is shown from here on speaks it.
    if (returning_user) {
        update_locale();
        bring_back_history(username);
    }

    bool register_computer = true;
    if (returning_user) {
        // A copy without a usable id names no computer at the service: it is registered anew, as
        // one the service has lost is.
        const std::optional<qint64> computer_id = config().computer_id();
        register_computer = !computer_id || get_computer(*computer_id).computer_lost();
    }

    std::optional<ComputerRecord> registered;
    if (register_computer) {
        if (stop_requested())
            return stopped_text();
        const UnfinishedRegistration earlier = unfinished_registration(username);
        if (!earlier.error.isEmpty())
            return earlier.error;
        if (earlier.record) {
            registered = earlier.record;
            logger.info(QStringLiteral("Inside initialize_client with the computer an unfinished set-up registered"));
        } else {
            const ComputerRegistration registration = create_computer_or_die(username, password);
            if (!registration.record)
                return registration.message;
            registered = registration.record;
            remember_registration(username, *registered);
            logger.info(QStringLiteral("Inside initialize_client after computer created"));
        }
        if (!earlier.record || !repository_opens(*registered)) {
            const Result repository = create_restic_repo_or_die(*registered, pause);
            if (!repository)
                return repository.error();
        }
        logger.info(QStringLiteral("Inside initialize_client after restic repo created"));
    }
    if (stop_requested())
        return stopped_text();

    // The password is stored before the configuration says "initialized": a store that refuses
    // must leave a client that asks for sign-in again, not one that can never read its password.
    const Result stored = save_password_in_keyring(password);
    if (!stored)
        return stored.error();
    if (registered)
        write_first_configuration(username, *registered);

    write_first_status_texts(returning_user);
    report_unregistered_startups(load_scripts());
    return QString();
}

}  // namespace corvantis
