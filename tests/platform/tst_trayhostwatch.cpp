#include "peerprocess.h"
#include "platform/trayhostwatch.h"
#include "privatebus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

namespace {

const QString CONNECTION = QStringLiteral("tray-host-test");
const QString WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WATCHER_PATH = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

// The tray's comings and goings as a desktop announces them on its session bus: a
// StatusNotifierWatcher (python3-dbusmock's generic service under the watcher's name, on a private
// bus) that starts, tells of hosts registering and leaving, and ends. Nothing is asked on a timer:
// each of them alone has to reach the watch.
class TestTrayHostWatch : public QObject {
    Q_OBJECT
public:
    TestTrayHostWatch(QString address, QTemporaryDir& folder)
        : address_(std::move(address))
        , folder_(folder)
    {
    }

private slots:
    void each_announcement_is_heard()
    {
        TrayHostWatch watch;
        QSignalSpy changed(&watch, &TrayHostWatch::changed);
        QTest::qWait(500);
        QCOMPARE(changed.size(), 0);

        QProcess watcher;
        QString error;
        QVERIFY2(test::start_mock_service(watcher, {WATCHER, WATCHER_PATH, WATCHER},
                                          QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_, WATCHER, CONNECTION,
                                          folder_.filePath(QStringLiteral("watcher-errors.txt")), error),
                 qPrintable(error));
        QTRY_VERIFY2(!changed.isEmpty(), "the watcher's arrival was not heard");

        for (const QString& signal :
             {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")}) {
            changed.clear();
            QVERIFY(announce(signal));
            QTRY_VERIFY2(!changed.isEmpty(), qPrintable(signal + QStringLiteral(" was not heard")));
        }

        changed.clear();
        test::stop_peer(&watcher);
        QTRY_VERIFY2(!changed.isEmpty(), "the watcher's departure was not heard");
    }

private:
    static bool announce(const QString& signal)
    {
        QDBusMessage emit_signal = QDBusMessage::createMethodCall(
            WATCHER, WATCHER_PATH, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
        emit_signal << WATCHER << signal << QString() << QVariantList();
        return QDBusConnection(CONNECTION).call(emit_signal).type() == QDBusMessage::ReplyMessage;
    }

    const QString address_;
    QTemporaryDir& folder_;
};

int main(int argc, char** argv)
{
    // The application must meet the private bus when it first looks for its session bus.
    QTemporaryDir folder;
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("session-bus"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    QProcess bus;
    int result = 1;
    {
        QApplication application(argc, argv);
        QString error;
        if (!test::start_private_bus(bus, address, folder.filePath(QStringLiteral("bus-errors.txt")), CONNECTION,
                                     error)) {
            qCritical("%s", qPrintable(error));
        } else {
            TestTrayHostWatch suite(address, folder);
            result = QTest::qExec(&suite, argc, argv);
        }
        QDBusConnection::disconnectFromBus(CONNECTION);
    }
    test::stop_peer(&bus);
    return result;
}

#include "tst_trayhostwatch.moc"
