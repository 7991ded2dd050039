/*
 * Starts the core, reports "ready", then loops without end, changing the configuration twice and
 * saving three status texts per round, with values built from the round number or, for the pause,
 * the time.
 */
#include "writer.h"

#include "savedvalues.h"

#include "core/config.h"
#include "core/coreinit.h"
#include "core/status.h"

#include <QDateTime>

#include <cstdio>
#include <random>

namespace corvantis::durability {

int run_writer()
{
    const Result core = initialize_core();
    if (!core) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(core.error()));
        return 1;
    }
    std::puts("ready");
    // Output to a pipe is buffered; without the flush the driver would wait for "ready" in vain.
    std::fflush(stdout);

    std::mt19937 random(std::random_device{}());
    // Up to a few pages, so that the files grow and shrink across page boundaries.
    std::uniform_int_distribution<int> padding(0, 9000);
    for (quint64 round = 1;; ++round) {
        config().update([&](IniDocument& document) {
            document.set(key::COMPUTER_NAME, round_text(QStringLiteral("computer"), round, padding(random)));
            document.set(key::MAX_UPLOAD_KIBS, QString::number(round));
        });
        // Odd rounds set a pause that ends an hour ahead, even rounds clear it, so the key
        // alternates between filled and empty.
        const QString paused
            = round % 2 == 0 ? QString() : QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
        config().set(key::PAUSED_UNTIL, paused);
        save_current_status(round_text(QStringLiteral("status"), round, padding(random)));
        save_selected_files(round_text(QStringLiteral("selected"), round, padding(random)));
        save_last_backed_up(round_text(QStringLiteral("last"), round, padding(random)));
    }
}

}  // namespace corvantis::durability
