/*
 * Checks the desktop launcher and its icon, first as source files and then as `cmake --install`
 * lays them out below a temporary prefix. The paths of the launcher, logo, build folder and CMake
 * come in as macros from the build.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray file_content(const QString& path)
{
    // An unreadable file and an empty one look the same, so two missing files would compare as
    // equal.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `key` in the launcher's main group.
QString launcher_value(const QString& key)
{
    for (const QString& line : QString::fromUtf8(file_content(CORVANTIS_LAUNCHER)).split('\n')) {
        // The equals sign belongs to the match, so "Exec" does not find "ExecOther=", and
        // "TryExec=" does not begin with it either.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QString();
}

}  // namespace

class TestRegistrationLauncher : public QObject {
    Q_OBJECT
private slots:
    void launcher_passes_desktop_file_validate()
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {CORVANTIS_LAUNCHER});
        QVERIFY(validate.waitForFinished(60000));
        // Merged output must be empty, so a mere warning fails the test too.
        QCOMPARE(validate.readAll(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);
    }

    void install_puts_the_launcher_and_its_icon_where_menus_look()
    {
        QTemporaryDir prefix;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(CORVANTIS_CMAKE,
                      {"--install", CORVANTIS_BUILD_DIR, "--component", "desktop", "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        const QString share = prefix.filePath("share");
        QCOMPARE(file_content(share + "/applications/corvantis.desktop"), file_content(CORVANTIS_LAUNCHER));
        // Built from the launcher's own Icon value, so the installed name and the launcher cannot
        // drift apart. The width and height in the PNG header are checked below: hexadecimal 40 is
        // 64, as in the folder name.
        const QString icon = "icons/hicolor/64x64/apps/" + launcher_value("Icon") + ".png";
        QCOMPARE(file_content(share + '/' + icon), file_content(CORVANTIS_LOGO));
        // Rules out that the comparison above held because neither file could be read.
        QVERIFY(!file_content(CORVANTIS_LOGO).isEmpty());
        // The icon's folder must state its real size, or the theme lookup scales it wrongly.
        QCOMPARE(file_content(CORVANTIS_LOGO).mid(16, 8), QByteArray::fromHex("0000004000000040"));
        QCOMPARE(launcher_value("Exec"), QStringLiteral("corvantis"));
    }
};

QTEST_GUILESS_MAIN(TestRegistrationLauncher)
#include "tst_registrationlauncher.moc"
