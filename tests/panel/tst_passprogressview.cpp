/*
 * Checks the words and numbers that stand for a running backup: the time left, the bar's
 * percentage, the line beside it and the tray's tool tip. A PassProgress goes through
 * pass_progress_view, and the resulting view is compared or handed on to tray_tip_with_progress.
 * The texts depend on the global language, so init sets English before each test and data row.
 */
#include "core/config.h"
#include "core/coreinit.h"
#include "core/translator.h"
#include "panel/passprogressview.h"
#include "temphome.h"

#include <QTest>

using namespace corvantis;
using namespace std::chrono_literals;

// Lets QTest carry the view as a data column. The macro has to stand outside any namespace, hence
// the qualified name.
Q_DECLARE_METATYPE(corvantis::PassProgressView)

// What the panel and the tray say of a running backup, in English and in another language.
class TestPassProgressView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;

    // The code is stored before update_locale runs, so that the new language is there to apply. A
    // failed QVERIFY leaves only this helper; the calling test runs on, already marked as failed.
    void use_language(const QString& code)
    {
        QVERIFY(config().set(key::LANGUAGE, code));
        update_locale();
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(initialize_core());
        use_language(QStringLiteral("en"));
    }
    void cleanup() { home_.reset(); }

    void the_time_left_reads_as_a_person_says_it_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing left") << 0 << "less than a minute";
        // Seconds round up to whole minutes, so 61 gives 2 min, and only zero reads as less than a
        // minute.
        QTest::newRow("a second, rounded up") << 1 << "1 min";
        QTest::newRow("a minute") << 60 << "1 min";
        QTest::newRow("just over a minute") << 61 << "2 min";
        QTest::newRow("under an hour") << 3540 << "59 min";
        QTest::newRow("an hour") << 3600 << "1 h 0 min";
        QTest::newRow("hours and minutes") << 2 * 3600 + 5 * 60 << "2 h 5 min";
        // Hours are the largest unit: two days and two hours stay 50 h.
        QTest::newRow("days in hours") << 50 * 3600 << "50 h 0 min";
    }
    void the_time_left_reads_as_a_person_says_it()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(time_left_text(std::chrono::seconds(seconds)), text);
    }

    void the_bar_follows_what_the_engine_knows_data()
    {
        QTest::addColumn<PassProgress>("progress");
        QTest::addColumn<PassProgressView>("view");
        QTest::newRow("no backup") << PassProgress{} << PassProgressView{};
        QTest::newRow("still counting") << PassProgress{true, std::nullopt, std::nullopt}
                                        << PassProgressView{true, true, 0, "Counting what to back up…"};
        // The percentage stops at 99 while the backup still runs, even at a share of 1.0. With no
        // time left known, the line names the step instead.
        QTest::newRow("everything read, the last data going up")
            << PassProgress{true, 1.0, std::nullopt}
            << PassProgressView{true, false, 99, "Sending the last of the backup…"};
        // The share is cut, not rounded: 41.6 gives 41. The 7500 seconds are 125 minutes, so 2 h 5
        // min.
        QTest::newRow("under way") << PassProgress{true, 0.416, 7500s}
                                   << PassProgressView{true, false, 41, "41 % done, about 2 h 5 min left"};
        QTest::newRow("all bytes read, the snapshot still to come")
            << PassProgress{true, 1.0, 1s} << PassProgressView{true, false, 99, "99 % done, about 1 min left"};
    }
    void the_bar_follows_what_the_engine_knows()
    {
        QFETCH(PassProgress, progress);
        QFETCH(PassProgressView, view);
        QCOMPARE(pass_progress_view(progress), view);
    }

    void the_line_speaks_the_chosen_language()
    {
        use_language(QStringLiteral("de"));
        QCOMPARE(pass_progress_view(PassProgress{true, 0.416, 7500s}).text,
                 QStringLiteral("41 % erledigt, noch etwa 2 Std. 5 Min."));
        // The language changes twice within one test, so a text must be looked up at each call and
        // not kept from the first.
        use_language(QStringLiteral("ru"));
        QCOMPARE(time_left_text(30s), QStringLiteral("1 мин"));
    }

    void the_tray_adds_the_line_only_while_a_backup_runs()
    {
        const QString tip = QStringLiteral("Corvantis\nYou are backed up as of 09:00 AM on Dec 15 2026");
        // A default view means no backup, and the tip comes back unchanged.
        QCOMPARE(tray_tip_with_progress(tip, PassProgressView{}), tip);
        // 90 seconds are one and a half minutes, which round up to 2 min.
        const PassProgressView running = pass_progress_view(PassProgress{true, 0.5, 90s});
        QCOMPARE(tray_tip_with_progress(tip, running), tip + "\n50 % done, about 2 min left");
    }
};

QTEST_GUILESS_MAIN(TestPassProgressView)
#include "tst_passprogressview.moc"
