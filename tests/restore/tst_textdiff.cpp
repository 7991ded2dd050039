/*
 * Checks the comparison of two texts: the outcome it reports, its counts of added and removed
 * lines, the hunks and the unified view drawn from them. Fixed rows pin the exact view text, while
 * random pairs are judged against a separately computed longest common subsequence, so a wrong or
 * needlessly long script shows without a hand-written answer. Further tests cover a change in a
 * large text, the bound on the number of changes, and which byte contents count as text.
 */
#include "restore/textdiff.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace corvantis;

namespace {

QString numbered_lines(int first, int last)
{
    QString text;
    for (int i = first; i <= last; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

QStringList view_of(const TextDiff& diff)
{
    QStringList lines;
    for (const ShownDiffLine& line : unified_view(diff))
        lines << line.text;
    return lines;
}

// The lines of `diff` of the kinds given, in order: with a context that reaches every line, the
// first text is the same and removed lines, the second the same and added ones.
QStringList lines_of_kinds(const TextDiff& diff, DiffLine::Kind changed)
{
    QStringList lines;
    for (const DiffHunk& hunk : diff.hunks) {
        for (const DiffLine& line : hunk) {
            // Skipping the opposite kind is what rebuilds one side: from the lines same a, removed
            // b, added c, asking for removed gives a, b and asking for added gives a, c.
            if (line.kind == DiffLine::Kind::same || line.kind == changed)
                lines << line.text;
        }
    }
    return lines;
}

// The length of the longest common subsequence, by the textbook table.
int common_lines(const QStringList& a, const QStringList& b)
{
    // Entry [i][j] holds the answer for the first i lines of a and the first j of b. The extra row
    // and column of zeros stand for an empty text, so the loops can start at 1 and look back
    // without a bounds check.
    std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

}  // namespace

// Qt Test calls the slot whose name ends in _data first, then runs the slot it belongs to once for
// each row added. The other slots run once.
class TestTextDiff : public QObject {
    Q_OBJECT
private slots:
    // Each change shown as a unified view with three lines of context, the line numbers of both
    // texts in front, and counted.
    void changes_show_as_a_unified_view_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<TextDiff::Outcome>("outcome");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("view");
        const auto same = TextDiff::Outcome::same;
        const auto differs = TextDiff::Outcome::differs;
        const auto line_ends = TextDiff::Outcome::only_line_ends;

        QTest::newRow("identical") << "a\nb\n"
                                   << "a\nb\n"
                                   << same << 0 << 0 << QStringList();
        QTest::newRow("both empty") << ""
                                    << "" << same << 0 << 0 << QStringList();
        QTest::newRow("from empty") << ""
                                    << "a\nb\n"
                                    << differs << 2 << 0 << QStringList{"  1 + a", "  2 + b"};
        QTest::newRow("to empty") << "a\nb\n"
                                  << "" << differs << 0 << 2 << QStringList{"1   - a", "2   - b"};
        // The empty text has no lines, while a lone newline is one empty line; the expected row
        // therefore ends in the blank after the plus sign.
        QTest::newRow("an empty line against none") << ""
                                                    << "\n"
                                                    << differs << 1 << 0 << QStringList{"  1 + "};
        QTest::newRow("inserted in the middle")
            << numbered_lines(1, 10) << numbered_lines(1, 5) + "new\n" + numbered_lines(6, 10) << differs << 1 << 0
            << QStringList{"3 3   line 3", "4 4   line 4", "5 5   line 5", "  6 + new",
                           "6 7   line 6", "7 8   line 7", "8 9   line 8"};
        QTest::newRow("removed at the start")
            << "gone\n" + numbered_lines(1, 5) << numbered_lines(1, 5) << differs << 0 << 1
            << QStringList{"1   - gone", "2 1   line 1", "3 2   line 2", "4 3   line 3"};
        QTest::newRow("added at the end")
            << numbered_lines(1, 5) << numbered_lines(1, 6) << differs << 1 << 0
            << QStringList{"3 3   line 3", "4 4   line 4", "5 5   line 5", "  6 + line 6"};
        QTest::newRow("changed at the end")
            << "a\nb\nc\nd\n"
            << "a\nb\nc\nD\n"
            << differs << 1 << 1 << QStringList{"1 1   a", "2 2   b", "3 3   c", "4   - d", "  4 + D"};
        QTest::newRow("several lines replaced: removed ones first")
            << "a\nb\nc\nd\n"
            << "a\nX\nY\nZ\nd\n"
            << differs << 3 << 2
            << QStringList{"1 1   a", "2   - b", "3   - c", "  2 + X", "  3 + Y", "  4 + Z", "4 5   d"};
        QTest::newRow("a line moved") << "a\nb\nc\n"
                                      << "b\nc\na\n"
                                      << differs << 1 << 1 << QStringList{"1   - a", "2 1   b", "3 2   c", "  3 + a"};
        QTest::newRow("no newline at the end, last line changed")
            << "a\nb"
            << "a\nc" << differs << 1 << 1 << QStringList{"1 1   a", "2   - b", "  2 + c"};
        QTest::newRow("only a newline added at the end") << "a\nb"
                                                         << "a\nb\n"
                                                         << line_ends << 0 << 0 << QStringList();
        QTest::newRow("Windows line ends against Unix ones") << "a\r\nb\r\n"
                                                             << "a\nb\n"
                                                             << line_ends << 0 << 0 << QStringList();
        QTest::newRow("Windows line ends, one line changed")
            << "a\r\nb\r\nc\r\n"
            << "a\r\nB\r\nc\r\n"
            << differs << 1 << 1 << QStringList{"1 1   a", "2   - b", "  2 + B", "3 3   c"};
        QTest::newRow("changes whose context meets share a hunk")
            << numbered_lines(1, 12)
            << numbered_lines(1, 1) + "two\n" + numbered_lines(3, 8) + "nine\n" + numbered_lines(10, 12) << differs << 2
            << 2
            << QStringList{" 1  1   line 1", " 2    - line 2",  "    2 + two",     " 3  3   line 3", " 4  4   line 4",
                           " 5  5   line 5", " 6  6   line 6",  " 7  7   line 7",  " 8  8   line 8", " 9    - line 9",
                           "    9 + nine",   "10 10   line 10", "11 11   line 11", "12 12   line 12"};
        QTest::newRow("changes far apart: two hunks and a gap")
            << numbered_lines(1, 20) << numbered_lines(1, 1) + "two\n" + numbered_lines(3, 18) + "nineteen\nline 20\n"
            << differs << 2 << 2
            << QStringList{" 1  1   line 1",  " 2    - line 2",  "    2 + two",     " 3  3   line 3",
                           " 4  4   line 4",  " 5  5   line 5",  " \u2026  \u2026", "16 16   line 16",
                           "17 17   line 17", "18 18   line 18", "19    - line 19", "   19 + nineteen",
                           "20 20   line 20"};
        // Guards against building rows with chained QString::arg calls, which would replace a %1
        // that came from the text itself.
        QTest::newRow("text that looks like placeholders stays as it is")
            << "%1 %2\n"
            << "%1 %3\n"
            << differs << 1 << 1 << QStringList{"1   - %1 %2", "  1 + %1 %3"};
    }
    void changes_show_as_a_unified_view()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(TextDiff::Outcome, outcome);
        QFETCH(int, added);
        QFETCH(int, removed);
        QFETCH(QStringList, view);
        const TextDiff diff = diff_texts(from, to);
        QCOMPARE(diff.outcome, outcome);
        QCOMPARE(diff.added, added);
        QCOMPARE(diff.removed, removed);
        QCOMPARE(view_of(diff), view);
    }

    // On many random pairs of short texts, the lines kept and removed give the first text, the
    // lines kept and added give the second, and the changes are as few as the longest common
    // subsequence allows: the script is correct and shortest.
    void the_changes_rebuild_both_texts_and_are_fewest()
    {
        QRandomGenerator random(20261215);
        for (int round = 0; round < 400; ++round) {
            QStringList a;
            QStringList b;
            for (QStringList* lines : {&a, &b}) {
                // The upper bound is exclusive: 0 to 13 lines, each one of the letters a to d. So
                // few letters make repeated lines common, which gives the search many alignments
                // to choose from.
                const int count = random.bounded(0, 14);
                for (int i = 0; i < count; ++i)
                    lines->append(QString(QChar(u'a' + random.bounded(0, 4))));
            }
            // An empty list needs its own case, since joining it and adding a newline would give
            // one empty line instead of none.
            const QString from = a.isEmpty() ? QString() : a.join(u'\n') + u'\n';
            const QString to = b.isEmpty() ? QString() : b.join(u'\n') + u'\n';
            // A context of 1000 exceeds the 13 lines a text can have, so when there is a change
            // the hunks hold both texts whole.
            const TextDiff diff = diff_texts(from, to, 1000);
            const QString pair = from + QStringLiteral("--\n") + to;
            QVERIFY2(lines_of_kinds(diff, DiffLine::Kind::removed) == (diff.hunks.isEmpty() ? QStringList() : a),
                     qPrintable(pair));
            QVERIFY2(lines_of_kinds(diff, DiffLine::Kind::added) == (diff.hunks.isEmpty() ? QStringList() : b),
                     qPrintable(pair));
            // Lines outside the common subsequence have to be removed or added: for a, b, c
            // against b, c, a that is 3 + 3 - 2 * 2 = 2 changes.
            QVERIFY2(diff.added + diff.removed == a.size() + b.size() - 2 * common_lines(a, b), qPrintable(pair));
            QCOMPARE(diff.outcome == TextDiff::Outcome::same, a == b);
        }
    }

    // One line changed in a long file: one small hunk with the right line numbers.
    void one_change_in_a_big_file_is_one_hunk()
    {
        const QString from = numbered_lines(1, 200000);
        QString to = from;
        to.replace(QStringLiteral("line 123456\n"), QStringLiteral("changed\n"));
        const TextDiff diff = diff_texts(from, to);
        QCOMPARE(diff.outcome, TextDiff::Outcome::differs);
        QCOMPARE(diff.added, 1);
        QCOMPARE(diff.removed, 1);
        // The list stands in parentheses because the macro would otherwise split it at the commas
        // inside the braces. Six-digit numbers make both columns six wide, with blanks on the side
        // that lacks the line.
        QCOMPARE(
            view_of(diff),
            (QStringList{"123453 123453   line 123453", "123454 123454   line 123454", "123455 123455   line 123455",
                         "123456        - line 123456", "       123456 + changed", "123457 123457   line 123457",
                         "123458 123458   line 123458", "123459 123459   line 123459"}));
    }

    // Texts beyond the bound are told apart without a view, however large; lines only added are
    // never beyond it.
    void the_search_is_bounded_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<TextDiff::Outcome>("outcome");
        QTest::addColumn<int>("added");
        // The two texts hold 1, 3, ... 79999 and 0, 2, ... 79998, so they share no line and would
        // need 80000 changes.
        QString odd;
        QString even;
        for (int i = 0; i < 40000; ++i) {
            odd += QStringLiteral("%1\n").arg(2 * i + 1);
            even += QStringLiteral("%1\n").arg(2 * i);
        }
        QTest::newRow("every line different") << odd << even << TextDiff::Outcome::too_different << 0;
        const auto lines_of = [](const QString& prefix, int count) {
            QString text;
            for (int i = 0; i < count; ++i)
                text += prefix + QString::number(i) + u'\n';
            return text;
        };
        // Replacing half lines costs 2 * half changes, and the row after it costs one more. The
        // two rows sit on either side of the bound as long as MAX_DIFF_CHANGES is even; an odd
        // value would put the second exactly on it.
        const int half = MAX_DIFF_CHANGES / 2;
        QTest::newRow("as many changes as shown")
            << lines_of("a", half) << lines_of("b", half) << TextDiff::Outcome::differs << half;
        QTest::newRow("one change more") << lines_of("a", half + 1) << lines_of("b", half)
                                         << TextDiff::Outcome::too_different << 0;
        QTest::newRow("only added") << numbered_lines(1, 10) << numbered_lines(1, 10) + even
                                    << TextDiff::Outcome::differs << 40000;
    }
    void the_search_is_bounded()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(TextDiff::Outcome, outcome);
        QFETCH(int, added);
        const TextDiff diff = diff_texts(from, to);
        QCOMPARE(diff.outcome, outcome);
        QCOMPARE(diff.added, added);
        QCOMPARE(diff.hunks.isEmpty(), outcome != TextDiff::Outcome::differs);
    }

    void only_text_is_compared_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("text");
        QTest::newRow("plain") << QByteArray("a\nb\n") << true;
        QTest::newRow("empty") << QByteArray() << true;
        // The literal is split because a hex escape takes as many hex digits as follow, and the e
        // would be read as part of \x9f.
        QTest::newRow("UTF-8 beyond ASCII") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                          "e \xe2\x98\x83\n")
                                            << true;
        // The byte order mark and the carriage return have to survive, as the slot below compares
        // the encoded result with the input bytes.
        QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbfnotes\r\n") << true;
        QTest::newRow("a NUL among the first bytes") << QByteArray("PK\x03\x04\x00\x00", 6) << false;
        // The NUL is at offset TEXT_SNIFF_BYTES, right after that many bytes of plain text.
        QTest::newRow("a NUL far into the content") << QByteArray(TEXT_SNIFF_BYTES, 'a') + QByteArray(1, '\0') << true;
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9\n") << false;
        QTest::newRow("a character cut off at the end") << QByteArray("snow \xe2\x98") << false;
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << false;
        QTest::newRow("at the size limit") << QByteArray(MAX_COMPARED_TEXT_BYTES, 'a') << true;
        QTest::newRow("past the size limit") << QByteArray(MAX_COMPARED_TEXT_BYTES + 1, 'a') << false;
    }
    void only_text_is_compared()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, text);
        const std::optional<QString> read = comparable_text(content);
        QCOMPARE(read.has_value(), text);
        if (text)
            QCOMPARE(read->toUtf8(), content);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestTextDiff)
#include "tst_textdiff.moc"
