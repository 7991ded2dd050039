#include "core/paths.h"
#include "temphome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

using namespace corvantis;

namespace {

// The top-level dictionary of a launchd property list: key -> the value's element name and text
// (for arrays, the strings joined by "|").
QMap<QString, QPair<QString, QString>> read_plist(const QString& path)
{
    QMap<QString, QPair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString key;
    // Counts open elements: the root is 1, its dictionary 2, and the keys and values read here are
    // at 3.
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QString element = xml.name().toString();
            // Elements at other depths only move the counter.
            if (depth != 3)
                continue;
            if (element == QLatin1String("key")) {
                key = xml.readElementText();
                // readElementText has already consumed the end tag, so the branch for end elements
                // will not see it and the depth is lowered by hand.
                --depth;
            } else if (element == QLatin1String("array")) {
                QStringList strings;
                // Ends at the closing tag of the array, which is thereby consumed too. Two strings
                // a and b are stored as "a|b".
                while (xml.readNextStartElement())
                    strings << xml.readElementText();
                entries.insert(key, {element, strings.join('|')});
                --depth;
            } else {
                // An empty element such as <true/> gives its name and an empty text. A nested
                // dictionary would raise a reader error here.
                entries.insert(key, {element, xml.readElementText()});
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // A malformed list yields an empty map, as an unreadable file does, and the checks for its
    // keys then fail.
    if (xml.hasError())
        entries.clear();
    return entries;
}

QString run_updater(const QString& home, const QByteArray& service_address)
{
    // Starts empty, so nothing from the tester's session, such as a real home or service address,
    // reaches the script.
    QProcessEnvironment environment;
    environment.insert("HOME", home);
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("CORVANTIS_DEPLOYMENT_FILE", home + "/no-such-settings.ini");
    // With no address the variable stays unset instead of being set to an empty text.
    if (!service_address.isEmpty())
        environment.insert("CORVANTIS_BASE_AUTH_URL", QString::fromUtf8(service_address));
    QProcess updater;
    updater.setProcessEnvironment(environment);
    updater.start(MAC_UPDATER_PATH(), {});
    // The fixed text contains none of the expected log lines, so a timeout or a failing exit code
    // shows up in the caller's check.
    if (!updater.waitForFinished(90000) || updater.exitCode() != 0)
        return QStringLiteral("updater failed");
    QFile log(home + "/.corvantis/logs/updater-" + QDate::currentDate().toString(Qt::ISODate) + ".txt");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

}  // namespace

class TestRegistrationAssets : public QObject {
    Q_OBJECT
private slots:
    void keep_alive_agent_starts_the_program_at_load_and_hourly()
    {
        const auto plist = read_plist(KEEP_ALIVE_PLIST_PATH());
        QCOMPARE(plist.value("Label"), qMakePair(QString("string"), QString("com.corvantis")));
        const QStringList arguments = plist.value("ProgramArguments").second.split('|');
        QCOMPARE(arguments.size(), 3);
        QVERIFY(arguments.first().startsWith('/'));
        QCOMPARE(arguments.mid(1), (QStringList{"--open-minimized", "--no-reload-scripts"}));
        // The value is the element itself and has no text, so its name is compared.
        QCOMPARE(plist.value("RunAtLoad").first, QStringLiteral("true"));
        QCOMPARE(plist.value("StartInterval"), qMakePair(QString("integer"), QString("3600")));
    }

    void updater_agent_runs_the_installed_script_hourly()
    {
        const auto plist = read_plist(UPDATER_PLIST_PATH());
        QCOMPARE(plist.value("Label"), qMakePair(QString("string"), QString("com.corvantis.updater")));
        QVERIFY(plist.value("ProgramArguments").second.contains("/.corvantis/corvantis-updater.sh"));
        QCOMPARE(plist.value("StartInterval"), qMakePair(QString("integer"), QString("3600")));
    }

    void windows_updater_is_a_placeholder()
    {
        QFile placeholder(WIN_UPDATER_PATH());
        QVERIFY(placeholder.open(QIODevice::ReadOnly));
        QVERIFY(placeholder.readAll().contains("Windows build replaces"));
    }

    void updater_script_only_logs_what_it_found_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no service address") << QByteArray() << "Update check skipped: no service address";
        // Gives only the beginning of the message, because what follows depends on the error.
        QTest::newRow("unreachable service") << QByteArray("https://127.0.0.1:1") << "Update check failed: ";
    }
    void updater_script_only_logs_what_it_found()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, logged);
        test::TempHome home;
        QDir().mkpath(home.home_folder());
        QFile version(home.home_folder() + "/version.txt");
        QVERIFY(version.open(QIODevice::WriteOnly));
        version.write("1.5.1");
        version.close();

        const QString log = run_updater(home.path(), address);
        QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY(log.contains("Installed version: 1.5.1"));
        // The version file was put there by the test, so a run may add its log folder and nothing
        // else that is visible.
        QCOMPARE(QDir(home.home_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"logs", "version.txt"}));
    }
};

QTEST_GUILESS_MAIN(TestRegistrationAssets)
#include "tst_registrationassets.moc"
