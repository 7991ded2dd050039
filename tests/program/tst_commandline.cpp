/*
 * Checks how a program path and its arguments become an outcome, a set of options and a message.
 * The table-driven test compares outcomes and options, and the other two tests read the message of
 * a usage error and of a help request. The path is passed apart from the arguments, so the lists
 * hold only what a user types after the program's name.
 */
#include "program/commandline.h"

#include <QTest>

using namespace corvantis;
using Outcome = CommandLineParse::Outcome;

// QTest::addColumn and QFETCH need the enum known to Qt's meta-type system. The macro must stand
// at global scope, outside any namespace, and before the first use.
Q_DECLARE_METATYPE(CommandLineParse::Outcome)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("open_minimized");
        QTest::addColumn<bool>("reload_scripts");
        // The defaults differ: minimising is off until asked for, while reloading scripts is on
        // until "--no-reload-scripts" turns it off.
        QTest::newRow("nothing") << QStringList() << Outcome::Run << false << true;
        QTest::newRow("both flags") << QStringList({"--open-minimized", "--no-reload-scripts"}) << Outcome::Run << true
                                    << false;
        QTest::newRow("prefixes") << QStringList({"--open", "--no"}) << Outcome::Run << true << false;
        // One letter after the dashes is enough because the long options begin with different
        // letters; a new option starting with "o" or "n" would make these ambiguous.
        QTest::newRow("shortest prefixes") << QStringList({"--o", "--n"}) << Outcome::Run << true << false;
        QTest::newRow("repeated flag") << QStringList({"--open-minimized", "--open-minimized"}) << Outcome::Run << true
                                       << true;
        // From this row on the outcome is not Run, so the last two columns only fill the table and
        // are not compared.
        QTest::newRow("help") << QStringList({"--help"}) << Outcome::Help << false << true;
        QTest::newRow("help prefix") << QStringList({"--h"}) << Outcome::Help << false << true;
        QTest::newRow("short help") << QStringList({"-h"}) << Outcome::Help << false << true;
        QTest::newRow("unknown option") << QStringList({"--verbose"}) << Outcome::UsageError << false << true;
        QTest::newRow("positional") << QStringList({"file.txt"}) << Outcome::UsageError << false << true;
        // The flags take no value, so this is an error and does not count as the bare flag.
        QTest::newRow("option with a value")
            << QStringList({"--open-minimized=yes"}) << Outcome::UsageError << false << true;
        QTest::newRow("longer than the option")
            << QStringList({"--open-minimizedx"}) << Outcome::UsageError << false << true;
        QTest::newRow("bare double dash") << QStringList({"--"}) << Outcome::UsageError << false << true;
        // Prefix matching needs both dashes; "-h" is the one accepted short form in this table.
        QTest::newRow("single dash") << QStringList({"-o"}) << Outcome::UsageError << false << true;
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Outcome, outcome);
        QFETCH(bool, open_minimized);
        QFETCH(bool, reload_scripts);
        const CommandLineParse parse = parse_command_line(QStringLiteral("/opt/corvantis/corvantis"), arguments);
        QCOMPARE(parse.outcome, outcome);
        if (outcome == Outcome::Run) {
            QCOMPARE(parse.options.open_minimized, open_minimized);
            QCOMPARE(parse.options.reload_scripts, reload_scripts);
        }
    }

    void usage_error_names_the_argument()
    {
        const CommandLineParse parse
            = parse_command_line(QStringLiteral("/opt/corvantis/corvantis"), {"--open", "--bogus", "x"});
        // "--open" is absent from the error because it was accepted as a prefix, while "--bogus"
        // and "x" are both listed in the order given. The name shown is the last part of the
        // program path.
        QCOMPARE(parse.message,
                 QStringLiteral("usage: corvantis [-h] [--open-minimized] [--no-reload-scripts]\n"
                                "corvantis: error: unrecognized arguments: --bogus x\n"));
    }

    void help_lists_both_options()
    {
        const QString help = parse_command_line(QStringLiteral("corvantis"), {"--help"}).message;
        QVERIFY(help.startsWith(QLatin1String("usage: corvantis")));
        QVERIFY(help.contains(QLatin1String("--open-minimized")));
        QVERIFY(help.contains(QLatin1String("--no-reload-scripts")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
