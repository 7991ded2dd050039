/*
 * Moves the backup history of a chosen computer to this one in two background calls. look_up()
 * stores the chosen id and, on success, its record; inherit() needs that record and sends the id
 * to the service. take_history() then turns the service's answer into status files and signals.
 * The stored record is the state that links the steps.
 */
#include "panel/backupinheritance.h"

#include "core/backgroundcall.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/sizetext.h"
#include "core/status.h"
#include "service/api.h"

namespace corvantis {

BackupInheritance::BackupInheritance(QString username, std::optional<qint64> this_computer, QObject* parent)
    : QObject(parent)
    , username_(std::move(username))
    , this_computer_(this_computer)
{
}

QString BackupInheritance::chosen_name() const
{
    return chosen_record_ ? chosen_record_->name : QString();
}

void BackupInheritance::look_up(qint64 chosen)
{
    chosen_ = chosen;
    // The old record goes before the new call starts, so inherit() does nothing while the answer
    // is pending or after a failed look-up.
    chosen_record_.reset();
    emit busy(true);
    call_in_background<ComputerFetch>(
        this, QStringLiteral("computer record call"), [chosen] { return get_computer(chosen); },
        [this](ComputerFetch fetch) {
            emit busy(false);
            if (!fetch.record) {
                get_logger().error(QStringLiteral("Inheritance failed. Could not get the computer: response code = %1")
                                       .arg(fetch.status));
                emit lookup_failed();
                return;
            }
            chosen_record_ = std::move(fetch.record);
            emit found(chosen_name());
        });
}

void BackupInheritance::inherit()
{
    if (!chosen_record_)
        return;
    // Emitted before the service is asked, so a directly connected slot has run by the time the
    // call starts.
    emit backup_stop_needed();
    emit busy(true);
    // The worker gets copies of the values, so it does not read this object from another thread.
    // Without this computer's id the && stops at once: neither the credential store nor the
    // service is asked, and the result is false.
    call_in_background<bool>(
        this, QStringLiteral("inheritance call"),
        [username = username_, chosen = chosen_, this_computer = this_computer_] {
            return this_computer
                && inherit_computer(username, get_password_from_keyring().value_or(QString()), chosen, *this_computer);
        },
        [this](bool taken) {
            emit busy(false);
            take_history(taken);
        });
}

void BackupInheritance::take_history(bool taken)
{
    const QString name = chosen_name();
    if (!taken) {
        get_logger().error(QStringLiteral("Inheritance failed: the service refused it or could not be reached."));
        emit refused(name);
        return;
    }
    // The status files are written before the signals, so a slot that reads them finds the
    // inherited state.
    save_last_backed_up(QStringLiteral("Backup history inherited. Creating first backup of this computer."));
    // An empty time means the record has no last backup, so the saved file count and size are left
    // alone.
    if (!chosen_record_->last_backed_up_at.isEmpty())
        save_selected_files(
            format_selected_files(chosen_record_->last_backed_up_num_files, chosen_record_->last_backed_up_size));
    emit inherited(name);
    emit backup_start_needed();
}

}  // namespace corvantis
