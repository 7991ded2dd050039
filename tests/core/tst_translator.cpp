/*
 * Checks translation lookups, the fallback to English, the filling of placeholders and the switch
 * of language while running. initTestCase() writes small catalogues into a temporary folder and
 * points CORVANTIS_ASSETS_DIR at it, and init() starts each test in German. Tests that change the
 * language set it in the configuration and then call update_locale().
 */
#include "core/config.h"
#include "core/translator.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace corvantis;

namespace {

// Writes one catalogue, making its folder first. It returns void because QVERIFY leaves a function
// with a plain return. The file is closed, and so flushed, when the function ends, before a
// translator reads it.
void write_catalogue(const QString& folder, const QString& name, const QByteArray& json)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

}  // namespace

class TestTranslator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Kept so that cleanupTestCase() can put it back.
        previous_assets_ = qgetenv("CORVANTIS_ASSETS_DIR");
        qputenv("CORVANTIS_ASSETS_DIR", assets_.path().toLocal8Bit());
        const QString folder = QDir(assets_.path()).filePath("translations");
        // The English catalogue holds more than the German one on purpose: "Only in English" and
        // the nested "Group" have no German text, so a German lookup of them has to fall back.
        // File names follow the pattern domain, language, "json".
        write_catalogue(folder, "MainWindow.en.json", R"({
            "Backup Now": "Backup Now",
            "Only in English": "Only in English",
            "Creating your first backup. This window can be safely closed.": "Creating your first backup. This window can be safely closed.",
            "You are backed up as of %{last_backed_up}": "You are backed up as of %{last_backed_up}",
            "Group": {"Inner": "grouped value"}
        })");
        write_catalogue(folder, "MainWindow.de.json", R"({
            "Backup Now": "Jetzt sichern",
            "You are backed up as of %{last_backed_up}": "Gesichert am %{last_backed_up}",
            "Creating your first backup. This window can be safely closed.": "Erste Sicherung läuft."
        })");
        // This domain has no German file at all, so its lookups fall back to English for the whole
        // catalogue.
        write_catalogue(folder, "RestoreDialog.en.json",
                        R"({"In Progress ( %{current_progress} %).": "In Progress ( %{current_progress} %)."})");
    }
    void cleanupTestCase() { qputenv("CORVANTIS_ASSETS_DIR", previous_assets_); }

    void init()
    {
        config().reset(IniDocument());
        // The language must be set before init_translator() runs, as the tests expect German
        // without a further call. update_unsaved() changes the configuration in place for this
        // purpose.
        config().update_unsaved([](IniDocument& d) { d.set(key::LANGUAGE, "de"); });
        init_translator();
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("present in the language") << "MainWindow"
                                                 << "Backup Now"
                                                 << "Jetzt sichern";
        QTest::newRow("English fallback") << "MainWindow"
                                          << "Only in English"
                                          << "Only in English";
        // When neither German nor English has the text, the result is the domain, a dot and the
        // text itself, which makes a gap easy to spot on screen. An unknown domain gives the same
        // form.
        QTest::newRow("missing everywhere") << "MainWindow"
                                            << "Not there"
                                            << "MainWindow.Not there";
        QTest::newRow("unknown domain") << "NoSuchDialog"
                                        << "Backup Now"
                                        << "NoSuchDialog.Backup Now";
        // Dots have two readings. This text is one whole key although it contains a full stop,
        // while "Group.Inner" below leads into the nested object, so a lookup can't simply split
        // at each dot.
        QTest::newRow("dot inside the text") << "MainWindow"
                                             << "Creating your first backup. This window can be safely closed."
                                             << "Erste Sicherung läuft.";
        QTest::newRow("grouped member") << "MainWindow"
                                        << "Group.Inner"
                                        << "grouped value";
    }
    void lookups()
    {
        QFETCH(QString, domain);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(translate(domain, text), expected);
    }

    void a_missing_key_keeps_its_placeholders_unfilled()
    {
        // A value for version is passed, yet the placeholder stays as written: only a text that
        // was found gets filled.
        QCOMPARE(translate("MainWindow", "Version %{version}", {{"version", "1.5.1"}}),
                 QStringLiteral("MainWindow.Version %{version}"));
    }

    void placeholders_are_filled_in_the_value()
    {
        QCOMPARE(translate("MainWindow", "You are backed up as of %{last_backed_up}",
                           {{"last_backed_up", "2026-12-15 10:00"}}),
                 QStringLiteral("Gesichert am 2026-12-15 10:00"));
        // The percent sign after the placeholder is followed by a parenthesis, so it stands for
        // itself and survives the filling.
        QCOMPARE(translate("RestoreDialog", "In Progress ( %{current_progress} %).", {{"current_progress", "12.50"}}),
                 QStringLiteral("In Progress ( 12.50 %)."));
    }

    void substitution_rules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A doubled percent sign is the escape for a single one.
        QTest::newRow("escaped percent") << "50%% done"
                                         << "50% done";
        QTest::newRow("braced") << "%{current_progress} %"
                                << "12.50 %";
        QTest::newRow("unbraced") << "at %current_progress!"
                                  << "at 12.50!";
        // A percent sign followed by a blank starts no placeholder and is kept.
        QTest::newRow("lone percent stays") << "100% sure"
                                            << "100% sure";
        QTest::newRow("percent at the end") << "done %"
                                            << "done %";
        // A name without a value stays visible in both forms, braces included, and is not replaced
        // by an empty text.
        QTest::newRow("unknown placeholder stays") << "%{other} and %other"
                                                   << "%{other} and %other";
        QTest::newRow("unclosed brace stays") << "%{current_progress"
                                              << "%{current_progress";
        QTest::newRow("name may not start with a digit") << "%1abc"
                                                         << "%1abc";
        // The type of the value decides its text: true becomes "True", the integer 7 stays "7",
        // and the double 100.0 keeps its decimal as "100.0".
        QTest::newRow("boolean") << "terminated=%{flag}"
                                 << "terminated=True";
        QTest::newRow("whole number") << "%{count} files"
                                      << "7 files";
        QTest::newRow("float keeps a decimal") << "%{ratio}"
                                               << "100.0";
    }
    void substitution_rules()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(
            fill_placeholders(value, {{"current_progress", "12.50"}, {"flag", true}, {"count", 7}, {"ratio", 100.0}}),
            expected);
    }

    void a_language_without_catalogues_shows_english()
    {
        // No catalogue is named "xx", so the English text is expected, and not the "MainWindow."
        // form of a missing key.
        config().update_unsaved([](IniDocument& d) { d.set(key::LANGUAGE, "xx"); });
        update_locale();
        QCOMPARE(translate("MainWindow", "Backup Now"), QStringLiteral("Backup Now"));
    }

    void switching_the_language_reaches_every_thread()
    {
        QString seen;
        // init() left the language at German, so English is a real change here, and the way back
        // to German below is a second one.
        config().update_unsaved([](IniDocument& d) { d.set(key::LANGUAGE, "en"); });
        update_locale();
        QThread* worker = QThread::create([&seen] { seen = translate("MainWindow", "Backup Now"); });
        worker->start();
        // The worker writes seen through a reference, so it may be read only after wait() has
        // returned.
        worker->wait();
        delete worker;
        QCOMPARE(seen, QStringLiteral("Backup Now"));
        config().update_unsaved([](IniDocument& d) { d.set(key::LANGUAGE, "de"); });
        update_locale();
        worker = QThread::create([&seen] { seen = translate("MainWindow", "Backup Now"); });
        worker->start();
        worker->wait();
        delete worker;
        QCOMPARE(seen, QStringLiteral("Jetzt sichern"));
    }

private:
    // Removes the folder with the catalogues when the test object is destroyed.
    QTemporaryDir assets_;
    QByteArray previous_assets_;
};

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
