#pragma once

class QWidget;

namespace corvantis {

// The dialogs that exist once at most. The person can ask for them from the control panel, the
// tray and other dialogs, and a modal dialog does not block the tray's menu.
enum class DialogKind { Settings, Restore, Developer, PasswordChange };

// Holds a kind of dialog for the scope of the request that opens it: while it is held, another
// request for the same kind raises what the holder shows instead of opening a second one, which
// would later save its stale values over the first one's. A request whose dialog comes after
// other steps (the password check before a restore) holds the kind through them; until the
// holder names its dialog, a second request raises the window that is modal at that moment.
// GUI thread only; nothing here fails.
class SingleDialog {
public:
    // Takes the kind when no one holds it; otherwise raises the holder's window.
    explicit SingleDialog(DialogKind kind);
    ~SingleDialog();
    SingleDialog(const SingleDialog&) = delete;
    SingleDialog& operator=(const SingleDialog&) = delete;

    // Whether this request holds the kind and may open its dialog.
    bool held() const { return held_; }
    // The window that a second request raises from now on.
    void show_as(QWidget* dialog) const;

private:
    const DialogKind kind_;
    bool held_ = false;
};

}  // namespace corvantis
