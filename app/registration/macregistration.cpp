/*
 * Installs launchd agents by copying their property lists into place and handing the copies to
 * launchctl. Files come before the load and the unload comes before the deletion, so launchd is
 * never pointed at a definition that is not there yet or already gone.
 */
#include "registration/macregistration.h"

#include "core/paths.h"
#include "platform/commandrunner.h"
#include "registration/registrationfiles.h"

namespace corvantis {
namespace {

// The outcome is dropped, so the unload in a first registration may fail without harm.
void launchctl(const QString& action, const QString& plist)
{
    command_runner().run({QStringLiteral("launchctl"), action, plist});
}

void reload_agent(const QString& plist)
{
    launchctl(QStringLiteral("unload"), plist);
    launchctl(QStringLiteral("load"), plist);
}

}  // namespace

Result load_keep_alive_script_mac()
{
    const Result copied = copy_replacing(KEEP_ALIVE_PLIST_PATH(), KEEP_ALIVE_PLIST_DEST_PATH());
    if (!copied.ok())
        return copied;
    reload_agent(KEEP_ALIVE_PLIST_DEST_PATH());
    return Result::success();
}

Result load_updater_script_mac()
{
    // The script goes in before its agent, so that a loaded agent finds it.
    Result copied = copy_replacing(MAC_UPDATER_PATH(), MAC_UPDATER_DEST_PATH());
    if (!copied.ok())
        return copied;
    // Needed after each copy, since copy_replacing does not carry over the source's permissions.
    if (!make_executable(MAC_UPDATER_DEST_PATH()))
        return Result::failure(QStringLiteral("Cannot make '%1' executable").arg(MAC_UPDATER_DEST_PATH()));
    copied = copy_replacing(UPDATER_PLIST_PATH(), UPDATER_PLIST_DEST_PATH());
    if (!copied.ok())
        return copied;
    reload_agent(UPDATER_PLIST_DEST_PATH());
    return Result::success();
}

void unload_updater_script_mac()
{
    const QString plist = UPDATER_PLIST_DEST_PATH();
    launchctl(QStringLiteral("unload"), plist);
    // The script stays when its agent's definition cannot be removed, and every message names
    // the definition: that is the registration the user sees.
    if (delete_registered_copy(plist, plist))
        delete_registered_copy(MAC_UPDATER_DEST_PATH(), plist);
}

void unload_keep_alive_script_mac()
{
    const QString plist = KEEP_ALIVE_PLIST_DEST_PATH();
    launchctl(QStringLiteral("unload"), plist);
    delete_registered_copy(plist, plist);
}

}  // namespace corvantis
