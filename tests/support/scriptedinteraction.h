#pragma once

#include "ui/interaction.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace corvantis::test {

// Stands in for the person for the life of the object: every box, modal dialog and opened
// address is recorded instead of shown, and each is answered from what the test set beforehand.
// A box with Yes and No gets the next prepared answer (No when none is left); a box with one
// button needs no answer. A modal dialog is handed to the next prepared handler, which may fill
// in and press what it likes before its result code is returned; with no handler left the
// dialog is rejected. The folder picker returns the next prepared folder, or cancels when none is
// left; a text input box returns the next prepared text (nothing: cancelled), and cancels when
// none is left. GUI thread only.
class ScriptedInteraction final : public Interaction {
public:
    ScriptedInteraction();
    ~ScriptedInteraction() override;
    ScriptedInteraction(const ScriptedInteraction&) = delete;
    ScriptedInteraction& operator=(const ScriptedInteraction&) = delete;

    void answer_next_question(bool yes) { answers_.append(yes); }
    void handle_next_dialog(std::function<int(QDialog&)> handler) { handlers_.append(std::move(handler)); }
    void choose_next_folder(const QString& folder) { folders_.append(folder); }
    // The next box with buttons of its own gets this index pressed; with none prepared, the last.
    void press_next_button(int index) { pressed_.append(index); }
    // The buttons of each such box, in order (the box itself is among boxes()).
    const QList<QStringList>& button_texts() const { return button_texts_; }
    // The title and start folder of each folder picker, in order.
    const QList<QStringList>& folder_pickers() const { return folder_pickers_; }
    void type_next_text(const std::optional<QString>& text) { texts_.append(text); }
    // The titles of the text input boxes shown, in order.
    const QStringList& text_boxes() const { return text_boxes_; }

    const QList<MessageBox>& boxes() const { return boxes_; }
    const QList<QUrl>& opened_urls() const { return urls_; }
    // The object names of the dialogs that were run, in order.
    const QStringList& dialogs() const { return dialogs_; }

    bool show_box(QWidget* parent, const MessageBox& box) override;
    int exec(QDialog& dialog) override;
    bool open_url(const QUrl& url) override;
    int choose(QWidget* parent, const MessageBox& box, const QStringList& buttons, int default_button) override;
    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label) override;

private:
    QList<bool> answers_;
    QList<std::function<int(QDialog&)>> handlers_;
    QList<MessageBox> boxes_;
    QList<QUrl> urls_;
    QStringList folders_;
    QList<int> pressed_;
    QList<QStringList> button_texts_;
    QList<QStringList> folder_pickers_;
    QList<std::optional<QString>> texts_;
    QStringList text_boxes_;
    QStringList dialogs_;
};

}  // namespace corvantis::test
