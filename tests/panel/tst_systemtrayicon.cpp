/*
 * Builds a SystemTrayIcon on a plain QWidget and checks its picture, its menu, the signals its
 * entries send and its answer to clicks. Entries are found by object name, and signals are caught
 * by spies attached before an entry is triggered. The desktop's theme, the platform and the
 * language are replaced for a test and have to be set before the tray icon is built or told to
 * retranslate. Since retranslating rebuilds the menu, tests ask the tray for its menu again
 * afterwards.
 */
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "core/translator.h"
#include "panel/systemtrayicon.h"
#include "scopedoverrides.h"
#include "scriptedinteraction.h"
#include "ui/traytheme.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvantis;

namespace {

// Separators appear as "--", so one comparison covers the texts, their order and the place of the
// dividing line. Hidden entries are listed as well.
QStringList entry_texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// The search goes down into submenus, so finding an entry does not prove on which level it sits.
// The result is null if no action has that name.
QAction* entry(const QMenu& menu, const char* name)
{
    return menu.findChild<QAction*>(QLatin1String(name));
}

}  // namespace

class TestSystemTrayIcon : public QObject {
    Q_OBJECT
private slots:
    // The override holds for the whole process, so it is lifted after every test and data row,
    // also when a check has failed.
    void cleanup() { set_desktop_dark_override(std::nullopt); }

    void the_icon_follows_the_theme_at_construction_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("picture");
        QTest::newRow("dark desktop") << true << LOGO_PADDED_WHITE();
        QTest::newRow("light desktop") << false << LOGO_PADDED_BLACK();
    }
    void the_icon_follows_the_theme_at_construction()
    {
        QFETCH(bool, dark);
        QFETCH(QString, picture);
        // Set before the tray icon exists, because the picture is chosen in its constructor.
        set_desktop_dark_override(dark);
        QWidget window;
        SystemTrayIcon tray(&window);
        // Icons cannot be compared with each other, so both are drawn at the same size and
        // compared as images.
        const QImage expected = QIcon(picture).pixmap(32, 32).toImage();
        QCOMPARE(tray.icon().pixmap(32, 32).toImage(), expected);
        // A later change of theme keeps the icon chosen at the start.
        set_desktop_dark_override(!dark);
        QCOMPARE(tray.icon().pixmap(32, 32).toImage(), expected);
    }

    void the_menu_lists_its_entries_and_each_does_its_part()
    {
        test::ScriptedInteraction person;
        QWidget window;
        SystemTrayIcon tray(&window);
        const QMenu& menu = *tray.contextMenu();
        // "Resume backups" is in the list although nothing is paused: it exists from the start and
        // is merely hidden, as the check on its visibility shows.
        QCOMPARE(entry_texts(menu),
                 QStringList({"Version " + VERSION, "--", "Open Control Panel", "Restore Files", "Settings",
                              "Resume backups", "Pause backups", "Help", "Quit"}));
        QVERIFY(!entry(menu, "version_action")->isEnabled());
        QVERIFY(!entry(menu, "resume_action")->isVisible());

        QSignalSpy restore(&tray, &SystemTrayIcon::restore_files_requested);
        QSignalSpy settings(&tray, &SystemTrayIcon::settings_requested);
        QSignalSpy quit(&tray, &SystemTrayIcon::quit_requested);
        entry(menu, "restore_action")->trigger();
        entry(menu, "settings_action")->trigger();
        entry(menu, "quit_action")->trigger();
        QCOMPARE(restore.count(), 1);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(quit.count(), 1);
        // The scripted person records the address instead of a browser opening it.
        entry(menu, "help_action")->trigger();
        QCOMPARE(person.opened_urls(), QList<QUrl>{QUrl(SUPPORT_URL())});
        // Opening the panel needs no signal: the tray icon shows the window it was given.
        entry(menu, "open_action")->trigger();
        QVERIFY(window.isVisible());
    }

    void the_pause_menu_offers_three_lengths_and_the_top_level_resume_while_paused()
    {
        QWidget window;
        SystemTrayIcon tray(&window);
        const QMenu& menu = *tray.contextMenu();
        const QMenu& pause = *menu.findChild<QMenu*>("pause_menu");
        QCOMPARE(entry_texts(pause), (QStringList{"for 1 hour", "for 4 hours", "until tomorrow"}));
        QVERIFY(!entry(menu, "resume_action")->isVisible());

        QSignalSpy paused(&tray, &SystemTrayIcon::pause_requested);
        entry(pause, "pause_hour_action")->trigger();
        entry(pause, "pause_hours_action")->trigger();
        entry(pause, "pause_tomorrow_action")->trigger();
        QCOMPARE(paused.size(), 3);
        // The first index picks the emission and the second its argument, so the three lengths
        // must come in the order in which the entries were triggered.
        QCOMPARE(paused.at(0).at(0).value<PauseLength>(), PauseLength::OneHour);
        QCOMPARE(paused.at(1).at(0).value<PauseLength>(), PauseLength::FourHours);
        QCOMPARE(paused.at(2).at(0).value<PauseLength>(), PauseLength::UntilTomorrow);

        tray.set_paused(true);
        QAction* resume = entry(menu, "resume_action");
        QVERIFY(resume->isVisible());
        // actions() holds only the menu's own entries, so this fails if resuming is found merely
        // inside the pause submenu.
        QVERIFY2(menu.actions().contains(resume), "resuming is offered at the menu's top level");
        QSignalSpy resumed(&tray, &SystemTrayIcon::resume_requested);
        resume->trigger();
        QCOMPARE(resumed.size(), 1);
        // A rebuilt menu keeps offering it, once.
        tray.retranslate();
        // Exactly one entry must be left: a rebuild that kept the old action would give two. The
        // next check shows that the paused state also survives the rebuild.
        QCOMPARE(tray.contextMenu()->findChildren<QAction*>("resume_action").size(), 1);
        QVERIFY(entry(*tray.contextMenu(), "resume_action")->isVisible());
        tray.set_paused(false);
        QVERIFY(!entry(*tray.contextMenu(), "resume_action")->isVisible());
    }

    void clicks_on_windows_and_elsewhere_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("menu_after_click");
        QTest::addColumn<bool>("panel_after_click");
        // On Windows a single click only starts the timer, on Linux it opens the panel at once,
        // and on macOS it does neither.
        QTest::newRow("windows") << "win32" << true << false;
        QTest::newRow("macos") << "darwin" << false << false;
        QTest::newRow("linux") << "linux" << false << true;
    }
    void clicks_on_windows_and_elsewhere()
    {
        QFETCH(QString, platform);
        const test::ScopedPlatformIdentity identity(platform);
        QWidget window;
        SystemTrayIcon tray(&window);
        auto* wait = tray.findChild<QTimer*>("click_timer");
        // The handler is called directly, so no tray of the desktop is needed to deliver the
        // click.
        tray.on_tray_activated(QSystemTrayIcon::Trigger);
        QTEST(wait->isActive(), "menu_after_click");
        QTEST(window.isVisible(), "panel_after_click");
        // The 250 milliseconds are the time a second click has to arrive before the first one
        // counts as single.
        QCOMPARE(wait->interval(), 250);
        // A double click arrives after the single one: the panel opens and the menu does not.
        tray.on_tray_activated(QSystemTrayIcon::DoubleClick);
        // This holds on the three platforms: a double click stops a timer that may be running and
        // shows the window, even where the single click did nothing.
        QVERIFY(!wait->isActive());
        QVERIFY(window.isVisible());
    }

    void retranslation_rebuilds_every_entry_in_the_new_language()
    {
        QTemporaryDir assets;
        const QDir translations(assets.path() + "/translations");
        QVERIFY(QDir().mkpath(translations.path()));
        QVERIFY(QFile::copy(CORVANTIS_TEST_ASSETS_DIR "/translations/MainWindow.en.json",
                            translations.filePath("MainWindow.en.json")));
        QFile german(translations.filePath("MainWindow.de.json"));
        QVERIFY(german.open(QIODevice::WriteOnly));
        // Only three texts are translated. The others must appear in English after the switch, and
        // "%{version}" must still be filled in within the German text.
        german.write(R"json({"Quit": "Beenden", "Version %{version}": "Version %{version} (de)",
                          "Pause backups": "Sicherungen anhalten"})json");
        german.close();
        qputenv("CORVANTIS_ASSETS_DIR", assets.path().toLocal8Bit());
        config().update_unsaved([](IniDocument& document) { document.set(key::LANGUAGE, QStringLiteral("en")); });
        init_translator();

        QWidget window;
        SystemTrayIcon tray(&window);
        QCOMPARE(entry(*tray.contextMenu(), "quit_action")->text(), QStringLiteral("Quit"));
        config().update_unsaved([](IniDocument& document) { document.set(key::LANGUAGE, QStringLiteral("de")); });
        // The new locale has to be in force before the menu is rebuilt, since the entries take
        // their texts during the rebuild.
        update_locale();
        tray.retranslate();
        QCOMPARE(entry_texts(*tray.contextMenu()),
                 QStringList({"Version " + VERSION + " (de)", "--", "Open Control Panel", "Restore Files", "Settings",
                              "Resume backups", "Sicherungen anhalten", "Help", "Beenden"}));
        // Being disabled is not part of the text, so the rebuild has to set it again.
        QVERIFY(!entry(*tray.contextMenu(), "version_action")->isEnabled());
        QCOMPARE(tray.contextMenu()->findChildren<QMenu*>("pause_menu").size(), 1);

        // The temporary folder goes away with this test, so the assets path, the language and the
        // translator are put back for whatever runs next.
        qputenv("CORVANTIS_ASSETS_DIR", CORVANTIS_TEST_ASSETS_DIR);
        config().update_unsaved([](IniDocument& document) { document.set(key::LANGUAGE, QStringLiteral("en")); });
        init_translator();
    }
};

// Widgets need an application object, which this macro creates before it runs the tests.
QTEST_MAIN(TestSystemTrayIcon)
#include "tst_systemtrayicon.moc"
