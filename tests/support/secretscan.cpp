/*
 * Searches text and files for known secrets, and separately gathers the command lines of
 * descendant processes. SecretScan stores each secret in its encoded forms, and file and folder
 * scans all end in scan_text(), so secrets must be added before scanning. CommandLineWatcher
 * samples on its own thread into a set guarded by mutex_, which command_lines() copies out.
 */
#include "secretscan.h"

#include "processtree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>
#include <QUrl>

#include <chrono>


namespace corvantis::test {

namespace {

QByteArray json_escaped(const QString& value)
{
    QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The string is wrapped in an array to make a document, then [" and "] are cut off: a"b
    // becomes the 8 bytes ["a\"b"], of which the middle 4 remain.
    return quoted.mid(2, quoted.size() - 4);
}

}  // namespace

void SecretScan::add_secret(const QString& name, const QString& value)
{
    // On failure QVERIFY2 returns from this method only: the secret is not added and the caller
    // carries on.
    QVERIFY2(value.size() >= 6, qPrintable(name + " is too short to look for"));
    Secret secret{name, {value.toUtf8()}};
    // p@ss/word gains the form p%40ss%2Fword, while its JSON form equals the original and is not
    // stored twice.
    for (const QByteArray& form : {QUrl::toPercentEncoding(value), json_escaped(value)}) {
        if (!secret.forms.contains(form))
            secret.forms.append(form);
    }
    secrets_.append(secret);
}

void SecretScan::scan_text(const QString& where, const QByteArray& text)
{
    scanned_.append(where);
    for (const Secret& secret : secrets_) {
        for (const QByteArray& form : secret.forms) {
            if (text.contains(form)) {
                hits_.append(where + ": " + secret.name);
                // One finding per secret and text is enough, however many forms match.
                break;
            }
        }
    }
}

void SecretScan::scan_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hits_.append(path + ": unreadable (" + file.errorString() + ")");
        return;
    }
    scan_text(path, file.readAll());
}

void SecretScan::scan_folder(const QString& path)
{
    QDirIterator files(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext())
        scan_file(files.next());
}

CommandLineWatcher::CommandLineWatcher(int interval_ms)
    : interval_ms_(interval_ms)
{
    // Started in the body, not the initialiser list, because interval_ms_ is declared after
    // thread_ and would not be set yet.
    thread_ = std::thread([this] {
        while (!stop_) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms_));
        }
    });
}

CommandLineWatcher::~CommandLineWatcher()
{
    stop_ = true;
    // The flag is checked once per round, so this can wait for a sample and a full interval.
    thread_.join();
}

QList<QByteArray> CommandLineWatcher::command_lines() const
{
    std::lock_guard lock(mutex_);
    return {seen_.begin(), seen_.end()};
}

void CommandLineWatcher::sample()
{
    // Collected before taking the lock, so that command_lines() does not wait for the process
    // walk.
    const QMap<qint64, QByteArray> processes = descendant_processes();
    std::lock_guard lock(mutex_);
    for (const QByteArray& arguments : processes)
        seen_.insert(arguments);
}

}  // namespace corvantis::test
