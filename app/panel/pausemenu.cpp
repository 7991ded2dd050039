/*
 * Fills a menu with the pause choices, each entry carrying its own length to the caller's
 * function.
 */
#include "panel/pausemenu.h"

#include "core/translator.h"

#include <QMenu>

namespace corvantis {

void add_pause_lengths(QMenu& menu, const std::function<void(PauseLength)>& chosen)
{
    const auto length = [&menu, &chosen](const char* name, const QString& text, PauseLength length) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QLatin1String(name));
        // The function and the length are captured by value, because the entry is triggered long
        // after the references passed in here have ended. The menu is the connection's context.
        QObject::connect(action, &QAction::triggered, &menu, [chosen, length] { chosen(length); });
    };
    length("pause_hour_action", translate(QStringLiteral("MainWindow"), QStringLiteral("for 1 hour")),
           PauseLength::OneHour);
    length("pause_hours_action", translate(QStringLiteral("MainWindow"), QStringLiteral("for 4 hours")),
           PauseLength::FourHours);
    length("pause_tomorrow_action", translate(QStringLiteral("MainWindow"), QStringLiteral("until tomorrow")),
           PauseLength::UntilTomorrow);
}

}  // namespace corvantis
