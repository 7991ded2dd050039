#include "restore/browsingprompts.h"

#include "core/logger.h"
#include "core/translator.h"
#include "restore/backupbrowsing.h"
#include "restore/backupmount.h"
#include "ui/interaction.h"

#include <QApplication>
#include <QDir>
#include <QUrl>
#include <QWidget>

namespace corvantis {
namespace {

QWidget* message_parent(QWidget* owner)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner;
}

void tell_failed(MountFailure failure, QWidget* owner)
{
    const QString title = translate(QStringLiteral("RestoreDialog"), QStringLiteral("Backup Not Opened"));
    if (failure == MountFailure::MountPointRefused) {
        warn(
            message_parent(owner), title,
            translate(
                QStringLiteral("RestoreDialog"),
                QStringLiteral(
                    "The folder where backups are opened, %1, is not empty or is not yours alone, so nothing was opened there."))
                .arg(QDir::toNativeSeparators(BACKUP_MOUNT_PATH())));
        return;
    }
    warn(
        message_parent(owner), title,
        translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "The backup could not be opened as a folder. Try again later, or open single files of it or restore them.")));
}

void ask_to_close_in_use(BackupBrowsing& browsing, QWidget* owner)
{
    const int chosen = choose(
        message_parent(owner), translate(QStringLiteral("RestoreDialog"), QStringLiteral("Backup Still in Use")),
        translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "A file manager or another program is still showing the backup of %1. Close it and press Close again, or close the backup anyway: it goes once nobody uses it."))
            .arg(browsing.shown_time()),
        {translate(QStringLiteral("RestoreDialog"), QStringLiteral("Close Anyway")),
         translate(QStringLiteral("RestoreDialog"), QStringLiteral("Cancel"))},
        1);
    if (chosen == 0)
        browsing.close(true);
}

}  // namespace

void follow_browsing(BackupBrowsing& browsing, QWidget* owner)
{
    QObject::connect(&browsing, &BackupBrowsing::folder_ready, owner, [](const QString& folder) {
        if (folder.isEmpty() || !interaction().open_url(QUrl::fromLocalFile(folder)))
            get_logger().error(QStringLiteral("The file manager could not be asked to show the backup."));
    });
    QObject::connect(&browsing, &BackupBrowsing::failed, owner,
                     [owner](MountFailure failure, FuseAbsence) { tell_failed(failure, owner); });
    QObject::connect(&browsing, &BackupBrowsing::in_use, owner,
                     [&browsing, owner] { ask_to_close_in_use(browsing, owner); });
}

}  // namespace corvantis
