/*
 * Tests a text against one static pattern of 8 to 64 lower-case hexadecimal digits.
 */
#include "engine/snapshotid.h"

#include <QRegularExpression>

namespace corvantis {

bool is_snapshot_id(const QString& text)
{
    static const QRegularExpression engine_id(QStringLiteral("^[0-9a-f]{8,64}$"));
    return engine_id.match(text).hasMatch();
}

}  // namespace corvantis
