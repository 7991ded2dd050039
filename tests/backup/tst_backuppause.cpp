/*
 * Checks a pause of the backups from the choice of its length to the text that names its end.
 * Lengths become an end time, the end is stored in the config, and reading it back compares it
 * with a clock the tests replace. The config is shared by the whole process, so each test starts
 * from an emptied one and a fresh home.
 */
#include "backup/backuppause.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QTest>

using namespace corvantis;

namespace {

// Local times: the pause "until tomorrow" is about the person's own midnight.
const QDateTime MORNING(QDate(2026, 12, 15), QTime(9, 30));

}  // namespace

class TestBackupPause : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        // The config object outlives a single test, so it is emptied before the core starts;
        // otherwise a pause stored by one test could reach the next.
        config().reset(IniDocument());
        QVERIFY(initialize_core().ok());
    }
    void cleanup() { home_.reset(); }

    void a_pause_lasts_as_long_as_chosen_data()
    {
        // The enum travels as an int, which needs no metatype of its own, and is cast back for the
        // call.
        QTest::addColumn<int>("length");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("until");
        QTest::newRow("one hour") << int(PauseLength::OneHour) << MORNING << MORNING.addSecs(3600);
        // Hours are counted through midnight: 22:00 plus four hours is 02:00 on the next day.
        QTest::newRow("four hours, past midnight")
            << int(PauseLength::FourHours) << QDateTime(QDate(2026, 12, 15), QTime(22, 0))
            << QDateTime(QDate(2026, 12, 16), QTime(2, 0));
        QTest::newRow("until tomorrow, from the morning")
            << int(PauseLength::UntilTomorrow) << MORNING << QDateTime(QDate(2026, 12, 16), QTime(0, 0));
        // Tomorrow is the next calendar day even at 00:05, so this pause lasts 23 hours and 55
        // minutes.
        QTest::newRow("until tomorrow, just after midnight")
            << int(PauseLength::UntilTomorrow) << QDateTime(QDate(2026, 12, 16), QTime(0, 5))
            << QDateTime(QDate(2026, 12, 17), QTime(0, 0));
    }
    void a_pause_lasts_as_long_as_chosen()
    {
        QFETCH(int, length);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, until);
        QCOMPARE(pause_end(PauseLength(length), from), until);
    }

    void a_stored_pause_survives_a_restart_and_ends_by_itself()
    {
        const test::ScopedClock now(MORNING);
        QCOMPARE(backups_paused_until(), std::nullopt);
        QVERIFY(pause_backups(MORNING.addSecs(3600)));
        // The end is stored as UTC text, so it names the same moment if the time zone changes
        // during the pause.
        QCOMPARE(config().get(key::PAUSED_UNTIL), MORNING.addSecs(3600).toUTC().toString(Qt::ISODate));

        // Stands in for a restart: memory is emptied and only what had been written to disk comes
        // back.
        config().reset(IniDocument());
        load_config();
        QCOMPARE(backups_paused_until(), std::optional<QDateTime>(MORNING.addSecs(3600)));
        {
            // The end itself is no longer paused: at 10:30 a pause until 10:30 is over, with
            // nobody having resumed it.
            const test::ScopedClock later(MORNING.addSecs(3600));
            QCOMPARE(backups_paused_until(), std::nullopt);
        }
        QVERIFY(resume_backups());
        QCOMPARE(config().get(key::PAUSED_UNTIL), QString());
        QCOMPARE(backups_paused_until(), std::nullopt);
    }

    void an_unreadable_pause_is_no_pause()
    {
        const test::ScopedClock now(MORNING);
        // Written past pause_backups, as a hand edit might do. Text that is no date must not hold
        // the backups back.
        QVERIFY(config().set(key::PAUSED_UNTIL, QStringLiteral("next week")));
        QCOMPARE(backups_paused_until(), std::nullopt);
    }

    void the_status_names_the_end_data()
    {
        QTest::addColumn<QDateTime>("until");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // An end on the same day shows the time alone; one on another day gets the weekday in
        // front.
        QTest::newRow("later today") << MORNING.addSecs(3600) << "en"
                                     << "Paused until 10:30 AM";
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 12, 16), QTime(0, 0)) << "en"
                                  << "Paused until Wed 12:00 AM";
        // The locale changes the weekday and the clock format, while the words around them stay as
        // they are.
        QTest::newRow("tomorrow, in German") << QDateTime(QDate(2026, 12, 16), QTime(0, 0)) << "de"
                                             << "Paused until Mi. 00:00";
    }
    void the_status_names_the_end()
    {
        QFETCH(QDateTime, until);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(paused_until_text(until, MORNING, QLocale(language)), text);
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_GUILESS_MAIN(TestBackupPause)
#include "tst_backuppause.moc"
