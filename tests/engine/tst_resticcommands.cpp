/*
 * Checks the argument vectors that the command builders return, without running an engine. build()
 * maps an operation's name to its builder with fixed inputs, and a table compares the result for
 * 15 operations on three platforms with the cache on and off, 90 rows in all. The platform is not
 * a parameter of the builders but shared state, so tests that depend on it set a
 * ScopedPlatformIdentity before they build. The remaining tests cover single options, the forget
 * rules and the check for a filled cache.
 */
#include "core/paths.h"
#include "engine/enginecache.h"
#include "engine/resticcommands.h"
#include "platform/platformidentity.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QTest>

using namespace corvantis;

namespace {

const QString SNAPSHOT = QStringLiteral("4f1e2d3c");
// The blank shows that a path remains one element of the vector and is neither split nor quoted.
const QString TARGET = QStringLiteral("/Users/ann/Restored files");

// Builds the vector of one operation with fixed, recognisable inputs.
QStringList build(const QString& operation, bool use_cache, const QString& connected = QStringLiteral("No"))
{
    // The names must match those in the table's rows. Only some builders take use_cache; for the
    // others the argument has no effect, and the table expects the same vector in both cache
    // states.
    if (operation == QLatin1String("init"))
        return _get_restic_init_command();
    if (operation == QLatin1String("backup"))
        return _get_restic_backup_command(0, connected, use_cache);
    if (operation == QLatin1String("snapshots"))
        return _get_restic_snapshots_command(use_cache);
    if (operation == QLatin1String("tag"))
        return _get_restic_add_tag_command(QStringLiteral("initial"), SNAPSHOT);
    if (operation == QLatin1String("ls"))
        return _get_restic_ls_command(SNAPSHOT, use_cache);
    if (operation == QLatin1String("restore"))
        return _get_restic_restore_command(
            SNAPSHOT, TARGET, RestoreFilter({QStringLiteral("/Users/ann/a b.txt"), QStringLiteral("/etc")}), use_cache);
    // An empty filter stands for the whole snapshot: the expected vector then has no --include at
    // all.
    if (operation == QLatin1String("restore everything"))
        return _get_restic_restore_command(SNAPSHOT, TARGET, RestoreFilter(QStringList()), use_cache);
    // Without the last argument the builder writes --overwrite never; with Replace it becomes
    // --overwrite always.
    if (operation == QLatin1String("restore replacing"))
        return _get_restic_restore_command(SNAPSHOT, TARGET, RestoreFilter(QStringList()), use_cache,
                                           ExistingFiles::Replace);
    if (operation == QLatin1String("prune"))
        return _get_restic_prune_command();
    if (operation == QLatin1String("key add"))
        return _get_restic_add_password_command(QStringLiteral("/tmp/private/new-password"));
    if (operation == QLatin1String("key list"))
        return _get_restic_list_passwords_command();
    if (operation == QLatin1String("key remove"))
        return _get_restic_delete_password_command(QStringLiteral("a1b2c3"));
    // The three values land on --keep-last, --keep-within-hourly and --keep-within-daily. The
    // rules left out add nothing.
    if (operation == QLatin1String("forget"))
        return _get_restic_forget_keep_within_snapshots_policy_command(QStringLiteral("10"), QStringLiteral("7d"),
                                                                       QStringLiteral("50y"));
    if (operation == QLatin1String("cache"))
        return _get_restic_cache_clean_command();
    if (operation == QLatin1String("unlock"))
        return _get_restic_unlock_command();
    // An unknown name gives an empty vector. This cannot match a row by accident, as each expected
    // vector holds at least the executable and one argument.
    return {};
}

}  // namespace

class TestResticCommands : public QObject {
    Q_OBJECT
private slots:

    void every_vector_per_platform_and_cache_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("use_cache");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");

        const QString engine = QStringLiteral("bin/corvantis.exe");
        const QString restore_engine = QStringLiteral("bin/corvantis_restore.exe");
        // The real paths depend on the temporary home, which exists only while a row runs. These
        // markers hold their places until the test function replaces them.
        const QString inclusions = QStringLiteral("<inclusions>");
        const QString exclusions = QStringLiteral("<exclusions>");
        const QStringList backup = {"backup",          "--json",   "--files-from-verbatim", inclusions,
                                    "--iexclude-file", exclusions, "--limit-upload",        "0"};
        const QStringList restore = {"restore", "--target", TARGET, "--verbose=2", "--json", "--overwrite", "never"};
        const QStringList restore_replacing
            = {"restore", "--target", TARGET, "--verbose=2", "--json", "--overwrite", "always"};
        const QStringList includes = {"--include", "/Users/ann/a b.txt", "--include", "/etc"};
        const QStringList kept_tags = {"forget", "--keep-tag", "initial", "--keep-tag", "paths_change"};
        const QStringList forget
            = kept_tags + QStringList{"--keep-last", "10", "--keep-within-hourly", "7d", "--keep-within-daily", "50y"};

        for (const QString& platform : {QStringLiteral("win32"), QStringLiteral("darwin"), QStringLiteral("linux")}) {
            const bool mac = platform == QLatin1String("darwin");
            // Restores use an executable of their own on win32 alone; the other operations use the
            // common one everywhere.
            const QString restorer = platform == QLatin1String("win32") ? restore_engine : engine;
            for (const bool cache : {true, false}) {
                const QStringList no_cache = cache ? QStringList() : QStringList{"--no-cache"};
                // Follows from build() passing "No" for connected file systems unless told
                // otherwise.
                const QStringList one_fs = mac ? QStringList{"--one-file-system"} : QStringList();
                const QString tag = platform + (cache ? QStringLiteral(" cache on ") : QStringLiteral(" cache off "));
                // The name serves twice, as the operation handed to build() and as the end of the
                // row's label, for example "darwin cache off backup". The label must differ from
                // row to row so that a failure can be traced.
                auto row = [&](const char* name, const QString& executable, const QStringList& arguments) {
                    QTest::newRow(qPrintable(tag + QLatin1String(name)))
                        << platform << cache << QString::fromLatin1(name) << executable << arguments;
                };
                row("init", engine, {"init"});
                // With the cache off on darwin the vector ends in --no-cache --one-file-system, in
                // this order.
                row("backup", engine, backup + no_cache + one_fs);
                row("snapshots", engine, QStringList{"snapshots", "--json"} + no_cache);
                row("tag", engine, {"tag", "--add", "initial", SNAPSHOT});
                row("ls", engine, QStringList{"ls", SNAPSHOT, "--json"} + no_cache);
                // The includes stand after the cache flag, each path behind its own --include, and
                // the snapshot comes last.
                row("restore", restorer, restore + no_cache + includes + QStringList{SNAPSHOT});
                row("restore everything", restorer, restore + no_cache + QStringList{SNAPSHOT});
                row("restore replacing", restorer, restore_replacing + no_cache + QStringList{SNAPSHOT});
                // Prune carries --no-cache in both cache states, so the flag is written out here
                // and not taken from no_cache.
                row("prune", engine, {"prune", "--no-cache"});
                row("key add", engine, {"key", "add", "--new-password-file", "/tmp/private/new-password"});
                row("key list", engine, {"key", "list", "--json"});
                row("key remove", engine, {"key", "remove", "a1b2c3"});
                row("forget", engine, forget);
                row("cache", engine, {"cache", "--max-age", "30", "--cleanup"});
                row("unlock", engine, {"unlock", "--remove-all"});
            }
        }
    }
    void every_vector_per_platform_and_cache()
    {
        QFETCH(QString, platform);
        QFETCH(bool, use_cache);
        QFETCH(QString, operation);
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        // Home and identity must both be in place before the paths and the executable are looked
        // up, because the expected and the built vector have to come from the same surroundings.
        test::TempHome home;
        const test::ScopedPlatformIdentity identity(platform);
        arguments.replaceInStrings(QStringLiteral("<inclusions>"), INCLUSIONS_FILE_PATH());
        arguments.replaceInStrings(QStringLiteral("<exclusions>"), EXCLUSIONS_FILE_PATH());
        // The executable is the first element, so a wrong program fails the row just as a wrong
        // argument does.
        QCOMPARE(build(operation, use_cache), QStringList{get_asset(executable)} + arguments);
    }

    void one_file_system_only_on_mac_for_the_exact_word_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("connected");
        QTest::addColumn<bool>("expected");
        // Only the exact spelling "No" counts. "no", "NO" and an empty value leave the flag out,
        // just like "Yes".
        QTest::newRow("mac No") << "darwin"
                                << "No" << true;
        QTest::newRow("mac no") << "darwin"
                                << "no" << false;
        QTest::newRow("mac NO") << "darwin"
                                << "NO" << false;
        QTest::newRow("mac Yes") << "darwin"
                                 << "Yes" << false;
        QTest::newRow("mac empty") << "darwin"
                                   << "" << false;
        QTest::newRow("windows No") << "win32"
                                    << "No" << false;
        QTest::newRow("linux No") << "linux"
                                  << "No" << false;
    }
    void one_file_system_only_on_mac_for_the_exact_word()
    {
        QFETCH(QString, platform);
        QFETCH(QString, connected);
        QFETCH(bool, expected);
        const test::ScopedPlatformIdentity identity(platform);
        const QStringList command = build(QStringLiteral("backup"), true, connected);
        // Two checks: the flag is present only when expected, and then it is the last element. The
        // cache is on, so no --no-cache takes part.
        QCOMPARE(command.contains(QStringLiteral("--one-file-system")), expected);
        QCOMPARE(command.last() == QLatin1String("--one-file-system"), expected);
    }

    void upload_limit_passes_the_given_number()
    {
        // "Yes" keeps --one-file-system out on whatever platform the test runs, so the rest of the
        // vector is known without setting an identity.
        const QStringList command = _get_restic_backup_command(250, QStringLiteral("Yes"), false);
        const qsizetype flag = command.indexOf(QStringLiteral("--limit-upload"));
        // If the flag were missing, indexOf would give -1 and value(0) would return the
        // executable, which fails the comparison.
        QCOMPARE(command.value(flag + 1), QStringLiteral("250"));
        // Nothing but the cache flag may follow the number.
        QCOMPARE(command.mid(flag + 2), QStringList{QStringLiteral("--no-cache")});
    }

    void forget_policy_appends_each_given_rule_in_order()
    {
        const QStringList head = {RESTIC_PATH(), "forget", "--keep-tag", "initial", "--keep-tag", "paths_change"};
        // Without rules the command still keeps the snapshots tagged initial or paths_change.
        QCOMPARE(_get_restic_forget_keep_within_snapshots_policy_command(), head);
        // The rules are told apart by position alone: last, hourly, daily, weekly, monthly,
        // yearly. Here the fourth and the sixth are given, and the empty places between them must
        // leave no flag behind.
        const QStringList some = _get_restic_forget_keep_within_snapshots_policy_command(
            std::nullopt, std::nullopt, std::nullopt, QStringLiteral("4w"), std::nullopt, QStringLiteral("2y"));
        QCOMPARE(some, head + QStringList({"--keep-within-weekly", "4w", "--keep-within-yearly", "2y"}));
        // Each value has its own number, so two swapped rules would show up.
        const QStringList all = _get_restic_forget_keep_within_snapshots_policy_command(
            QStringLiteral("1"), QStringLiteral("2h"), QStringLiteral("3d"), QStringLiteral("4w"), QStringLiteral("5m"),
            QStringLiteral("6y"));
        QCOMPARE(all,
                 head
                     + QStringList({"--keep-last", "1", "--keep-within-hourly", "2h", "--keep-within-daily", "3d",
                                    "--keep-within-weekly", "4w", "--keep-within-monthly", "5m", "--keep-within-yearly",
                                    "6y"}));
    }

    void cache_cleanup_takes_the_given_age()
    {
        // The table covers the call without an argument, which yields 30; here the given 7 has to
        // replace it.
        QCOMPARE(_get_restic_cache_clean_command(7),
                 (QStringList{RESTIC_PATH(), "cache", "--max-age", "7", "--cleanup"}));
    }

    void restic_cache_ready_needs_an_entry()
    {
        test::TempHome home;
        // Three states in turn: no cache directory, an empty one, and one with a single entry.
        // Only the last counts as ready, so creating the directory alone is not enough, while an
        // empty subdirectory already suffices.
        QVERIFY(!restic_cache_ready());
        QVERIFY(QDir().mkpath(CACHE_PATH()));
        QVERIFY(!restic_cache_ready());
        QVERIFY(QDir().mkpath(CACHE_PATH() + QStringLiteral("/0123abcd")));
        QVERIFY(restic_cache_ready());
    }
};

QTEST_GUILESS_MAIN(TestResticCommands)
#include "tst_resticcommands.moc"
