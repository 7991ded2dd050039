/*
 * Examines a home folder for files that were only partly saved. It lists unexpected entries,
 * matches the status texts and the configuration against the rounds they should come from, then
 * runs the real start-up on a copy of the configuration. Faults go to standard output as they are
 * found, and one is enough to make the result 1. The path functions follow HOME, so run_checker
 * sets it before using them, and the start-up check, which moves HOME, comes last.
 */
#include "checker.h"

#include "savedvalues.h"

#include "core/config.h"
#include "core/coreinit.h"
#include "core/paths.h"
#include "core/status.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace corvantis::durability {
namespace {

// Prints each fault at once and remembers only that there was one, so the checks can go on after
// the first.
class Faults {
public:
    void add(const QString& fault)
    {
        std::printf("%s\n", qPrintable(fault));
        found_ = true;
    }
    bool found() const { return found_; }

private:
    bool found_ = false;
};

QString key_name(const IniKey& key)
{
    return key.section_name() + QLatin1Char('.') + key.option_name();
}

void check_saved_config(const IniDocument& saved, Faults& faults)
{
    for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
        if (!saved.has_option(entry.key))
            faults.add(QStringLiteral("config.ini lacks ") + key_name(entry.key));
    }
    // Both values come from one save: a file mixing two saves holds different rounds.
    const QString name = saved.get(key::COMPUTER_NAME).value_or(QString());
    const QString kibs = saved.get(key::MAX_UPLOAD_KIBS).value_or(QString());
    // An empty name with a limit of 0 passes as a configuration that holds no round yet. Otherwise
    // the name must yield a round equal to the limit: a name of round 7 with the limit 7 passes,
    // with 8 it is a mix of two saves.
    const bool fresh = name.isEmpty() && kibs == QLatin1String("0");
    const std::optional<quint64> round = round_of(QStringLiteral("computer"), name);
    if (!fresh && (!round || QString::number(*round) != kibs))
        faults.add(QStringLiteral("config.ini holds no whole save: computer name of %1 characters, upload limit '%2'")
                       .arg(name.size())
                       .arg(kibs));
    // Empty means no pause is set; other text must parse as an ISO date and time.
    const QString paused = saved.get(key::PAUSED_UNTIL).value_or(QString());
    if (!paused.isEmpty() && !QDateTime::fromString(paused, Qt::ISODate).isValid())
        faults.add(QStringLiteral("config.ini holds a paused-until time that is not one: ") + paused);
}

void check_status_file(const QString& what, const QString& path, Faults& faults)
{
    // A file that is not there is no fault; only one that exists must hold a whole text.
    if (!QFileInfo::exists(path))
        return;
    const QString text = read_text_file(path);
    if (!round_of(what, text))
        faults.add(QStringLiteral("%1 holds no whole text (%2 characters)").arg(path).arg(text.size()));
}

// The start-up runs in this process's own fresh home folder, so that it changes nothing that the
// next writer starts from.
void check_start_up(const QString& config_path, const IniDocument& saved, Faults& faults)
{
    // The folder is deleted when this function returns, while HOME still names it, so no path
    // function should be used afterwards. config_path was worked out before the change and still
    // names the file under test.
    QTemporaryDir fresh;
    qputenv("HOME", fresh.path().toLocal8Bit());
    if (!QDir().mkpath(HOME_PATH()) || !QFile::copy(config_path, CONFIG_PATH())) {
        faults.add(QStringLiteral("config.ini could not be copied to ") + fresh.path());
        return;
    }
    const Result core = initialize_core();
    if (!core) {
        faults.add(QStringLiteral("the start-up refused config.ini: ") + core.error());
        return;
    }
    // Values alone would not show this: a start-up can read the file and still leave the
    // configuration refusing later saves.
    if (config().state() != ConfigState::Open)
        faults.add(QStringLiteral("the start-up left the configuration closed to saves"));
    for (const ConfigDefault& entry : CONFIG_DEFAULTS) {
        // A key missing from the file is compared as empty, so a default filled in by the start-up
        // counts as a change.
        if (config().get(entry.key) != saved.get(entry.key).value_or(QString()))
            faults.add(QStringLiteral("the start-up changed ") + key_name(entry.key));
    }
}

// Stray entries are printed but not counted as faults, so they leave the result at 0.
void report_stray_files(const QString& home_folder)
{
    const QStringList made = {CONFIG_PATH(),         VERSION_FILE_PATH(), CURRENT_STATUS_PATH(), SELECTED_FILES_PATH(),
                              LAST_BACKED_UP_PATH(), LOGS_PATH(),         CACHE_PATH(),          TMP_PATH(),
                              LAUNCH_AGENTS_PATH()};
    const QFileInfoList entries
        = QDir(home_folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Whole paths are compared, so a known file name counts only in its own place. Subfolders
        // are not searched.
        if (!made.contains(entry.absoluteFilePath()))
            std::printf("stray %s\n", qPrintable(entry.fileName()));
    }
}

}  // namespace

int run_checker(const QString& home)
{
    // Must come before the first path function, or the checks would look at the home folder of
    // whoever runs the checker.
    qputenv("HOME", home.toLocal8Bit());
    const QString home_folder = HOME_PATH();
    const QString config_path = CONFIG_PATH();
    Faults faults;
    report_stray_files(home_folder);
    check_status_file(QStringLiteral("status"), CURRENT_STATUS_PATH(), faults);
    check_status_file(QStringLiteral("selected"), SELECTED_FILES_PATH(), faults);
    check_status_file(QStringLiteral("last"), LAST_BACKED_UP_PATH(), faults);

    IniDocument saved;
    const FileReadResult read = saved.merge_file(config_path);
    if (!read) {
        // A missing config.ini is a fault, unlike a missing status file. Without a readable one
        // there is nothing to compare, so both configuration checks are skipped.
        faults.add(read.outcome == FileReadResult::Outcome::Missing ? config_path + QStringLiteral(" is missing")
                                                                    : read.error);
    } else {
        check_saved_config(saved, faults);
        check_start_up(config_path, saved, faults);
    }
    // Output to a pipe or file is buffered, so it is pushed out before the result is returned.
    std::fflush(stdout);
    return faults.found() ? 1 : 0;
}

}  // namespace corvantis::durability
