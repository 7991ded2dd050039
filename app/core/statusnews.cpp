#include "core/statusnews.h"

#include <QCoreApplication>

namespace corvantis {

StatusNews& status_news()
{
    // Kept to the end of the process, on the application's thread whichever thread asks first, so
    // that no receiver outlives it and no ended worker owns it.
    static StatusNews* const news = [] {
        auto* created = new StatusNews;
        if (const QCoreApplication* application = QCoreApplication::instance())
            created->moveToThread(application->thread());
        return created;
    }();
    return *news;
}

void tell_status_written()
{
    emit status_news().written();
}

}  // namespace corvantis
