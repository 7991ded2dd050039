#include "core/config.h"

#include "core/coreinit.h"
#include "core/translator.h"
#include "core/worker.h"
#include "exhibits.h"
#include "program/application.h"
#include "restore/qlazytreewidget.h"
#include "temphome.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>

using namespace corvantis;

namespace {

// A control a person operates, as opposed to a part of one (a combo box's list, a spin box's line
// edit, a view's or a text view's scroll bars, a line edit's clear button) or a label that only
// shows text.
bool interactive(const QWidget& widget)
{
    for (const QWidget* above = widget.parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(above) || qobject_cast<const QComboBox*>(above)
            || qobject_cast<const QAbstractSpinBox*>(above) || qobject_cast<const QLineEdit*>(above)
            || (qobject_cast<const QPlainTextEdit*>(above) && qobject_cast<const QScrollBar*>(&widget)))
            return false;
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text().contains(QLatin1String("<a "));
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget)
        || qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)
        || qobject_cast<const QAbstractItemView*>(&widget) || qobject_cast<const QTabBar*>(&widget)
        || qobject_cast<const QAbstractSlider*>(&widget);
}

QList<QWidget*> shown_controls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&window) && child->isEnabled() && interactive(*child))
            controls.append(child);
    }
    return controls;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// The controls Tab reaches from the window's first one, in the order it reaches them.
QList<QWidget*> tab_chain(QWidget& window)
{
    QList<QWidget*> chain;
    QWidget* widget = &window;
    do {
        widget = widget->nextInFocusChain();
        if (widget != &window && window.isAncestorOf(widget) && widget->isVisibleTo(&window) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && !chain.contains(widget))
            chain.append(widget);
    } while (widget != &window);
    return chain;
}

// Whether `next` comes against the reading order after `previous`: on an earlier line, or on the
// same line further left. Lines overlap vertically; the window's coordinates are compared.
bool against_reading_order(QWidget& window, const QWidget* previous, const QWidget* next)
{
    const QRect before(previous->mapTo(&window, QPoint(0, 0)), previous->size());
    const QRect after(next->mapTo(&window, QPoint(0, 0)), next->size());
    const bool same_line = after.top() < before.bottom() && before.top() < after.bottom();
    if (same_line)
        return after.center().x() < before.center().x() && !after.contains(before.center());
    return after.center().y() < before.center().y();
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { wait_for_workers(QDeadlineTimer(30000)); }

    void every_window_data()
    {
        QTest::addColumn<int>("exhibit");
        QTest::addColumn<QString>("language");
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
            for (int i = 0; i < static_cast<int>(exhibits().size()); ++i)
                QTest::addRow("%s.%s", exhibits()[i].name, qPrintable(language)) << i << language;
        }
    }
    // Every control a person operates has a name a screen reader can say, in the person's language,
    // and Tab reaches each of them once, in reading order.
    void every_window()
    {
        QFETCH(int, exhibit);
        QFETCH(QString, language);
        config().set(key::LANGUAGE, language);
        update_locale();
        const Exhibit& shown_exhibit = exhibits()[exhibit];
        const std::unique_ptr<QWidget> made = shown_exhibit.make();
        QWidget& window = shown_exhibit.shown_part(*made);
        // Laid out as the gallery renders it; not shown, so that no answer of its background work
        // (the service is not there) changes it meanwhile.
        window.ensurePolished();
        if (window.layout())
            window.layout()->activate();
        // Rendering lays out the pages and panes inside too.
        window.grab();

        if (auto* menu = qobject_cast<QMenu*>(&window)) {
            for (const QAction* action : menu->actions())
                QVERIFY2(action->isSeparator() || !action->text().isEmpty(), "a menu entry without a name");
            return;
        }
        QStringList faults;
        const QList<QWidget*> controls = shown_controls(window);
        for (QWidget* control : controls) {
            if (accessible_name(control).isEmpty())
                faults.append(describe(control) + " has no accessible name");
        }
        const QList<QWidget*> chain = tab_chain(window);
        for (QWidget* control : controls) {
            if (!chain.contains(control))
                faults.append(describe(control) + " cannot be reached with Tab");
        }
        for (qsizetype i = 1; i < chain.size(); ++i) {
            if (against_reading_order(window, chain[i - 1], chain[i]))
                faults.append(
                    QStringLiteral("Tab goes from %1 back to %2").arg(describe(chain[i - 1]), describe(chain[i])));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The restore tree's ticks need no mouse: Space on the current entry ticks and unticks it.
    void the_restore_tree_ticks_with_the_keyboard()
    {
        const auto shown = std::find_if(exhibits().begin(), exhibits().end(), [](const Exhibit& exhibit) {
            return qstrcmp(exhibit.name, "restoredialog") == 0;
        });
        QVERIFY(shown != exhibits().end());
        const std::unique_ptr<QWidget> dialog = shown->make();
        auto* tree = dialog->findChild<QLazyTreeWidget*>(QStringLiteral("snapshot_tree_widget"));
        QTreeWidgetItem* notes = tree->item_at(QStringLiteral("/home/ann/notes.txt"));
        QVERIFY(notes);
        QCOMPARE(notes->checkState(0), Qt::Unchecked);
        tree->setCurrentItem(notes);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(notes->checkState(0), Qt::Checked);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(notes->checkState(0), Qt::Unchecked);
    }
};

int main(int argc, char** argv)
{
    test::TempHome home;
    if (const Result core = initialize_core(); !core)
        qFatal("%s", qPrintable(core.error()));
    Application application;
    set_up_exhibited_client();
    TestAccessibility suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_accessibility.moc"
