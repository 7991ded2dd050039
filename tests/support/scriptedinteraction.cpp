/*
 * Answers the program's user interface calls from queues that a test fills beforehand. The
 * constructor registers the object as the current interaction and the destructor removes it. Each
 * call first records what was asked, then takes the front of its queue or falls back to a default
 * when the queue is empty.
 */
#include "scriptedinteraction.h"

#include <QDialog>

namespace corvantis::test {

ScriptedInteraction::ScriptedInteraction()
{
    set_interaction(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    set_interaction(nullptr);
}

bool ScriptedInteraction::show_box(QWidget*, const MessageBox& box)
{
    boxes_.append(box);
    if (!box.yes_no)
        return true;
    // One-button boxes return earlier and use up no answer.
    return !answers_.isEmpty() && answers_.takeFirst();
}

int ScriptedInteraction::exec(QDialog& dialog)
{
    dialogs_.append(dialog.objectName());
    if (handlers_.isEmpty())
        return QDialog::Rejected;
    // The handler leaves the queue before it runs, so a dialog opened from inside it gets the next
    // one.
    return handlers_.takeFirst()(dialog);
}

bool ScriptedInteraction::open_url(const QUrl& url)
{
    urls_.append(url);
    return true;
}

int ScriptedInteraction::choose(QWidget*, const MessageBox& box, const QStringList& buttons, int)
{
    boxes_.append(box);
    button_texts_.append(buttons);
    // With three buttons and nothing prepared this gives 2; the caller's default button is
    // ignored.
    return pressed_.isEmpty() ? int(buttons.size()) - 1 : pressed_.takeFirst();
}

QString ScriptedInteraction::choose_folder(QWidget*, const QString& title, const QString& start)
{
    folder_pickers_.append({title, start});
    return folders_.isEmpty() ? QString() : folders_.takeFirst();
}

std::optional<QString> ScriptedInteraction::ask_text(QWidget*, const QString& title, const QString&)
{
    text_boxes_.append(title);
    // A queued empty optional is used up and cancels just this one box.
    return texts_.isEmpty() ? std::nullopt : texts_.takeFirst();
}

}  // namespace corvantis::test
