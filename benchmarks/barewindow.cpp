// The yardstick of the window benchmark: a bare Qt window whose label a one-second timer rewrites,
// writing a heartbeat file as it does, the least any program with a once-a-second heartbeat can cost.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    window.resize(500, 400);
    auto* label = new QLabel(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label);
    QFile heartbeat(QDir::home().filePath(QStringLiteral("bare-heartbeat.txt")));
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, label, [label, &heartbeat] {
        label->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        if (heartbeat.open(QIODevice::WriteOnly)) {
            heartbeat.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3));
            heartbeat.close();
        }
    });
    tick.start(1000);
    window.show();
    return application.exec();
}
