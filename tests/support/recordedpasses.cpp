/*
 * Reads the pass history over an interval from 1970 to a century from now.
 */
#include "recordedpasses.h"

#include "history/passhistory.h"

namespace corvantis::test {

QList<PassRecord> recorded_passes()
{
    return PassHistory().passes(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                QDateTime::currentDateTimeUtc().addYears(100));
}

}  // namespace corvantis::test
