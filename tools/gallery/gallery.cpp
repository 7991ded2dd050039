// Renders every window and dialog to PNG files, once per language, so that a reviewer can look at
// them without running the program: gallery <output folder>. It runs on any Qt platform,
// offscreen included, in a private home folder of its own, at the scale QT_SCALE_FACTOR sets; it
// fails when a window shows a picture not drawn for that scale.

#include "core/config.h"

#include "core/coreinit.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "exhibits.h"
#include "program/application.h"

#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

using namespace corvantis;

namespace {

bool render(QWidget& widget, const QString& path)
{
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    const QPixmap picture = widget.grab();
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gallery <output folder>\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    set_running_executable(QString::fromLocal8Bit(argv[0]));
    if (const Result core = initialize_core(); !core) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(core.error()));
        return 1;
    }
    Application application;
    set_up_exhibited_client();
    QDir().mkpath(output);

    bool ok = true;
    for (const QString& language : program_languages()) {
        config().set(key::LANGUAGE, language);
        update_locale();
        for (const Exhibit& exhibit : exhibits()) {
            const std::unique_ptr<QWidget> window = exhibit.make();
            QWidget& shown = exhibit.shown_part(*window);
            ok &= render(shown, QStringLiteral("%1/%2.%3.png").arg(output, QLatin1String(exhibit.name), language));
            if (const QStringList blurred = blurred_pictures(shown); !blurred.isEmpty()) {
                std::fprintf(stderr, "gallery: %s shows pictures not drawn for its screen: %s\n", exhibit.name,
                             qPrintable(blurred.join(QStringLiteral(", "))));
                ok = false;
            }
        }
    }
    // The windows ask the service for the account's computers; none answers here.
    wait_for_workers(QDeadlineTimer(30000));
    std::printf("gallery: pictures in %s\n", qPrintable(output));
    return ok ? 0 : 1;
}
