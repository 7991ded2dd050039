/*
 * Checks three dialogs that inform the person: one for loading, one for a started backup and one
 * asking for full disk access. The tests find child widgets by object name, emit their signals or
 * send a key, then compare texts, result codes, opened addresses and log lines. They share home_,
 * which init() fills and cleanup() empties around every test function and data row, so a dialog
 * must be made and checked within one run.
 */
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "scriptedinteraction.h"
#include "temphome.h"
#include "ui/backupstarteddialog.h"
#include "ui/loadingdialog.h"
#include "ui/requestfulldiskdialog.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace corvantis;

class TestNoticeDialogs : public QObject {
    Q_OBJECT

    QString general_log() const { return read_text_file(get_logger().target()); }

private slots:
    void init()
    {
        // The home is made first and the log folder after it, both before a dialog writes the line
        // that general_log() looks for.
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
    }
    // Without this reset, the assignment in init() would build the next home before destroying the
    // old one, and the two would overlap.
    void cleanup() { home_.reset(); }

    void loading_dialog_titles_and_messages_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown_title");
        QTest::addColumn<QString>("shown_message");
        QTest::newRow("nothing given") << QString() << QString() << "Loading. Please Wait..."
                                       << "Loading. Please Wait...";
        // A title given alone also serves as the message, so "Signing In" is expected in both
        // places.
        QTest::newRow("a title shows twice") << "Signing In" << QString() << "Signing In"
                                             << "Signing In";
        QTest::newRow("title and message") << "Restoring"
                                           << "Listing files..."
                                           << "Restoring"
                                           << "Listing files...";
    }
    void loading_dialog_titles_and_messages()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        QWidget owner;
        LoadingDialog dialog(&owner, title, message);
        // QTEST compares with the current row's value in the named column, which is why the shown_
        // columns are not fetched above.
        QTEST(dialog.windowTitle(), "shown_title");
        QTEST(dialog.findChild<QLabel*>("message_label")->text(), "shown_message");
        // The dialog is never shown here, so the line must be logged by its construction. The
        // level before the text and the line end after it are part of the match.
        QVERIFY(general_log().contains(" INFO Loading dialog displayed\n"));
    }

    void loading_dialog_is_a_sheet_without_close_button_and_never_ends()
    {
        QWidget owner;
        LoadingDialog dialog(&owner, QStringLiteral("Signing In"));
        QCOMPARE(dialog.parentWidget(), &owner);
        QCOMPARE(dialog.windowType(), Qt::Sheet);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        const auto* bar = dialog.findChild<QProgressBar*>("progressBar");
        // With the minimum at its default of 0, a maximum of 0 makes QProgressBar a busy indicator
        // without a percentage.
        QCOMPARE(bar->maximum(), 0);
        dialog.set_message(QStringLiteral("Still at it"));
        QCOMPARE(dialog.findChild<QLabel*>("message_label")->text(), QStringLiteral("Still at it"));
    }

    void backup_started_dialog_shows_its_notice_and_closes_on_press()
    {
        BackupStartedDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Backup Started - Corvantis"));
        QCOMPARE(dialog.findChild<QLabel*>("label_3")->text(), QStringLiteral("Backup Started!"));
        // QPixmap::size() counts device pixels, not the size in layout units.
        QCOMPARE(dialog.findChild<QLabel*>("check_label")->pixmap().size(), QSize(20, 20));
        QCOMPARE(dialog.findChild<QLabel*>("logo_label")->pixmap().size(), QSize(20, 20));
        QVERIFY(general_log().contains(" INFO Backup started dialog displayed\n"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // The dialog must react to pressed; if it were connected to clicked instead, this signal
        // alone would leave the count at 0.
        emit dialog.findChild<QPushButton*>("close_button")->pressed();
        QCOMPARE(accepted.count(), 1);
    }

    // What each way out of the full-disk dialog opens and how the dialog ends.
    void full_disk_dialog_ways_out_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("opened");
        // Going to the settings ends in Rejected just as Escape does, so the result code alone
        // does not tell the two apart; only skipping accepts.
        QTest::newRow("open the settings")
            << "open" << int(QDialog::Rejected)
            << QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"};
        QTest::newRow("skip") << "skip" << int(QDialog::Accepted) << QStringList();
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected) << QStringList();
        // Here -1 means that finished was not emitted: it is the start value in the test and
        // differs from Rejected (0) and Accepted (1).
        QTest::newRow("the guide keeps the dialog") << "guide" << -1 << QStringList{GUIDE_URL()};
    }
    void full_disk_dialog_ways_out()
    {
        QFETCH(QString, way);
        // Declared before the dialog, so it is in place for every address the dialog opens and is
        // destroyed after it.
        test::ScriptedInteraction person;
        RequestFullDiskDialog dialog;
        QCOMPARE(dialog.findChild<QLabel*>("screenshot_label")->pixmap().size(), QSize(450, 403));
        int result = -1;
        connect(&dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        dialog.show();
        // Both labels get "#" as the link, yet the guide row expects GUIDE_URL(), so the address
        // has to come from the dialog and not from the link.
        if (way == QLatin1String("open"))
            emit dialog.findChild<QPushButton*>("open_button")->pressed();
        else if (way == QLatin1String("skip"))
            emit dialog.findChild<QLabel*>("skip_button")->linkActivated(QStringLiteral("#"));
        else if (way == QLatin1String("guide"))
            emit dialog.findChild<QLabel*>("guide_label")->linkActivated(QStringLiteral("#"));
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // No event loop runs in between, so the dialog has to finish within the signal or key
        // press itself.
        QTEST(result, "result");
        QStringList opened;
        for (const QUrl& url : person.opened_urls())
            opened << url.toString();
        QTEST(opened, "opened");
        QVERIFY(general_log().contains(" INFO Request full disk dialog displayed\n"));
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_MAIN(TestNoticeDialogs)
#include "tst_noticedialogs.moc"
