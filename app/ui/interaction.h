#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace corvantis {

// Everything a window does that waits for the person or leaves the program: message boxes, the
// program's own modal dialogs, the system's folder picker, the system's URL opener. All of it passes through one
// Interaction, so that tests install a scripted one that answers beforehand instead of a person
// clicking. GUI thread only.

struct MessageBox {
    enum class Icon { Information, Warning, Critical };
    Icon icon = Icon::Information;
    QString title;
    QString text;
    // Yes and No buttons with No as the default; otherwise one OK button.
    bool yes_no = false;

    bool operator==(const MessageBox&) const = default;
};

class Interaction {
public:
    virtual ~Interaction() = default;
    // Shows the box modally; true when the person chose Yes (or OK).
    virtual bool show_box(QWidget* parent, const MessageBox& box) = 0;
    // Runs the dialog modally and returns its result code.
    virtual int exec(QDialog& dialog) = 0;
    // A box with buttons of its own texts; the index of the button pressed. `default_button` is
    // the one Return presses; Escape and closing the box press the last one.
    virtual int choose(QWidget* parent, const MessageBox& box, const QStringList& buttons, int default_button) = 0;
    // A folder picker over `parent` with `title`, opening in `start` (the system's choice when
    // empty); a folder name typed in that does not exist yet is made. The chosen folder, which
    // exists, or an empty text when the person cancelled.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A one-line text input box; the text as typed, or nothing when the person cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label) = 0;
    // Hands the address to the system (the default web browser, or the system settings for
    // their own scheme); false when nothing could take it.
    virtual bool open_url(const QUrl& url) = 0;
};

Interaction& interaction();
// Installs another interaction (tests); nullptr restores the one that asks the person.
void set_interaction(Interaction* replacement);

// The box that the person is shown for `box`: its text as plain text, whatever it holds; Yes and
// No with No as the default, or one OK button.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, const MessageBox& box);

// The questions and notices of the windows, each one box.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
void inform(QWidget* parent, const QString& title, const QString& text);
void warn(QWidget* parent, const QString& title, const QString& text);
void show_critical(QWidget* parent, const QString& title, const QString& text);
bool open_url(const QString& address);
int exec_dialog(QDialog& dialog);
int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons, int default_button);
QString choose_folder(QWidget* parent = nullptr, const QString& title = QString(), const QString& start = QString());
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label);

}  // namespace corvantis
