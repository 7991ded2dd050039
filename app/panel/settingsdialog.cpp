/*
 * Runs the settings window: the configuration is read into the widgets when the dialog is built,
 * edited there, and gathered back into one set of values on Save. Saving goes to the file first,
 * then switches the language, then sends the computer's name, and the answer to that call closes
 * the dialog. Restoring from another computer and inheriting a history share one password check
 * and computer choice. What the backups must do in consequence leaves the dialog as signals.
 */
#include "panel/settingsdialog.h"

#include "account/changepassworddialog.h"
#include "account/choosecomputerdialog.h"
#include "account/computersthread.h"
#include "account/logindialog.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/settinglist.h"
#include "core/translator.h"
#include "core/worker.h"
#include "panel/backupinheritance.h"
#include "platform/platformidentity.h"
#include "restore/backupbrowsing.h"
#include "restore/backupmount.h"
#include "restore/browsingprompts.h"
#include "restore/restoredialog.h"
#include "service/api.h"
#include "ui/busycall.h"
#include "ui/interaction.h"
#include "ui/languagebox.h"
#include "ui/loadingdialog.h"
#include "ui/singledialog.h"
#include "ui/style.h"
#include "ui_settingsdialog.h"

#include <QEvent>
#include <QIcon>

#include <utility>

namespace corvantis {
namespace {

// Selects the item with exactly this text; a text that matches no item leaves the selection.
void select_text(QComboBox& box, const QString& text)
{
    const int index = box.findText(text, Qt::MatchExactly);
    // findText gives -1 when nothing matches, and setting that index would clear the box instead
    // of leaving its selection.
    if (index >= 0)
        box.setCurrentIndex(index);
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::SettingsDialog>())
{
    // Creates the widgets, so it must run before anything below touches ui_.
    ui_->setupUi(this);
    style::apply_look(*this);
    retranslate();
    setWindowIcon(QIcon(LOGO_PATH()));
    populate_settings();

    // The buttons act on pressed, that is, as soon as the mouse button goes down and not on its
    // release.
    connect(ui_->inclusions_add_button, &QPushButton::pressed, this, &SettingsDialog::inclusions_add);
    connect(ui_->inclusions_remove_button, &QPushButton::pressed, this, &SettingsDialog::inclusions_remove);
    connect(ui_->exclusions_add_button, &QPushButton::pressed, this, &SettingsDialog::exclusions_add);
    connect(ui_->exclusions_remove_button, &QPushButton::pressed, this, &SettingsDialog::exclusions_remove);
    connect(ui_->restore_different_computer_label, &QLabel::linkActivated, this,
            &SettingsDialog::restore_different_computer);
    connect(ui_->inherit_backup_history_label, &QLabel::linkActivated, this, &SettingsDialog::inherit_backup_history);
    connect(ui_->change_password_label, &QLabel::linkActivated, this, &SettingsDialog::change_password);
    connect(ui_->save_button, &QPushButton::pressed, this, &SettingsDialog::accept);
    // A check box cannot wrap its text, which some languages need here; its words sit in a label
    // beside it that ticks it as the box's own text would.
    ui_->use_cache_label->installEventFilter(this);
    ui_->backup_on_metered_label->installEventFilter(this);
    ui_->backup_on_battery_label->installEventFilter(this);

    ui_->inherit_backup_history_label->hide();
    // Shown once the account is known to have another computer to restore from.
    ui_->restore_different_computer_label->hide();
    auto* listing = new ComputersThread;
    // A single record leaves no other computer to choose, so the link needs at least two. The flag
    // that comes with the list is ignored: an empty list keeps the link hidden whatever the
    // reason.
    connect(listing, &ComputersThread::listed, this, [this](const QList<ComputerRecord>& records, bool) {
        ui_->restore_different_computer_label->setVisible(records.size() > 1);
    });
    // Started after the connection is made, so that the answer cannot come before someone listens
    // for it.
    start_worker(listing);

    // The box is hidden but stays in use: it is still filled from the configuration, and Save
    // still writes the text it holds.
    if (is_windows()) {
        ui_->backup_connected_file_systems_label->hide();
        ui_->backup_connected_file_systems_combo_box->hide();
    }
    get_logger().info(QStringLiteral("Settings dialog displayed."));
}

// Defined here because the header only declares Ui::SettingsDialog and BackupBrowsing; destroying
// the unique_ptr members needs their full types.
SettingsDialog::~SettingsDialog() = default;

// Lets a click on one of the three labels toggle the check box it is paired with. A further label
// needs both a pair in this list and an installed filter in the constructor.
bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const auto& [label, box] : {std::pair{ui_->use_cache_label, ui_->use_cache_checkbox},
                                         std::pair{ui_->backup_on_metered_label, ui_->backup_on_metered_checkbox},
                                         std::pair{ui_->backup_on_battery_label, ui_->backup_on_battery_checkbox}}) {
            if (watched == label)
                box->toggle();
        }
    }
    // The event is passed on after the toggle, so the label still handles its own release.
    return QDialog::eventFilter(watched, event);
}

// Overwrites every editing widget with the stored values, so edits not yet saved are lost when it
// is called again.
void SettingsDialog::populate_settings()
{
    const SettingsValues values = read_settings();
    ui_->computer_name_line_edit->setText(values.computer_name);
    // A stored text that the box does not offer leaves the box on its current item, and the next
    // Save writes that item's text instead.
    select_text(*ui_->backup_schedule_combo_box, values.backup_schedule);
    select_text(*ui_->backup_connected_file_systems_combo_box, values.backup_connected_file_systems);
    fill_language_box(*ui_->language_combo_box, values.language);
    // A spin box keeps to its own range: a stored number outside it is shown, and on Save written,
    // as the nearest limit.
    ui_->max_upload_kibs_spin_box->setValue(values.max_upload_kibs);
    ui_->number_of_backup_threads_spin_box->setValue(values.num_backup_threads);
    ui_->cache_ttl_spin_box->setValue(values.cache_ttl_in_days);
    ui_->use_cache_checkbox->setChecked(values.use_cache);
    ui_->backup_on_metered_checkbox->setChecked(values.backup_on_metered);
    ui_->backup_on_battery_checkbox->setChecked(values.backup_on_battery);
    // Both lists are emptied first, since addItems appends and a second call would show every
    // entry twice.
    ui_->inclusions_list_widget->clear();
    ui_->inclusions_list_widget->addItems(values.inclusions);
    ui_->exclusions_list_widget->clear();
    ui_->exclusions_list_widget->addItems(values.exclusions);
}

// The counterpart of populate_settings(). A new setting must be added in both, and in
// read_settings() and save_settings(); if it were left out here, Save would overwrite the stored
// value with the struct's default.
SettingsValues SettingsDialog::shown_values() const
{
    SettingsValues values;
    // Trimmed here so that the file and the service get the same name: " Desk " becomes "Desk" for
    // both.
    values.computer_name = ui_->computer_name_line_edit->text().trimmed();
    values.backup_schedule = ui_->backup_schedule_combo_box->currentText();
    values.language = chosen_language(*ui_->language_combo_box);
    values.max_upload_kibs = ui_->max_upload_kibs_spin_box->value();
    values.backup_connected_file_systems = ui_->backup_connected_file_systems_combo_box->currentText();
    values.num_backup_threads = ui_->number_of_backup_threads_spin_box->value();
    values.use_cache = ui_->use_cache_checkbox->isChecked();
    values.backup_on_metered = ui_->backup_on_metered_checkbox->isChecked();
    values.backup_on_battery = ui_->backup_on_battery_checkbox->isChecked();
    values.cache_ttl_in_days = ui_->cache_ttl_spin_box->value();
    values.inclusions = entries(*ui_->inclusions_list_widget);
    values.exclusions = entries(*ui_->exclusions_list_widget);
    return values;
}

// Copies the texts in row order, which is therefore the order in which they are saved.
QStringList SettingsDialog::entries(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

void SettingsDialog::append_unique(QListWidget& list, const QString& entry)
{
    // The comparison is exact and case-sensitive, so "/data" and "/data/" count as two entries.
    if (!entries(list).contains(entry))
        list.addItem(entry);
}

// Changes the list on the screen only; the configuration learns of the folder at Save.
void SettingsDialog::inclusions_add()
{
    const QString folder = choose_folder();
    if (folder.isEmpty())
        return;
    // Tested before the folder enters the list, because with one entry per line a name with a
    // break would come back as two entries.
    if (!setting_list_can_hold(folder)) {
        warn(
            this, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Folder Not Added")),
            translate(
                QStringLiteral("SettingsDialog"),
                QStringLiteral(
                    "The folder's name holds a line break. Corvantis keeps its folders one per line, so it cannot back up this folder by its name: rename the folder, or add the folder that holds it.")));
        return;
    }
    append_unique(*ui_->inclusions_list_widget, folder);
}

void SettingsDialog::inclusions_remove()
{
    // Deleting an item also takes it out of its list widget. With no current item the pointer is
    // null and nothing happens.
    delete ui_->inclusions_list_widget->currentItem();
}

void SettingsDialog::exclusions_add()
{
    const std::optional<QString> pattern
        = ask_text(this, QStringLiteral("Add exclusion"), QStringLiteral("Path or pattern"));
    // A dismissed question and an empty answer both end here without a notice.
    if (!pattern || pattern->isEmpty())
        return;
    if (!setting_list_can_hold(*pattern)) {
        warn(
            this, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Exclusion Not Added")),
            translate(QStringLiteral("SettingsDialog"),
                      QStringLiteral(
                          "A path or pattern cannot hold a line break: Corvantis keeps its exclusions one per line.")));
        return;
    }
    append_unique(*ui_->exclusions_list_widget, *pattern);
}

void SettingsDialog::exclusions_remove()
{
    // As with the inclusions, the deleted item leaves the list by itself, and null is harmless.
    delete ui_->exclusions_list_widget->currentItem();
}

// Replaces the usual accept, which would close the dialog at once. Here a failed write leaves it
// open with the edits intact, and a successful one hands over to update_computer_name_online(),
// which closes it later.
void SettingsDialog::accept()
{
    // Read before saving, because the save replaces the value that the comparison below needs.
    const QString language_before = config().get(key::LANGUAGE);
    const SettingsValues values = shown_values();
    if (!save_settings(values)) {
        // The configuration has logged why; the person must know that nothing was kept.
        get_logger().error(QStringLiteral("Settings not saved."));
        warn(
            this, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Settings Not Saved")),
            translate(
                QStringLiteral("SettingsDialog"),
                QStringLiteral(
                    "Corvantis could not write its configuration file, so your settings were not saved. Check that the disk has free space and that %{path} can be written, then press Save again."),
                {{QStringLiteral("path"), CONFIG_PATH()}}));
        return;
    }
    // The locale is switched before the signal goes out, so that whoever redraws on it already
    // translates into the new language.
    update_locale();
    if (config().get(key::LANGUAGE) != language_before)
        emit language_changed();
    // Passes the name from the values just saved, without reading the text field again.
    update_computer_name_online(values.computer_name);
}

// Sends the name on a worker and closes the dialog when the call returns. The first function takes
// copies of the id and the name and touches no widget, since it runs off the GUI thread; the
// second runs with the answer.
void SettingsDialog::update_computer_name_online(const QString& computer_name)
{
    // Without a usable id there is no record to rename; the backup cycle registers this computer.
    const std::optional<qint64> computer_id = config().computer_id();
    call_with_busy_notice<bool>(
        this, QString(), QStringLiteral("computer name call"),
        [computer_id, computer_name] {
            // Without an id the test stops before the service is called, and the answer is simply
            // false.
            return computer_id && update_computer(*computer_id, {{QStringLiteral("name"), computer_name}});
        },
        [this](bool) {
            // The answer's value is not looked at: the settings are in the file by now, so the
            // dialog closes even when the service did not take the name.
            get_logger().info(QStringLiteral("Settings saved."));
            // The base class's accept is named on purpose. A plain accept() would be this class's
            // own and would save and call the service again instead of closing.
            QDialog::accept();
        });
}

// The steps run in this order so that the choice of computers is not shown until the password
// check has passed. Either step can end it with nothing, and the callers then stop without a
// message.
std::optional<qint64> SettingsDialog::verified_choice(const QString& heading)
{
    if (!verify_password(config().get(key::USERNAME)))
        return std::nullopt;
    ChooseComputerDialog choice(heading, this);
    if (exec_dialog(choice) != QDialog::Accepted)
        return std::nullopt;
    return choice.computer_id();
}

void SettingsDialog::restore_different_computer()
{
    get_logger().info(QStringLiteral("Entered restore_different_computer"));
    // Taken before the password check and held until the function returns, so it covers the check
    // and the choice as well as the restore window itself.
    const SingleDialog single(DialogKind::Restore);
    if (!single.held())
        return;
    const std::optional<qint64> chosen = verified_choice(
        translate(QStringLiteral("SettingsDialog"), QStringLiteral("Choose the computer you want to restore from.")));
    if (!chosen)
        return;
    // The stored password opens the repositories, whatever was typed to verify.
    RestoreDialog restore(*chosen, browsing(), this);
    single.show_as(&restore);
    exec_dialog(restore);
}

// Gives the shared browsing when one was handed over, and otherwise makes one at the first need
// and keeps it for later calls. Since the dialog owns it, the reference given to a restore window
// outlives that window, which runs inside restore_different_computer().
BackupBrowsing& SettingsDialog::browsing()
{
    if (!browsing_) {
        own_browsing_ = std::make_unique<BackupBrowsing>(BACKUP_MOUNT_PATH());
        follow_browsing(*own_browsing_, this);
        // From here on the test above finds the own browsing too, so no second one is made.
        browsing_ = own_browsing_.get();
    }
    return *browsing_;
}

// Returns as soon as the look-up has begun; the rest follows through signals: found leads to
// confirm_inheritance(), and a yes there to inherit().
void SettingsDialog::inherit_backup_history()
{
    const std::optional<qint64> chosen = verified_choice(translate(
        QStringLiteral("SettingsDialog"), QStringLiteral("Choose the computer to inherit backup history from.")));
    if (!chosen)
        return;
    // Made once and reused. Connecting the same object again for each attempt would repeat every
    // question and notice.
    if (!inheritance_)
        start_inheritance_flow();
    inheritance_->look_up(*chosen);
}

void SettingsDialog::start_inheritance_flow()
{
    // The dialog is the parent of both objects and deletes them with itself. The account name and
    // the computer's id are handed over here and not again for a later look-up.
    inheritance_ = new BackupInheritance(config().get(key::USERNAME), config().computer_id(), this);
    auto* busy = new LoadingDialog(this);
    // Blocks this dialog while the notice is up, so no other setting or link can be used during a
    // step.
    busy->setWindowModality(Qt::WindowModal);
    // The signal's flag drives the visibility directly: true shows the notice, false hides it.
    connect(inheritance_, &BackupInheritance::busy, busy, &QWidget::setVisible);
    connect(inheritance_, &BackupInheritance::found, this, &SettingsDialog::confirm_inheritance);
    connect(inheritance_, &BackupInheritance::backup_stop_needed, this, &SettingsDialog::backup_stop_needed);
    connect(inheritance_, &BackupInheritance::refused, this, [this](const QString& name) {
        warn(
            this, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Inheritance Failed")),
            translate(
                QStringLiteral("SettingsDialog"),
                QStringLiteral(
                    "Corvantis could not inherit the backup history of '%{name}'. This computer's backups are unchanged."),
                {{QStringLiteral("name"), name}}));
    });
    connect(inheritance_, &BackupInheritance::inherited, this, [this](const QString& name) {
        inform(this, QStringLiteral("Inherited Backup History"),
               QStringLiteral("Successfully inherited the backup history of '") + name
                   + QStringLiteral(
                       "'. Note that settings like inclusions, exclusions, schedule, etc. were not inherited."));
    });
    // The request to start goes out before the dialog closes. It closes through reject(), because
    // accept() would save the edits shown.
    connect(inheritance_, &BackupInheritance::backup_start_needed, this, [this] {
        emit backup_start_needed();
        reject();
    });
}

// Asks before anything is replaced. Any answer but yes makes no further call, so the look-up has
// no effect; a later attempt starts again with a new choice.
void SettingsDialog::confirm_inheritance(const QString& name)
{
    if (ask_yes_no(this, QStringLiteral("Inherit Backup History?"),
                   QStringLiteral("You are about to inherit the backup history of the computer '") + name
                       + QStringLiteral("'. Your current computer's backups will be replaced by the backups of '")
                       + name + QStringLiteral("'. This is an irreversible operation. Continue?")))
        inheritance_->inherit();
}

// Changes the password first, then stops the backup, signs in again, and starts the backup.
// Cancelling the first dialog leaves the backup untouched.
void SettingsDialog::change_password()
{
    const SingleDialog single(DialogKind::PasswordChange);
    if (!single.held())
        return;
    // Read once, so that the change and the sign-in after it concern the same account.
    const QString username = config().get(key::USERNAME);
    ChangePasswordDialog dialog(username);
    single.show_as(&dialog);
    if (exec_dialog(dialog) != QDialog::Accepted)
        return;
    emit backup_stop_needed();
    // Signing in again stores the new password; until then the backup stays stopped.
    if (!verify_password(username, true))
        return;
    emit backup_start_needed();
    // Closes without saving: edits made in the other fields before the password change are
    // dropped.
    reject();
}

// Sets the texts on the existing widgets, so it can run again after a language change without
// losing entries. The items of the schedule and file-system boxes are not translated here: their
// shown text is the very value that is stored and matched.
void SettingsDialog::retranslate()
{
    setWindowTitle(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Corvantis Settings")));
    // The numbers are the tabs' positions in the form, so moving a tab there means changing them
    // here. The titles must be set before the accessible names below, which read them back.
    ui_->tabWidget->setTabText(0, translate(QStringLiteral("SettingsDialog"), QStringLiteral("General")));
    ui_->tabWidget->setTabText(1, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Inclusions")));
    ui_->tabWidget->setTabText(2, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Exclusions")));
    ui_->tabWidget->setTabText(3, translate(QStringLiteral("SettingsDialog"), QStringLiteral("Advanced")));
    // Each list fills its tab, whose title says what it holds.
    ui_->inclusions_list_widget->setAccessibleName(ui_->tabWidget->tabText(1));
    ui_->exclusions_list_widget->setAccessibleName(ui_->tabWidget->tabText(2));
    ui_->label->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Computer Name")));
    ui_->label_2->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Backup Schedule")));
    ui_->label_5->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Language")));
    ui_->inclusions_add_button->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Add Folder")));
    ui_->inclusions_remove_button->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Remove")));
    ui_->exclusions_add_button->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Add")));
    ui_->exclusions_remove_button->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Remove")));
    ui_->label_4->setText(
        translate(QStringLiteral("SettingsDialog"), QStringLiteral("Max Upload KiB/s (0 = Unlimited)")));
    ui_->backup_connected_file_systems_label->setText(
        translate(QStringLiteral("SettingsDialog"), QStringLiteral("Backup Connected File Systems")));
    ui_->label_3->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Number of Backup Threads")));
    ui_->use_cache_label->setText(translate(
        QStringLiteral("SettingsDialog"), QStringLiteral("Use cache to speed up backups and restores (recommended).")));
    ui_->label_6->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Cache time to live, days")));
    ui_->backup_on_metered_label->setText(
        translate(QStringLiteral("SettingsDialog"), QStringLiteral("Back up on metered connections")));
    ui_->backup_on_battery_label->setText(
        translate(QStringLiteral("SettingsDialog"), QStringLiteral("Back up on battery power")));
    // The markup is part of the text to translate. A translation must keep the link element, since
    // without it the label has nothing to click and linkActivated is not sent.
    ui_->restore_different_computer_label->setText(translate(
        QStringLiteral("SettingsDialog"),
        QStringLiteral(
            "<html><head/><body><p><a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Restore Different Computer</span></a></p></body></html>")));
    ui_->inherit_backup_history_label->setText(translate(
        QStringLiteral("SettingsDialog"),
        QStringLiteral(
            "<html><head/><body><p><a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Inherit Backup History</span></a></p></body></html>")));
    ui_->change_password_label->setText(translate(
        QStringLiteral("SettingsDialog"),
        QStringLiteral(
            "<html><head/><body><p><a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">Change Password</span></a></p></body></html>")));
    ui_->save_button->setText(translate(QStringLiteral("SettingsDialog"), QStringLiteral("Save")));
}

}  // namespace corvantis
