#include "secretscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>
#include <QUrl>

#include <chrono>

#include <unistd.h>

namespace corvantis::test {

namespace {

QByteArray json_escaped(const QString& value) {
    QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return quoted.mid(2, quoted.size() - 4);
}

}  // namespace

void SecretScan::add_secret(const QString& name, const QString& value) {
    QVERIFY2(value.size() >= 6, qPrintable(name + " is too short to look for"));
    Secret secret{name, {value.toUtf8()}};
    for (const QByteArray& form : {QUrl::toPercentEncoding(value), json_escaped(value)}) {
        if (!secret.forms.contains(form)) secret.forms.append(form);
    }
    secrets_.append(secret);
}

void SecretScan::scan_text(const QString& where, const QByteArray& text) {
    scanned_.append(where);
    for (const Secret& secret : secrets_) {
        for (const QByteArray& form : secret.forms) {
            if (text.contains(form)) {
                hits_.append(where + ": " + secret.name);
                break;
            }
        }
    }
}

void SecretScan::scan_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hits_.append(path + ": unreadable (" + file.errorString() + ")");
        return;
    }
    scan_text(path, file.readAll());
}

void SecretScan::scan_folder(const QString& path) {
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) scan_file(files.next());
}

CommandLineWatcher::CommandLineWatcher(int interval_ms) : interval_ms_(interval_ms) {
    thread_ = std::thread([this] {
        while (!stop_) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms_));
        }
    });
}

CommandLineWatcher::~CommandLineWatcher() {
    stop_ = true;
    thread_.join();
}

QList<QByteArray> CommandLineWatcher::command_lines() const {
    std::lock_guard lock(mutex_);
    return {seen_.begin(), seen_.end()};
}

void CommandLineWatcher::sample() {
    // Parents from /proc/<pid>/stat: the field after the parenthesised name, which may itself hold
    // blanks and parentheses, so the last ")" ends it.
    QMap<qint64, qint64> parent_of;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype end_of_name = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(end_of_name + 2).split(' ');
        if (fields.size() > 1) parent_of.insert(pid, fields.at(1).toLongLong());
    }
    const qint64 self = getpid();
    for (auto it = parent_of.cbegin(); it != parent_of.cend(); ++it) {
        qint64 ancestor = it.value();
        for (int depth = 0; depth < 32 && ancestor > 1 && ancestor != self; ++depth) {
            ancestor = parent_of.value(ancestor, 0);
        }
        if (ancestor != self) continue;
        QFile cmdline("/proc/" + QString::number(it.key()) + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        QByteArray arguments = cmdline.readAll();
        if (arguments.isEmpty()) continue;
        arguments.replace('\0', ' ');
        std::lock_guard lock(mutex_);
        seen_.insert(arguments.trimmed());
    }
}

}  // namespace corvantis::test
