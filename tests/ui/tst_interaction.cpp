#include "ui/interaction.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace corvantis;

// The boxes the person sees carry names from outside: a file, a folder picked for a restore, a
// computer's name, the service's own words.
class TestInteraction : public QObject {
    Q_OBJECT
private slots:
    void a_box_shows_its_text_as_written_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("yes_no");
        QTest::addColumn<QMessageBox::StandardButton>("default_button");
        QTest::newRow("question") << int(MessageBox::Icon::Information) << true << QMessageBox::No;
        QTest::newRow("notice") << int(MessageBox::Icon::Information) << false << QMessageBox::Ok;
        QTest::newRow("warning") << int(MessageBox::Icon::Warning) << false << QMessageBox::Ok;
        QTest::newRow("failure") << int(MessageBox::Icon::Critical) << false << QMessageBox::Ok;
    }
    void a_box_shows_its_text_as_written()
    {
        QFETCH(int, icon);
        QFETCH(bool, yes_no);
        QFETCH(QMessageBox::StandardButton, default_button);
        const QString text = QStringLiteral("Restore to <b>/home/ann/<i>new</i></b>? <a href='x'>Old PC</a>");
        const auto box = make_message_box(nullptr, {MessageBox::Icon(icon), QStringLiteral("Title"), text, yes_no});
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(box->standardButton(box->defaultButton()), default_button);
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
