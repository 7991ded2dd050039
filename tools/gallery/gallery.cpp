// Renders every window and dialog to PNG files, once per language, so that a reviewer can look at
// them without running the program: gallery <output folder>. It runs on any Qt platform,
// offscreen included, in a private home folder of its own.

#include "account/choosecomputerdialog.h"
#include "account/logindialog.h"
#include "account/welcomedialog.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"
#include "core/workerthreads.h"
#include "panel/mainwindow.h"
#include "program/application.h"
#include "ui/backupstarteddialog.h"
#include "ui/loadingdialog.h"
#include "ui/requestfulldiskdialog.h"

#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using namespace corvantis;

namespace {

struct Exhibit {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

const Exhibit EXHIBITS[] = {
    {"mainwindow",
     [] {
         auto window = std::make_unique<MainWindow>();
         window->update_status();
         return window;
     }},
    {"loadingdialog", [] { return std::make_unique<LoadingDialog>(nullptr, QString()); }},
    {"backupstarteddialog", [] { return std::make_unique<BackupStartedDialog>(); }},
    {"requestfulldiskdialog", [] { return std::make_unique<RequestFullDiskDialog>(); }},
    {"logindialog", [] { return std::make_unique<LoginDialog>(); }},
    {"welcomedialog", [] { return std::make_unique<WelcomeDialog>(QStringLiteral("alice"), QString()); }},
    {"choosecomputerdialog",
     [] {
         auto dialog = std::make_unique<ChooseComputerDialog>(
             QStringLiteral("alice"), QString(), QStringLiteral("Choose the computer you want to restore from."));
         dialog->findChild<QComboBox*>(QStringLiteral("computers_combo_box"))->addItem(QStringLiteral("Old PC"), 9);
         return dialog;
     }},
    {"logindialog-verification",
     [] {
         return std::make_unique<LoginDialog>(LoginDialog::verification(
             false, QStringLiteral("Enter your password to continue."), QStringLiteral("alice")));
     }},
};

const char* const LANGUAGES[] = {"en", "de"};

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
    if (const CoreInitResult core = initialize_core(); !core.ok) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(core.error));
        return 1;
    }
    Application application;
    // What a signed-in client that has backed up once shows.
    config().set(key::USERNAME, QStringLiteral("alice"));
    config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
    save_last_backed_up(QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
    save_selected_files(QStringLiteral("1,204 files / 3.10 MB"));
    save_current_status(QStringLiteral("Idle"));
    QDir().mkpath(output);

    bool ok = true;
    for (const char* language : LANGUAGES) {
        config().set(key::LANGUAGE, QString::fromLatin1(language));
        update_locale();
        for (const Exhibit& exhibit : EXHIBITS) {
            const std::unique_ptr<QWidget> window = exhibit.make();
            ok &= render(
                *window,
                QStringLiteral("%1/%2.%3.png").arg(output, QLatin1String(exhibit.name), QLatin1String(language)));
        }
    }
    // The windows ask the service for the account's computers; none answers here.
    wait_for_started_threads(QDeadlineTimer(30000));
    std::printf("gallery: pictures in %s\n", qPrintable(output));
    return ok ? 0 : 1;
}
