/*
 * Sends each registration request to the functions of the running platform, chosen at run time;
 * whatever is neither Windows nor macOS takes the Linux path.
 */
#include "registration/startupregistration.h"

#include "platform/platformidentity.h"
#include "registration/linuxregistration.h"
#include "registration/macregistration.h"
#include "registration/windowsregistration.h"

namespace corvantis {

Result load_scripts()
{
    // A failure here means the updater is not attempted, while a later updater failure leaves the
    // keep-alive start registered.
    const Result keep_alive = load_keep_alive_script();
    if (!keep_alive.ok())
        return keep_alive;
    return load_updater_script();
}

Result load_keep_alive_script()
{
    if (is_windows())
        return load_keep_alive_script_win();
    if (is_mac())
        return load_keep_alive_script_mac();
    return load_keep_alive_script_linux();
}

Result load_updater_script()
{
    if (is_windows())
        return load_updater_script_win();
    if (is_mac())
        return load_updater_script_mac();
    // These systems have no updater.
    return Result::success();
}

void unload_scripts()
{
    // The updater goes first, the reverse of the loading order.
    if (is_windows()) {
        unload_updater_script_win();
        unload_keep_alive_script_win();
    } else if (is_mac()) {
        unload_updater_script_mac();
        unload_keep_alive_script_mac();
    } else {
        unload_keep_alive_script_linux();
    }
}

}  // namespace corvantis
