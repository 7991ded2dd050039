/*
 * Leads each question, notice, dialog and address to the Interaction in force, and supplies the
 * one that asks a real person. The free functions at the end pack their arguments and call
 * interaction(), which returns the installed replacement or else the built-in PersonInteraction.
 * That one gets its message boxes from make_message_box, so the icon, the plain text and the
 * standard buttons are settled in one place. The pointer to the replacement is the one state they
 * all share.
 */
#include "ui/interaction.h"

#include "core/paths.h"
#include "ui/folderpicker.h"
#include "ui/pixmap.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace corvantis {
namespace {

class PersonInteraction final : public Interaction {
public:
    bool show_box(QWidget* parent, const MessageBox& box) override
    {
        const std::unique_ptr<QMessageBox> shown = make_message_box(parent, box);
        const int answer = shown->exec();
        // A box with OK alone gives true however it was closed; only a yes-or-no box depends on
        // the answer.
        return !box.yes_no || answer == QMessageBox::Yes;
    }

    int exec(QDialog& dialog) override { return dialog.exec(); }

    int choose(QWidget* parent, const MessageBox& box, const QStringList& buttons, int default_button) override
    {
        MessageBox plain = box;
        plain.yes_no = false;
        const std::unique_ptr<QMessageBox> shown = make_message_box(parent, plain);
        // make_message_box puts in at least an OK button. Left there, it would stand beside the
        // caller's buttons and match none of their indexes.
        shown->setStandardButtons(QMessageBox::NoButton);
        QList<QAbstractButton*> made;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const bool last = i + 1 == buttons.size();
            made << shown->addButton(buttons.at(i), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        }
        // Without buttons there is nothing to press, so no box is shown and the caller gets an
        // index that fits no button.
        if (made.isEmpty())
            return -1;
        // An index outside the list, such as 5 for three buttons, falls back to the last one.
        shown->setDefaultButton(qobject_cast<QPushButton*>(made.value(default_button, made.last())));
        // Named outright, so that Escape and closing the window lead to the last button whatever
        // roles the others have.
        shown->setEscapeButton(made.last());
        shown->exec();
        const qsizetype pressed = made.indexOf(shown->clickedButton());
        // With "Retry", "Skip" and "Cancel", pressing "Skip" gives 1. A clicked button that is not
        // in the list counts as the last, here 2.
        return int(pressed < 0 ? made.size() - 1 : pressed);
    }

    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override
    {
        FolderPicker picker(parent, title, start);
        if (picker.exec() != QDialog::Accepted)
            return QString();
        return picker.chosen_folder();
    }

    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label) override
    {
        bool confirmed = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &confirmed);
        // Keeps an empty text that was confirmed apart from a cancelled box, which gives no value
        // at all.
        return confirmed ? std::optional<QString>(text) : std::nullopt;
    }

    bool open_url(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Not owned: whoever installs a replacement keeps it alive until another one, or nullptr, takes
// its place.
Interaction* installed = nullptr;

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, const MessageBox& box)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QString picture = QStringLiteral("img/information.png");
    if (box.icon == MessageBox::Icon::Warning) {
        icon = QMessageBox::Warning;
        picture = QStringLiteral("img/warning.png");
    } else if (box.icon == MessageBox::Icon::Critical) {
        icon = QMessageBox::Critical;
        picture = QStringLiteral("img/critical.png");
    }
    const QMessageBox::StandardButtons buttons = box.yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    auto shown = std::make_unique<QMessageBox>(icon, box.title, box.text, buttons, parent);
    // The style's own icons exist at one size only, blurred on a denser screen; the program's are
    // drawn for it.
    const int size = shown->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, shown.get());
    // Takes the place of the picture that the constructor chose from `icon`, at the size the box's
    // own style prescribes.
    shown->setIconPixmap(get_pixmap(get_asset(picture), size, size, shown->devicePixelRatioF()));
    // Box texts carry names from outside (files, folders, computers, the service's words), which
    // must show as written and never as mark-up.
    shown->setTextFormat(Qt::PlainText);
    // Return on an untouched yes-or-no box therefore answers No.
    shown->setDefaultButton(box.yes_no ? QMessageBox::No : QMessageBox::Ok);
    return shown;
}

Interaction& interaction()
{
    // Made at the first call and kept until the program ends, so the returned reference stays
    // valid while replacements come and go.
    static PersonInteraction person;
    return installed ? *installed : person;
}

void set_interaction(Interaction* replacement)
{
    installed = replacement;
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text)
{
    return interaction().show_box(parent, {MessageBox::Icon::Information, title, text, true});
}

void inform(QWidget* parent, const QString& title, const QString& text)
{
    // The result is dropped, as a box with OK alone has no answer to report.
    interaction().show_box(parent, {MessageBox::Icon::Information, title, text, false});
}

void warn(QWidget* parent, const QString& title, const QString& text)
{
    interaction().show_box(parent, {MessageBox::Icon::Warning, title, text, false});
}

void show_critical(QWidget* parent, const QString& title, const QString& text)
{
    interaction().show_box(parent, {MessageBox::Icon::Critical, title, text, false});
}

bool open_url(const QString& address)
{
    return interaction().open_url(QUrl(address));
}

int exec_dialog(QDialog& dialog)
{
    return interaction().exec(dialog);
}

int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons, int default_button)
{
    // The box's own yes_no stays false, since the buttons come from the list.
    return interaction().choose(parent, {MessageBox::Icon::Information, title, text, false}, buttons, default_button);
}

QString choose_folder(QWidget* parent, const QString& title, const QString& start)
{
    return interaction().choose_folder(parent, title, start);
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label)
{
    return interaction().ask_text(parent, title, label);
}

}  // namespace corvantis
