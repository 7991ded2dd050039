#include "processtree.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace corvantis::test {

QMap<qint64, QByteArray> descendant_processes()
{
    // Parents from /proc/<pid>/stat: the field after the parenthesised name, which may itself hold
    // blanks and parentheses, so the last ")" ends it.
    QMap<qint64, qint64> parent_of;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie has ended already; only its parent's wait is missing.
        if (fields.size() > 1 && fields.at(0) != "Z")
            parent_of.insert(pid, fields.at(1).toLongLong());
    }
    QMap<qint64, QByteArray> found;
    const qint64 self = getpid();
    for (auto it = parent_of.cbegin(); it != parent_of.cend(); ++it) {
        qint64 ancestor = it.value();
        for (int depth = 0; depth < 32 && ancestor > 1 && ancestor != self; ++depth)
            ancestor = parent_of.value(ancestor, 0);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        if (ancestor != self || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray arguments = cmdline.readAll().replace('\0', ' ').trimmed();
        if (!arguments.isEmpty())
            found.insert(it.key(), arguments);
    }
    return found;
}

}  // namespace corvantis::test
