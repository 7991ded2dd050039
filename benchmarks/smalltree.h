#pragma once

#include "backupfixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>

#include <cstdio>

// The tree of the backup benchmarks: `files` files of about 100 bytes, in folders of 1000.
inline void make_small_tree(const QString& root, int files)
{
    const QByteArray content(100, 'x');
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / 1000, 3, 10, QLatin1Char('0'));
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(content + QByteArray::number(i));
    }
}

// Puts the tree into the selected folder of a client set up against the local service; false, and
// why on standard error, when the set-up failed.
inline bool fill_selection(const corvantis::test::InitializedClient& setup, int files)
{
    if (!setup.ready()) {
        std::fprintf(stderr, "the client could not be set up: %s\n", qPrintable(setup.error()));
        return false;
    }
    std::printf("making %d files...\n", files);
    make_small_tree(setup.data_folder(), files);
    return true;
}

// CPU time in seconds, user and system, of this process (RUSAGE_SELF) or of its children that
// have ended (RUSAGE_CHILDREN).
inline double cpu_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
