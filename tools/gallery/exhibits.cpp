/*
 * Builds the application's windows with sample content and hands them out as a list of named
 * exhibits. An exhibit's function makes one window in one state; where a second function follows,
 * it picks the menu or dialog inside that window to show. The windows read the shared
 * configuration and status files, so set_up_exhibited_client gives these their usual values, and
 * builders that need another status or a pause write it, build the window and put the usual value
 * back. Boxes that a dialog would show to a person are caught by a recorder and rebuilt as windows
 * of their own.
 */
#include "exhibits.h"

#include "account/changepassworddialog.h"
#include "account/choosecomputerdialog.h"
#include "account/logindialog.h"
#include "account/welcomedialog.h"
#include "backup/backuppause.h"
#include "backup/failurenotices.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/translator.h"
#include "engine/foldermap.h"
#include "panel/developerdialog.h"
#include "panel/mainwindow.h"
#include "panel/settingsdialog.h"
#include "panel/systemtrayicon.h"
#include "restore/backupbrowsing.h"
#include "restore/backuptime.h"
#include "restore/diffdialog.h"
#include "restore/filecomparison.h"
#include "restore/qlazytreewidget.h"
#include "restore/restoredialog.h"
#include "restore/restorepreviewdialog.h"
#include "restore/versionsdialog.h"
#include "ui/backupstarteddialog.h"
#include "ui/interaction.h"
#include "ui/loadingdialog.h"
#include "ui/pixmap.h"
#include "ui/requestfulldiskdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

namespace corvantis {
namespace {

// Turns each path into one JSON line and lets prepare_lazy_tree build the tree from them; only
// files are listed. The paths go in unescaped, so a new one must hold no quote or backslash. The
// restore exhibits look up several of these files and folders by path, so a path removed here has
// to go there too.
std::shared_ptr<const FolderMap> sample_backup()
{
    QStringList lines;
    for (const char* path :
         {"/home/ann/Documents/Taxes 2026/receipts.pdf", "/home/ann/Documents/Taxes 2026/summary.ods",
          "/home/ann/Documents/letter to Bob.odt", "/home/ann/Documents/plan.md",
          "/home/ann/Pictures/Holiday/beach.jpg", "/home/ann/Pictures/Holiday/dunes.jpg", "/home/ann/Pictures/cat.png",
          "/home/ann/Music/playlist.m3u", "/home/ann/notes.txt", "/home/ann/todo.txt"})
        lines << QStringLiteral("{\"path\":\"%1\"}").arg(QString::fromUtf8(path));
    return std::make_shared<const FolderMap>(*prepare_lazy_tree(lines));
}

// The restore windows ask it for folders to browse; nothing is ever mounted here.
BackupBrowsing& gallery_browsing()
{
    // Made on the first call and never deleted, so the reference given to a restore dialog stays
    // valid however long that dialog lives.
    static auto* browsing = new BackupBrowsing(QString());
    return *browsing;
}

// A restore dialog past its loading: two backups listed, the tree of the newest on show.
std::unique_ptr<RestoreDialog> restore_dialog_with_a_tree()
{
    auto dialog = std::make_unique<RestoreDialog>(9, gallery_browsing());
    // Found by object name, as many other widgets here are: the name must match the one the dialog
    // sets, since findChild returns null otherwise.
    auto* backups = dialog->findChild<QComboBox*>(QStringLiteral("snapshots_combo_box"));
    // The first item added to an empty combo box becomes the current one and signals the change.
    // The blocker holds that back until the function returns, so nothing connected to the box
    // reacts to the sample entries.
    const QSignalBlocker quiet(backups);
    const QLocale locale = chosen_locale();
    backups->addItem(backup_time_text(QStringLiteral("2026-12-15T09:00:12Z"), locale), QStringLiteral("b2"));
    backups->addItem(backup_time_text(QStringLiteral("2026-12-14T21:00:05Z"), locale), QStringLiteral("a1"));
    QLazyTreeWidget& tree = *dialog->snapshot_tree_widget();
    tree.initialize(sample_backup(), QStringLiteral("Ann's Laptop"));
    dialog->reset_gui_state();
    return dialog;
}

// The versions list as its search leaves it, without asking the service.
std::unique_ptr<VersionsDialog> versions_dialog_with_versions()
{
    auto dialog
        = std::make_unique<VersionsDialog>(9, QStringLiteral("/home/ann/Documents/plan.md"), QList<BackupOfFile>());
    dialog->stop();
    const QLocale locale = chosen_locale();
    auto shown = [&locale](const char* time) { return backup_time_text(QString::fromLatin1(time), locale); };
    // Newest first. The first entry has its flag set, size 0 and no time of change, unlike the
    // three others, so both kinds of row are on show. Entry "e" has the size and times that
    // diff_dialog uses for the older side of its comparison.
    dialog->found({{"f", shown("2026-12-15T09:00:12Z"), 1, true, 0, QString()},
                   {"e", shown("2026-12-14T21:00:05Z"), 3, false, 48213, "2026-12-14T18:22:40Z"},
                   {"b", shown("2026-12-11T09:00:02Z"), 1, false, 35120, "2026-12-10T16:05:12Z"},
                   {"a", shown("2026-12-10T09:00:07Z"), 4, false, 1022, "2026-12-07T11:40:00Z"}});
    return dialog;
}

// A comparison of Ann's plan with the file on disk as a worker hands it over: its lines, or, for
// a picture, what is known of the two files.
std::unique_ptr<DiffDialog> diff_dialog(bool text)
{
    // The two texts cover a reworded, a removed and an added line: the call on Monday changes, the
    // bike line is gone, the tax forms line is new, and the hour on Friday goes from 16:00 to
    // 15:00. The days between leave stretches of equal lines.
    const QString before = QStringLiteral(
        "Plan for the week\n\nMonday\n  Buy milk and bread\n  Call Ann about the trip\n  Fix the bike\n"
        "  Return the library books\n\nTuesday\n  Pay the rent\n  Water the plants\n\nWednesday\n"
        "  Dentist at 10:00\n  Gym\n\nThursday\n  Team dinner\n\nFriday\n  Pack for the weekend\n"
        "  Leave at 16:00\n");
    const QString now = QStringLiteral(
        "Plan for the week\n\nMonday\n  Buy milk and bread\n  Call Ann and Bob about the trip\n"
        "  Return the library books\n\nTuesday\n  Pay the rent\n  Send the tax forms\n  Water the plants\n\n"
        "Wednesday\n  Dentist at 10:00\n  Gym\n\nThursday\n  Team dinner\n\nFriday\n"
        "  Pack for the weekend\n  Leave at 15:00\n");
    const QString path
        = text ? QStringLiteral("/home/ann/Documents/plan.md") : QStringLiteral("/home/ann/Pictures/cat.png");
    FileVersion version;
    version.shown_time = backup_time_text(QStringLiteral("2026-12-14T21:00:05Z"), chosen_locale());
    version.modified = QStringLiteral("2026-12-14T18:22:40Z");
    FileComparison comparison{compared_version(version, QString()),
                              compared_file_on_disk(path),
                              {48213, version.modified},
                              {51877, QStringLiteral("2026-12-15T10:12:31")},
                              std::nullopt};
    if (text)
        comparison.diff = diff_texts(before, now);
    auto dialog = std::make_unique<DiffDialog>();
    dialog->show_comparison(path, comparison);
    // The view fits its scroll bars to its lines once it is shown at its size and has had the
    // events of that; a window rendered hidden keeps the bars of a view too small for them.
    dialog->show();
    QCoreApplication::sendPostedEvents();
    return dialog;
}

// The settings dialog hangs from the control panel, which the exhibit keeps alive.
std::unique_ptr<QWidget> settings_on_tab(int tab)
{
    // Written before the dialog is built, so that it opens with them. Each list is one text with
    // commas between its entries: two folders to include, one pattern and one folder to exclude.
    // The values stay in the configuration for windows built later.
    config().update([](IniDocument& document) {
        document.set(key::COMPUTER_NAME, QStringLiteral("Ann's Laptop"));
        document.set(key::INCLUSIONS, QStringLiteral("/home/ann,/srv/photos"));
        document.set(key::EXCLUSIONS, QStringLiteral("*.tmp,/home/ann/.cache"));
    });
    auto window = std::make_unique<MainWindow>();
    // The window owns the dialog through the parent, so the dialog lives as long as the returned
    // window does; settings_part finds it again from there.
    auto* dialog = new SettingsDialog(window.get());
    dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
    dialog->findChild<QLabel*>(QStringLiteral("restore_different_computer_label"))->show();
    return window;
}

QWidget* settings_part(QWidget& window)
{
    return window.findChild<SettingsDialog*>();
}

// Stands in for the person while a window takes one step: keeps the box the step shows, and picks
// the given folder when the step asks for one.
class BoxRecorder final : public Interaction {
public:
    // Registers itself for the whole program, not for one dialog, so a recorder has to be made
    // before the step it records, and only one can be in force at a time.
    explicit BoxRecorder(QString folder)
        : folder_(std::move(folder))
    {
        set_interaction(this);
    }
    // Takes the pointer back before the object goes, so that no later box is sent to a dead
    // recorder.
    ~BoxRecorder() override { set_interaction(nullptr); }
    // A copy would not be the registered object, yet its destructor would end the registration.
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // Only remembers the box and returns at once, so a step that would wait for a person runs
    // through.
    bool show_box(QWidget*, const MessageBox& box) override
    {
        box_ = box;
        return false;
    }
    int exec(QDialog&) override { return QDialog::Rejected; }
    // Answers with the last button: index 2 for three buttons, and -1 for an empty list. The final
    // int argument is ignored.
    int choose(QWidget*, const MessageBox& box, const QStringList& buttons, int) override
    {
        box_ = box;
        buttons_ = buttons;
        return int(buttons.size()) - 1;
    }
    QString choose_folder(QWidget*, const QString&, const QString&) override { return folder_; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    bool open_url(const QUrl&) override { return false; }

    // The last box from show_box or choose; a default-made one when the step showed none.
    const MessageBox& box() const { return box_; }
    // The buttons of the last box that offered a choice.
    const QStringList& buttons() const { return buttons_; }

private:
    QString folder_;
    MessageBox box_;
    QStringList buttons_;
};

// What restoring Ann's Documents to where they were would change, as its preview finds it.
RestorePreview sample_preview()
{
    const QString documents = QStringLiteral("/home/ann/Documents/");
    // Each group has at least two entries: three brought back, two replaced, two newer on disk,
    // two removed. One of the removed files lies in the folder that is passed on separately below.
    // The restorepreviewdialog-exactcopy exhibit finds "chapter 3.odt" by its name, so that entry
    // must stay.
    QList<PlannedChange> changes{
        {documents + QStringLiteral("Taxes 2025.pdf"), 2'483'112, ChangeGroup::BroughtBack},
        {documents + QStringLiteral("trip/Lisbon map.png"), 1'204'870, ChangeGroup::BroughtBack},
        {documents + QStringLiteral("letters/to the landlord.odt"), 48'213, ChangeGroup::BroughtBack},
        {documents + QStringLiteral("plan.md"), 35'120, ChangeGroup::Replaced},
        {documents + QStringLiteral("budget.ods"), 112'640, ChangeGroup::Replaced},
        {documents + QStringLiteral("novel/chapter 3.odt"), 88'004, ChangeGroup::NewerOnDisk},
        {documents + QStringLiteral("novel/notes.txt"), 2'210, ChangeGroup::NewerOnDisk},
        {documents + QStringLiteral("Downloads copy/installer.iso"), 734'003'200, ChangeGroup::Removed},
        {documents + QStringLiteral("scan 0001.jpg"), 3'145'728, ChangeGroup::Removed},
    };
    return RestorePreview(std::move(changes), {documents + QStringLiteral("Downloads copy")}, 1'482);
}

// The message after a restore to the original place that replaced two files and kept them aside.
std::unique_ptr<QWidget> restored_in_place_box()
{
    auto dialog = restore_dialog_with_a_tree();
    const BoxRecorder recorder{QString()};
    InPlaceOutcome outcome;
    outcome.place = QStringLiteral("/home/ann/Documents");
    outcome.kept_folder = QStringLiteral("/home/ann/Documents/Kept by Corvantis 2026-12-15 10.12.31");
    // The counts fit sample_preview: 3 brought back and 2 replaced are its entries in those
    // groups, and 1,484 left alone is its 1,482 plus the 2 files newer on disk.
    outcome.brought_back = 3;
    outcome.replaced = 2;
    outcome.left_alone = 1'484;
    dialog->restored_in_place(outcome);
    std::unique_ptr<QMessageBox> box = make_message_box(nullptr, recorder.box());
    box->setStandardButtons(QMessageBox::NoButton);
    for (const QString& button : recorder.buttons())
        box->addButton(button, QMessageBox::AcceptRole);
    box->show();
    return box;
}

// The box that the settings dialog shows for one step, as the person sees it.
std::unique_ptr<QWidget> settings_box(const std::function<void(SettingsDialog&)>& step,
                                      const QString& folder = QString())
{
    SettingsDialog dialog;
    const BoxRecorder recorder(folder);
    // The box the step wants to show ends up in the recorder. It is then built without a parent,
    // because the settings dialog is destroyed when this function returns and would take a child
    // box with it.
    step(dialog);
    std::unique_ptr<QWidget> box = make_message_box(nullptr, recorder.box());
    // A box sizes itself to its text when it is shown.
    box->show();
    return box;
}

// The control panel with this current status; the status goes back to "Idle" for the next window.
std::unique_ptr<QWidget> main_window_showing(const QString& status)
{
    save_current_status(status);
    auto window = std::make_unique<MainWindow>();
    // Reads the saved status into the window, so it has to come before the line that saves "Idle".
    // The window keeps the text it read until it is updated again.
    window->update_status();
    save_current_status(QStringLiteral("Idle"));
    return window;
}

// After a backup that did not find a chosen folder; the status files are put back for the next window.
std::unique_ptr<QWidget> main_window_folders_missing()
{
    // The comma belongs to the folder's name, which makes this a single folder in the list and in
    // the status text.
    const QString folder = QStringLiteral("/media/ann/Photos, 2020");
    save_not_found({folder});
    save_last_backed_up(translate(QStringLiteral("MainWindow"),
                                  QStringLiteral("Backed up as of %{last_backed_up}, but some folders were not found"),
                                  {{QStringLiteral("last_backed_up"), QStringLiteral("09:00 AM on Dec 15 2026")}}));
    std::unique_ptr<QWidget> window = main_window_showing(
        translate(QStringLiteral("MainWindow"), QStringLiteral("Not found, so not backed up: %{folders}"),
                  {{QStringLiteral("folders"), folder}}));
    // Only after the window has read the files. The text below is the one set_up_exhibited_client
    // saves, so the two must change together.
    save_not_found({});
    save_last_backed_up(QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
    return window;
}

// A tray notice for a pass that ended so: the desktop draws tray notices itself; this shows their
// words in a bubble of the same kind.
std::unique_ptr<QWidget> bubble_of(const std::optional<FailureNotice>& notice)
{
    auto bubble = std::make_unique<QFrame>();
    bubble->setFrameShape(QFrame::StyledPanel);
    bubble->setFixedWidth(380);
    auto* layout = new QGridLayout(bubble.get());
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("notice_icon"));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    // Comes after the icon is in the layout, whose widget is then its parent, so that the pixel
    // ratio asked for is that of the bubble. A picture made for another ratio would be listed by
    // blurred_pictures.
    icon->setPixmap(get_pixmap(get_asset(QStringLiteral("img/warning.png")), 32, 32, icon->devicePixelRatioF()));
    // Escaped because the bold tag makes the label read its text as HTML: a less-than sign in a
    // title would otherwise start a tag.
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(notice->title.toHtmlEscaped()));
    layout->addWidget(title, 0, 1);
    auto* message = new QLabel(notice->message);
    message->setWordWrap(true);
    layout->addWidget(message, 1, 1);
    bubble->adjustSize();
    return bubble;
}

// Reports one pass to a new FailureNotices, so no earlier pass can influence the notice, and puts
// the notice it returns in a bubble. Both outcomes shown get the same two folders.
std::unique_ptr<QWidget> notice_bubble(BackupThread::Outcome outcome)
{
    FailureNotices notices;
    return bubble_of(notices.pass_ended(outcome, awake_time(),
                                        {QStringLiteral("/home/ann/Thesis"), QStringLiteral("/media/ann/Camera")}));
}

// The control panel five days after the last backup: the last-backed-up text tells its age.
std::unique_ptr<QWidget> main_window_overdue()
{
    // QFile sets a file's time only while the file is open, hence the open around each change. The
    // close in between is needed too, as opening a QFile that is still open fails.
    QFile file(LAST_BACKED_UP_PATH());
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addDays(-5), QFileDevice::FileModificationTime);
    file.close();
    auto window = std::make_unique<MainWindow>();
    window->update_status();
    // Back to the present, not to the time it had before, so the next window shows a recent
    // backup.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return window;
}

}  // namespace

// The list is built once, on the first call; the windows are not, as the list holds only
// functions. Each call of an exhibit's first function makes a new window that the caller owns.
const std::vector<Exhibit>& exhibits()
{
    static const std::vector<Exhibit> all = {
        {"mainwindow",
         [] {
             auto window = std::make_unique<MainWindow>();
             window->update_status();
             return window;
         }},
        {"mainwindow-foldersmissing", main_window_folders_missing},
        {"mainwindow-storageunreachable",
         [] {
             return main_window_showing(translate(QStringLiteral("MainWindow"),
                                                  QStringLiteral("Backup failed: the storage could not be reached")));
         }},
        // Without a tray (as here, offscreen) the panel carries the tray's controls and, when no
        // notification service answers, the notice.
        {"mainwindow-notice",
         [] {
             auto window = std::make_unique<MainWindow>();
             window->update_status();
             FailureNotices notices;
             window->show_notice_in_panel(*notices.pass_ended(BackupThread::Outcome::Failed, awake_time()));
             return window;
         }},
        {"mainwindow-paused",
         [] {
             // The pause is in force while the window is built and updated, and is lifted only
             // after update_status, so that the next exhibit does not show it.
             pause_backups(pause_end(PauseLength::FourHours, QDateTime::currentDateTime()));
             auto window = std::make_unique<MainWindow>();
             window->update_status();
             resume_backups();
             return window;
         }},
        {"mainwindow-backingup",
         [] {
             std::unique_ptr<QWidget> window = main_window_showing(QStringLiteral("Processing report.pdf"));
             // Emits the progress signal by hand: 0.41 is 41 percent, and 7,500 seconds are 2
             // hours and 5 minutes. The cast holds because main_window_showing makes a MainWindow.
             emit static_cast<MainWindow&>(*window).backups().progressed(
                 PassProgress{true, 0.41, std::chrono::seconds(7500)});
             return window;
         }},
        {"mainwindow-browsing",
         [] {
             std::unique_ptr<QWidget> window = main_window_showing(QStringLiteral("Idle"));
             static_cast<MainWindow&>(*window).apply_browsing(
                 BackupBrowsing::State::Mounted,
                 backup_time_text(QStringLiteral("2026-12-15T09:00:12Z"), chosen_locale()));
             return window;
         }},
        {"mainwindow-pausemenu", [] { return std::make_unique<MainWindow>(); },
         [](QWidget& window) -> QWidget* { return window.findChild<QMenu*>(QStringLiteral("pause_menu")); }},
        {"loadingdialog", [] { return std::make_unique<LoadingDialog>(nullptr, QString()); }},
        {"backupstarteddialog", [] { return std::make_unique<BackupStartedDialog>(); }},
        {"requestfulldiskdialog", [] { return std::make_unique<RequestFullDiskDialog>(); }},
        {"logindialog", [] { return std::make_unique<LoginDialog>(); }},
        {"welcomedialog", [] { return std::make_unique<WelcomeDialog>(QStringLiteral("alice"), QString()); }},
        {"welcomedialog-initializing",
         [] {
             auto dialog = std::make_unique<WelcomeDialog>(QStringLiteral("alice"), QString());
             dialog->show_initializing();
             return dialog;
         }},
        {"choosecomputerdialog",
         [] {
             auto dialog = std::make_unique<ChooseComputerDialog>(
                 QStringLiteral("Choose the computer you want to restore from."));
             dialog->findChild<QComboBox*>(QStringLiteral("computers_combo_box"))->addItem(QStringLiteral("Old PC"), 9);
             return dialog;
         }},
        {"restoredialog-loading", [] { return std::make_unique<RestoreDialog>(9, gallery_browsing()); }},
        {"restoredialog",
         [] {
             auto dialog = restore_dialog_with_a_tree();
             QLazyTreeWidget& tree = *dialog->snapshot_tree_widget();
             // Opened from the top item downwards. Documents is ticked as a whole and stays
             // closed, while in Pictures only cat.png is ticked and not the Holiday folder beside
             // it, so a full and a partial choice are both on show.
             tree.topLevelItem(0)->setExpanded(true);
             tree.item_at(QStringLiteral("/home"))->setExpanded(true);
             tree.item_at(QStringLiteral("/home/ann"))->setExpanded(true);
             tree.item_at(QStringLiteral("/home/ann/Documents"))->setCheckState(0, Qt::Checked);
             tree.item_at(QStringLiteral("/home/ann/Pictures"))->setExpanded(true);
             tree.item_at(QStringLiteral("/home/ann/Pictures/cat.png"))->setCheckState(0, Qt::Checked);
             return dialog;
         }},
        {"restoredialog-filemenu",
         [] {
             auto dialog = restore_dialog_with_a_tree();
             QLazyTreeWidget& tree = *dialog->snapshot_tree_widget();
             // The folders above the file must be open, since an item in a closed folder has no
             // visible rectangle and the menu would be asked for at the wrong spot.
             tree.topLevelItem(0)->setExpanded(true);
             tree.item_at(QStringLiteral("/home"))->setExpanded(true);
             tree.item_at(QStringLiteral("/home/ann"))->setExpanded(true);
             const QTreeWidgetItem* file = tree.item_at(QStringLiteral("/home/ann/notes.txt"));
             // Does what a right click would: the tree asks for a menu at the middle of the file's
             // row. The second function then finds that menu by its name.
             emit tree.customContextMenuRequested(tree.visualItemRect(file).center());
             return dialog;
         },
         [](QWidget& dialog) -> QWidget* { return dialog.findChild<QMenu*>(QStringLiteral("tree_context_menu")); }},
        {"restoredialog-foldermenu",
         [] {
             auto dialog = restore_dialog_with_a_tree();
             QLazyTreeWidget& tree = *dialog->snapshot_tree_widget();
             tree.topLevelItem(0)->setExpanded(true);
             tree.item_at(QStringLiteral("/home"))->setExpanded(true);
             tree.item_at(QStringLiteral("/home/ann"))->setExpanded(true);
             const QTreeWidgetItem* folder = tree.item_at(QStringLiteral("/home/ann/Documents"));
             emit tree.customContextMenuRequested(tree.visualItemRect(folder).center());
             return dialog;
         },
         [](QWidget& dialog) -> QWidget* { return dialog.findChild<QMenu*>(QStringLiteral("tree_context_menu")); }},
        {"restoredialog-search",
         [] {
             auto dialog = restore_dialog_with_a_tree();
             auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("search_line_edit"));
             search->setText(QStringLiteral("jpg"));
             // Return starts the search, and sendEvent delivers the key before it returns, so the
             // event can live on the stack. "jpg" fits two files of sample_backup, beach.jpg and
             // dunes.jpg.
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(search, &enter);
             return dialog;
         }},
        {"restorepreviewdialog",
         [] {
             return std::make_unique<RestorePreviewDialog>(sample_preview(), QStringLiteral("/home/ann/Documents"));
         }},
        // An exact copy asked for, and one newer file ticked to be replaced all the same.
        {"restorepreviewdialog-exactcopy",
         [] {
             auto dialog
                 = std::make_unique<RestorePreviewDialog>(sample_preview(), QStringLiteral("/home/ann/Documents"));
             dialog->findChild<QCheckBox*>(QStringLiteral("exact_copy_check_box"))->setChecked(true);
             auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("changes_tree_widget"));
             for (int i = 0; i < list->topLevelItemCount(); ++i) {
                 if (list->topLevelItem(i)->text(0).endsWith(QLatin1String("chapter 3.odt")))
                     list->topLevelItem(i)->setCheckState(0, Qt::Checked);
             }
             return dialog;
         }},
        {"restoredialog-restoredinplace", [] { return restored_in_place_box(); }},
        {"versionsdialog", [] { return versions_dialog_with_versions(); }},
        // Two versions chosen to compare.
        {"versionsdialog-twochosen",
         [] {
             auto dialog = versions_dialog_with_versions();
             auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("versions_tree_widget"));
             // Select without Clear adds this row to what is already selected, where a plain
             // setCurrentItem would replace it. Index 3 is the last of the four sample versions,
             // the oldest.
             list->setCurrentItem(list->topLevelItem(3), 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
             return dialog;
         }},
        {"diffdialog-text", [] { return diff_dialog(true); }},
        {"diffdialog-nottext", [] { return diff_dialog(false); }},
        {"restoredialog-restoring",
         [] {
             auto dialog = restore_dialog_with_a_tree();
             dialog->restoring_gui_state();
             dialog->update_restore_status(QStringLiteral("42.50"));
             return dialog;
         },
         [](QWidget& dialog) -> QWidget* {
             // The restore dialog may have several loading dialogs among its children; the first
             // visible one is picked. With none visible the whole restore dialog is shown instead.
             for (auto* busy : dialog.findChildren<LoadingDialog*>()) {
                 if (busy->isVisible())
                     return busy;
             }
             return &dialog;
         }},
        {"traymenu",
         [] {
             auto owner = std::make_unique<QWidget>();
             // The tray icon is no widget, so a bare widget owns it and is handed out in its
             // place; the second function goes from there to the menu.
             new SystemTrayIcon(owner.get());
             return owner;
         },
         [](QWidget& owner) -> QWidget* { return owner.findChild<SystemTrayIcon*>()->contextMenu(); }},
        {"traymenu-pause",
         [] {
             auto owner = std::make_unique<QWidget>();
             auto* tray = new SystemTrayIcon(owner.get());
             tray->set_paused(true);
             return owner;
         },
         [](QWidget& owner) -> QWidget* {
             return owner.findChild<SystemTrayIcon*>()->contextMenu()->findChild<QMenu*>(QStringLiteral("pause_menu"));
         }},
        {"traymenu-paused",
         [] {
             // The same tray as in traymenu-pause; only the part picked differs, here the whole
             // menu and there its pause submenu.
             auto owner = std::make_unique<QWidget>();
             auto* tray = new SystemTrayIcon(owner.get());
             tray->set_paused(true);
             return owner;
         },
         [](QWidget& owner) -> QWidget* { return owner.findChild<SystemTrayIcon*>()->contextMenu(); }},
        {"failurenotice", [] { return notice_bubble(BackupThread::Outcome::Failed); }},
        {"failurenotice-foldersmissing", [] { return notice_bubble(BackupThread::Outcome::FoldersMissing); }},
        {"failurenotice-overdue",
         [] {
             FailureNotices notices;
             const QDateTime now = QDateTime::currentDateTime();
             return bubble_of(
                 notices.overdue(now.addDays(-5), now, HeldBack{false, false, Deferral::UnmeteredConnection}));
         }},
        {"failurenotice-stuck",
         [] {
             FailureNotices notices;
             return bubble_of(notices.backup_stuck());
         }},
        {"mainwindow-waitingunmetered",
         [] { return main_window_showing(deferral_status_text(Deferral::UnmeteredConnection)); }},
        {"mainwindow-waitingmains", [] { return main_window_showing(deferral_status_text(Deferral::MainsPower)); }},
        {"mainwindow-overdue", main_window_overdue},
        {"settingsdialog-general", [] { return settings_on_tab(0); }, settings_part},
        {"settingsdialog-inclusions", [] { return settings_on_tab(1); }, settings_part},
        {"settingsdialog-exclusions", [] { return settings_on_tab(2); }, settings_part},
        {"settingsdialog-advanced", [] { return settings_on_tab(3); }, settings_part},
        {"settingsdialog-foldernotadded",
         [] {
             // The line break in the folder's name is what the dialog turns down: choose_folder
             // returns this text, and the box that follows is recorded.
             return settings_box([](SettingsDialog& dialog) { dialog.inclusions_add(); },
                                 QStringLiteral("/home/ann/first\nsecond"));
         }},
        // A folder where config.ini belongs: the save cannot replace the file.
        {"settingsdialog-notsaved",
         [] {
             QFile::remove(CONFIG_PATH());
             QDir().mkpath(CONFIG_PATH());
             auto box = settings_box([](SettingsDialog& dialog) { dialog.accept(); });
             // The folder must be gone before save_config can write config.ini again for the
             // exhibits that follow.
             QDir(CONFIG_PATH()).removeRecursively();
             save_config();
             return box;
         }},
        {"developerdialog", [] { return std::make_unique<DeveloperDialog>(); }},
        {"logindialog-verification",
         [] {
             return std::make_unique<LoginDialog>(LoginDialog::verification(
                 false, QStringLiteral("Enter your password to continue."), QStringLiteral("alice")));
         }},
        {"changepassworddialog", [] { return std::make_unique<ChangePasswordDialog>(QStringLiteral("alice")); }},
        {"changepassworddialog-busy",
         [] {
             auto dialog = std::make_unique<ChangePasswordDialog>(QStringLiteral("alice"));
             dialog->set_changing(true);
             return dialog;
         },
         [](QWidget& dialog) -> QWidget* { return dialog.findChild<LoadingDialog*>(); }},
    };
    return all;
}

// Gives the configuration and the status files the values that the exhibits start from. "Idle" and
// the last-backed-up text are also written by the builders that put things back, so a change here
// has to be made there as well.
void set_up_exhibited_client()
{
    config().set(key::USERNAME, QStringLiteral("alice"));
    config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
    save_last_backed_up(QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
    save_selected_files(QStringLiteral("1,204 files / 3.10 MB"));
    save_current_status(QStringLiteral("Idle"));
}

// Returns the object names of labels whose picture was made for another pixel ratio than the label
// has. On a screen with ratio 2, a 32 by 32 picture of ratio 1 is stretched to 64 by 64 pixels and
// is listed. Labels without a picture are skipped, and a label without a name is listed as an
// empty text.
QStringList blurred_pictures(const QWidget& window)
{
    QStringList blurred;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QPixmap picture = label->pixmap();
        if (!picture.isNull() && picture.devicePixelRatio() != label->devicePixelRatioF())
            blurred.append(label->objectName());
    }
    return blurred;
}

}  // namespace corvantis
