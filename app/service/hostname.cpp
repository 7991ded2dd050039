/*
 * Passes on the host name that Qt reports, asked afresh at each call.
 */
#include "service/hostname.h"

#include <QSysInfo>

namespace corvantis {

QString machine_host_name()
{
    return QSysInfo::machineHostName();
}

}  // namespace corvantis
