#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace corvantis::test {

// Looks for secrets in what a run left behind: files, captured output, command lines and error
// reports. Each secret is looked for as written, percent-encoded and JSON-escaped, the forms in
// which it could reach a log line, an address or a report. Not thread-safe; one thread uses it.
class SecretScan {
public:
    // A value shorter than six characters would match by chance; such a value fails the test that
    // adds it.
    void add_secret(const QString& name, const QString& value);
    void scan_text(const QString& where, const QByteArray& text);
    // A file that cannot be read is itself a finding, so that a scan never passes unread.
    void scan_file(const QString& path);
    // Every regular file below the folder, at any depth.
    void scan_folder(const QString& path);

    // "<where>: <secret name>" for each finding, in the order found; empty when clean.
    QStringList hits() const { return hits_; }
    // Each place scanned, so a test can show that the scan covered what it meant to.
    QStringList scanned() const { return scanned_; }

private:
    struct Secret {
        QString name;
        QList<QByteArray> forms;
    };
    QList<Secret> secrets_;
    QStringList hits_;
    QStringList scanned_;
};

// Records the command line of every process below this one (children, grandchildren) while it
// lives, sampled from /proc by its own thread every few milliseconds. A process that ends between
// two samples goes unseen, so the interval is short; engine runs last far longer.
class CommandLineWatcher {
public:
    explicit CommandLineWatcher(int interval_ms = 10);
    ~CommandLineWatcher();
    CommandLineWatcher(const CommandLineWatcher&) = delete;
    CommandLineWatcher& operator=(const CommandLineWatcher&) = delete;

    // Each distinct command line seen, its arguments joined by blanks. Any thread.
    QList<QByteArray> command_lines() const;

private:
    void sample();

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::set<QByteArray> seen_;
    std::thread thread_;
    int interval_ms_;
};

}  // namespace corvantis::test
