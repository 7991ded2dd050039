/*
 * Checks how names from outside are handled by the box that make_message_box builds and by the
 * FolderPicker dialog. Qt Test runs each slot ending in _data first, then the matching test once
 * per row, and QFETCH reads the row by column name. The box is only inspected and the picker is
 * accepted by a direct call, so nothing waits for a person.
 */
#include "ui/folderpicker.h"
#include "ui/interaction.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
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
        // Return on an unread question declines, since No is the default; the boxes with one
        // button default to Ok.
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
        // The markup is the point of this text: under Qt's default AutoText it would be taken for
        // rich text, hiding the tags and showing a link.
        const QString text = QStringLiteral("Restore to <b>/home/ann/<i>new</i></b>? <a href='x'>Old PC</a>");
        const auto box = make_message_box(nullptr, {MessageBox::Icon(icon), QStringLiteral("Title"), text, yes_no});
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // The inner label does the drawing, so its format counts too; qt_msgbox_label is the
        // object name Qt gives it.
        QCOMPARE(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(box->standardButton(box->defaultButton()), default_button);
    }

    // A folder named in the picker that does not exist yet is made, inside the folder on show.
    void the_folder_picker_makes_a_typed_new_folder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a new name") << "Restored files";
        QTest::newRow("an existing folder") << "there";
    }
    void the_folder_picker_makes_a_typed_new_folder()
    {
        QFETCH(QString, typed);
        QTemporaryDir start;
        QVERIFY(QDir(start.path()).mkdir("there"));
        FolderPicker picker(nullptr, QStringLiteral("Choose Where to Restore"), start.path());
        QCOMPARE(picker.windowTitle(), QStringLiteral("Choose Where to Restore"));
        // Both sides are made canonical because a temporary folder may be reached through a
        // symbolic link, as on macOS.
        QCOMPARE(QDir(picker.directory()).canonicalPath(), QDir(start.path()).canonicalPath());
        picker.show();
        picker.selectFile(start.filePath(typed));
        picker.accept();
        // This has to hold before the last comparison means anything: canonicalFilePath() is empty
        // for a missing path, so two missing folders would compare equal.
        QVERIFY(QFileInfo(start.filePath(typed)).isDir());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(QFileInfo(picker.chosen_folder()).canonicalFilePath(),
                 QFileInfo(start.filePath(typed)).canonicalFilePath());
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
