#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>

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

// CPU time in seconds, user and system, of this process (RUSAGE_SELF) or of its children that
// have ended (RUSAGE_CHILDREN).
inline double cpu_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
