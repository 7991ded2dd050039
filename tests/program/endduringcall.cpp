// The program ended while one of its windows waits for a background call: the control panel of an
// initialised client opens the settings, saves them while the service holds the name update, and
// the program is then ended one way or another (the first argument: "exit", "sigterm" or "quit").
// It stops its work as the program does, within the bound given in milliseconds as the second
// argument, and prints "call running" once the call runs and "settled <status>" once the event
// loop has returned. The home folder and the service come from the environment.
#include "core/coreinit.h"
#include "panel/mainwindow.h"
#include "panel/settingsdialog.h"
#include "program/application.h"
#include "program/shutdown.h"
#include "program/terminationsignals.h"
#include "ui/interaction.h"
#include "ui/loadingdialog.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace corvantis;

namespace {

// Says yes to every question and runs every dialog for real, with its own event loop.
class AgreeingPerson final : public Interaction {
public:
    bool show_box(QWidget*, const MessageBox&) override { return true; }
    int exec(QDialog& dialog) override { return dialog.exec(); }
    int choose(QWidget*, const MessageBox&, const QStringList& buttons, int) override
    {
        return int(buttons.size()) - 1;
    }
    QString choose_folder(QWidget*, const QString&, const QString&) override { return QString(); }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    bool open_url(const QUrl&) override { return false; }
};

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

void end_the_program(const QString& way, MainWindow& window)
{
    if (way == QLatin1String("exit"))
        QCoreApplication::exit(0);
    else if (way == QLatin1String("sigterm"))
        std::raise(SIGTERM);
    else
        window.quit_application();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const QString way = QString::fromLocal8Bit(argv[1]);
    const std::chrono::milliseconds bound(QString::fromLocal8Bit(argv[2]).toLongLong());
    if (!initialize_core())
        return 3;
    Application application;
    quit_on_termination_signals();
    AgreeingPerson person;
    set_interaction(&person);
    int exit_status = 0;
    {
        MainWindow window;
        QTimer step;
        bool saved = false;
        QObject::connect(&step, &QTimer::timeout, [&] {
            auto* settings = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (settings && !saved) {
                saved = true;
                emit settings->findChild<QPushButton*>(QStringLiteral("save_button"))->pressed();
                return;
            }
            const auto notices = window.findChildren<LoadingDialog*>();
            const bool busy = std::any_of(notices.begin(), notices.end(), [](auto* n) { return n->isVisible(); });
            if (saved && busy) {
                step.stop();
                say("call running");
                end_the_program(way, window);
            }
        });
        QTimer::singleShot(0, &window, [&] {
            step.start(20);
            window.open_settings();
        });
        const int result = application.exec();
        std::printf("settled %d\n", result);
        std::fflush(stdout);
        exit_status = finish(0, stop_program_work(bound));
    }
    set_interaction(nullptr);
    return exit_status;
}
