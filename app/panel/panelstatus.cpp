/*
 * Turns the settings, a few small status files, the clock and the word whether a backup runs into
 * one PanelView, without touching a widget. Each refresh() also leaves behind the next moment at
 * which a text would change through time alone, so the caller can sleep until then. Settings are
 * reloaded first, since the schedule, the pause and the account name are read from them.
 */
#include "panel/panelstatus.h"

#include "backup/backupage.h"
#include "backup/backuppause.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "core/translator.h"

namespace corvantis {
namespace {

// A word the program does not know (an edited file) is shown as it is stored.
QString schedule_text(const QString& stored)
{
    if (stored == QLatin1String(SCHEDULE_AUTOMATIC))
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Automatic"));
    if (stored == QLatin1String(SCHEDULE_MANUAL))
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Manual"));
    return stored;
}

// The first moment after `now` at which the pause's text or the backup's age reads otherwise.
std::optional<QDateTime> next_change_of(const std::optional<QDateTime>& paused_until,
                                        const std::optional<QDateTime>& last_backup, const QDateTime& now)
{
    // Stays empty when there is neither a pause nor a last backup, as then no text depends on the
    // time.
    std::optional<QDateTime> next;
    const auto consider = [&next](const QDateTime& moment) {
        if (!next || moment < *next)
            next = moment;
    };
    if (paused_until) {
        consider(*paused_until);
        // A pause that ends on another day names that day, until the day comes.
        const QDate today = now.toLocalTime().date();
        // For a pause until Wednesday 09:00, seen on Monday at 22:00, the candidates are Wednesday
        // 09:00 and Tuesday 00:00, and Tuesday wins. The refresh then finds Wednesday 00:00, and
        // after that the end itself.
        if (paused_until->toLocalTime().date() != today)
            consider(QDateTime(today.addDays(1), QTime(0, 0)));
    }
    if (last_backup) {
        const std::optional<int> days = overdue_days(last_backup, now);
        // An age of 5 days next changes 6 times 24 hours after the backup. One not yet overdue
        // becomes so a second past the limit, since it must be older than OVERDUE_DAYS, not equal
        // to it.
        consider(days ? last_backup->addSecs(qint64(*days + 1) * 24 * 3600)
                      : last_backup->addSecs(qint64(OVERDUE_DAYS) * 24 * 3600 + 1));
    }
    return next;
}

}  // namespace

PanelStatus::PanelStatus()
    : config_file_(CONFIG_PATH)
    , last_backed_up_(LAST_BACKED_UP_PATH)
    , selected_files_(SELECTED_FILES_PATH)
    , current_status_(CURRENT_STATUS_PATH)
    , not_found_(NOT_FOUND_PATH)
{
}

PanelView PanelStatus::refresh(bool backup_running)
{
    // Read again only when the file has changed, so frequent refreshes stay cheap.
    if (config_file_.changed())
        load_config();

    PanelView view;
    view.last_backed_up = last_backed_up_.text();
    view.tray_tip = view.last_backed_up.isEmpty() ? QStringLiteral("Corvantis")
                                                  : QStringLiteral("Corvantis\n") + view.last_backed_up;

    view.selected_files = selected_files_.text();

    view.schedule = schedule_text(config().get(key::BACKUP_SCHEDULE));
    view.current_status = current_status_.text();
    // A pause outranks the last pass's word, which may date from before it; a backup the person
    // started meanwhile tells its own progress.
    const QDateTime now = current_time();
    const std::optional<QDateTime> paused_until = backups_paused_until();
    if (paused_until && !backup_running)
        view.current_status = paused_until_text(*paused_until, now, chosen_locale());
    view.paused = paused_until.has_value();
    const std::optional<QDateTime> last_backup = last_backup_time();
    next_change_ = next_change_of(paused_until, last_backup, now);
    // Added after the pause has replaced the status, so a paused panel shows the age as well. A
    // running backup leaves it out.
    if (const std::optional<int> days = overdue_days(last_backup, now); days && !backup_running)
        view.current_status += QLatin1Char('\n')
            + translate(QStringLiteral("MainWindow"), QStringLiteral("Last backup %{days} days ago"),
                        {{QStringLiteral("days"), *days}});
    // Escaped because the label reads rich text: a name such as A&B must arrive as A&amp;B.
    view.account_link
        = QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; color:#ffffff;\">%2</span></a>")
              .arg(STORAGE_LOGIN_URL().toHtmlEscaped(),
                   (translate(QStringLiteral("MainWindow"), QStringLiteral("Account: ")) + config().get(key::USERNAME))
                       .toHtmlEscaped());

    if (backup_running) {
        view.backup_button = translate(QStringLiteral("MainWindow"), QStringLiteral("Stop Backup"));
        view.progress = PanelView::Picture::Arrow;
    } else {
        view.backup_button = translate(QStringLiteral("MainWindow"), QStringLiteral("Backup Now"));
        view.progress = not_found_.text().isEmpty() ? PanelView::Picture::Check : PanelView::Picture::Warning;
    }

    return view;
}

}  // namespace corvantis
