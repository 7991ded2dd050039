/*
 * Checks date_time_text() and time_text() against one fixed moment in eight languages. Each row
 * holds the text with and without seconds, and the test builds a QLocale from the language code,
 * so the results don't depend on the locale of the machine.
 */
#include "core/timetext.h"

#include <QRegularExpression>
#include <QTest>

using namespace corvantis;

class TestTimeText : public QObject {
    Q_OBJECT
private slots:
    // Every language of the program writes a moment date first, then the time as it writes times,
    // with seconds only when asked, and never a time zone's name.
    void moments_read_the_same_way_in_every_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        // English is the one row with a 12-hour clock and a PM mark; the others show the same hour
        // as 20.
        QTest::newRow("en") << "en"
                            << "Dec 15 2026, 8:07 PM"
                            << "Dec 15 2026, 8:07:09 PM";
        // Month names keep the abbreviation of their locale, with a full stop in some ("Dez.") and
        // none in others ("dic"), but the order of month, day and year stays the same.
        QTest::newRow("de") << "de"
                            << "Dez. 15 2026, 20:07"
                            << "Dez. 15 2026, 20:07:09";
        QTest::newRow("es") << "es"
                            << "dic 15 2026, 20:07"
                            << "dic 15 2026, 20:07:09";
        QTest::newRow("fr") << "fr"
                            << "déc. 15 2026, 20:07"
                            << "déc. 15 2026, 20:07:09";
        QTest::newRow("hu") << "hu"
                            << "dec. 15 2026, 20:07"
                            << "dec. 15 2026, 20:07:09";
        QTest::newRow("it") << "it"
                            << "dic 15 2026, 20:07"
                            << "dic 15 2026, 20:07:09";
        QTest::newRow("pl") << "pl"
                            << "gru 15 2026, 20:07"
                            << "gru 15 2026, 20:07:09";
        QTest::newRow("ru") << "ru"
                            << "дек. 15 2026, 20:07"
                            << "дек. 15 2026, 20:07:09";
    }
    void moments_read_the_same_way_in_every_language()
    {
        QFETCH(QString, language);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        // The hour 20 tells the 12-hour and 24-hour forms apart, and minute 7 and second 9 show
        // the padding to two digits.
        const QDateTime moment(QDate(2026, 12, 15), QTime(20, 7, 9), Qt::UTC);
        const QLocale locale(language);
        // Without a precision argument the seconds are left out.
        QCOMPARE(date_time_text(moment, locale), minutes);
        QCOMPARE(date_time_text(moment, locale, TimePrecision::Seconds), seconds);
        // The time alone reads as it does inside the moment.
        QVERIFY(minutes.endsWith(time_text(moment.time(), locale)));
    }
};

QTEST_GUILESS_MAIN(TestTimeText)
#include "tst_timetext.moc"
