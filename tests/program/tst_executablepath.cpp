/*
 * Checks that the name a program was started as leads to the right absolute path, by the rules a
 * shell follows. Two temporary folders each get a file of the same name; one folder leads the PATH
 * and the other becomes the working folder, so the result tells which one was chosen. Both
 * settings belong to the whole process, so they are saved before each row and put back after it.
 */
#include "program/executablepath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

class TestExecutablePath : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        previous_path_ = qgetenv("PATH");
        previous_folder_ = QDir::currentPath();
    }
    void cleanup()
    {
        // Runs after a failed row too. The temporary folders are already removed by now, so
        // without this the process would stay in a working folder that no longer exists.
        qputenv("PATH", previous_path_);
        QDir::setCurrent(previous_folder_);
    }

    void the_path_is_found_as_the_starter_found_it_data()
    {
        QTest::addColumn<QString>("started_as");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a bare name from the PATH") << "corvantis"
                                                   << "<bin>/corvantis";
        QTest::newRow("a relative path from the working folder") << "./corvantis"
                                                                 << "<work>/corvantis";
        QTest::newRow("a relative path with a folder") << "bin/corvantis"
                                                       << "<work>/bin/corvantis";
        QTest::newRow("an absolute path") << "/opt/Corvantis App/corvantis"
                                          << "/opt/Corvantis App/corvantis";
        // The search finds nothing, so the name is taken relative to the working folder, even
        // though no such file exists there.
        QTest::newRow("a bare name missing from the PATH") << "elsewhere"
                                                           << "<work>/elsewhere";
    }
    void the_path_is_found_as_the_starter_found_it()
    {
        QFETCH(QString, started_as);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        QTemporaryDir work;
        // The same name in the working folder, which a bare name must not pick.
        for (const QString& folder : {bin.path(), work.path()}) {
            QFile program(folder + "/corvantis");
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.close();
            // The file stays empty and is not run; the execute permission lets it count as a
            // program in a PATH search.
            QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        qputenv("PATH", QFile::encodeName(bin.path() + ":/usr/bin:/bin"));
        QVERIFY(QDir::setCurrent(work.path()));
        // The table is built before the folders exist, so its rows carry placeholders that are
        // filled in here.
        expected.replace("<bin>", bin.path()).replace("<work>", work.path());
        QCOMPARE(absolute_executable_path(started_as), QDir::cleanPath(expected));
    }

private:
    QByteArray previous_path_;
    QString previous_folder_;
};

QTEST_GUILESS_MAIN(TestExecutablePath)
#include "tst_executablepath.moc"
