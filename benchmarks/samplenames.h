#pragma once

#include <QString>

// The file names of the restore benchmarks' backups: accents, other scripts, spaces, brackets and
// a percent sign, in turn.
inline QString sample_file_name(int i)
{
    switch (i % 4) {
    case 0:
        return QStringLiteral("Größe %1.txt").arg(i);
    case 1:
        return QStringLiteral("naïve café %1.md").arg(i);
    case 2:
        return QStringLiteral("日本語のメモ %1.txt").arg(i);
    default:
        return QStringLiteral("report-%1 (final) 100%.pdf").arg(i);
    }
}
