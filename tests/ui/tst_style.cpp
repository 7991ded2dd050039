/*
 * Checks that element names used in the forms are known to style::element, and that
 * style::apply_look turns such names into style sheets. The first test reads the .ui files as
 * plain text from the source tree, whose path is set at compile time; the second builds its
 * widgets by hand.
 */
#include "ui/style.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using namespace corvantis;

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    // A misspelt element in a form would leave its widget in the plain look without a sound.
    void every_element_a_form_names_exists()
    {
        // The \s* spans the line break between the two tags, and the group captures the bare
        // element name.
        const QRegularExpression named(
            QStringLiteral(R"(<property name="styleElement" stdset="0">\s*<string notr="true">(\w+)</string>)"));
        int forms = 0;
        QDirIterator files(QStringLiteral(CORVANTIS_TEST_SOURCE_DIR "/app"), {QStringLiteral("*.ui")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile form(files.next());
            QVERIFY(form.open(QIODevice::ReadOnly));
            ++forms;
            const QString text = QString::fromUtf8(form.readAll());
            for (auto it = named.globalMatch(text); it.hasNext();) {
                const QString name = it.next().captured(1);
                QVERIFY2(style::element(name).has_value(), qPrintable(form.fileName() + ": " + name));
            }
        }
        // With a wrong folder the loop would not run once and the test would pass without checking
        // anything.
        QVERIFY(forms > 0);
    }

    void the_look_reaches_every_widget_that_names_an_element()
    {
        QWidget window;
        window.setProperty("styleElement", QStringLiteral("Window"));
        auto* panel = new QLabel(&window);
        panel->setProperty("styleElement", QStringLiteral("Panel"));
        auto* plain = new QLabel(&window);
        plain->setStyleSheet(QStringLiteral("color: #ffffff;"));
        style::apply_look(window);
        // The window passed in is styled itself, not only its children.
        QCOMPARE(window.styleSheet(), QStringLiteral("background: #2465b5;\ncolor: #ffffff;"));
        QCOMPARE(panel->styleSheet(), QStringLiteral("background: rgba(255,255,255,0.1);\nborder-radius: 5px;"));
        // A widget that names no element keeps the sheet it had.
        QCOMPARE(plain->styleSheet(), QStringLiteral("color: #ffffff;"));
    }
};

QTEST_MAIN(TestStyle)
#include "tst_style.moc"
