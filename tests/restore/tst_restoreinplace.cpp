#include "backupfixture.h"
#include "bytenamedfiles.h"
#include "core/worker.h"
#include "filesizelimit.h"
#include "keyringtestmain.h"
#include "leakwatch.h"
#include "restore/restoreinplacethread.h"
#include "restore/restorepreviewthread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace corvantis;

namespace {

constexpr int ENGINE_TIMEOUT_MS = 180000;

// The names every case is tried with: what a shell, a glob, a line reader or a decoder could take
// for something else, and a name that is not UTF-8.
const QList<QByteArray> NAMES{
    "plain.txt",
    "-leading dash.txt",
    "line\nbreak.txt",
    " blanks and $dollar ",
    "[glob]*?.md",
    "report-3 (final) 100%.pdf",
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x82\xAC.txt",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
    "\xEF\xBB\xBF"
    "bom.txt",
    "bad\xFF.bin",
};

// What a case's folder holds, each state in a folder of its own.
const QByteArray GONE = "gone/";
const QByteArray CHANGED = "changed/";
const QByteArray NEWER = "newer/";
const QByteArray ADDED = "added/";
const QByteArray SAME = "same/";

QByteArray in_backup(const QByteArray& name)
{
    return "backed up: " + name;
}

QByteArray on_disk(const QByteArray& name)
{
    return "changed on disk since, and longer: " + name;
}

// Sets the file's modification time an hour back, before the backup.
void make_old(const QByteArray& path)
{
    const timeval hour_ago{QDateTime::currentSecsSinceEpoch() - 3600, 0};
    const timeval times[2] = {hour_ago, hour_ago};
    ::utimes(path.constData(), times);
}

// The engine's name of a file: bytes that are not UTF-8 read as U+FFFD each.
QString engine_name(const QByteArray& path)
{
    return QString::fromUtf8(path);
}

QMap<QByteArray, QByteArray> contents_below(const QByteArray& root)
{
    QMap<QByteArray, QByteArray> contents;
    for (const QByteArray& path : test::byte_named_files_below(root))
        contents.insert(path, test::byte_named_content(root + '/' + path));
    return contents;
}

// Whether the kernel refuses every change in `folder`, for the superuser too.
bool make_unwritable(const QString& folder, bool unwritable)
{
    if (::geteuid() == 0)
        return QProcess::execute(QStringLiteral("chattr"), {unwritable ? "+i" : "-i", folder}) == 0;
    return ::chmod(QFile::encodeName(folder).constData(), unwritable ? 0555 : 0755) == 0;
}

struct Preview {
    Preview(qint64 computer_id, const QString& snapshot_id, const QDateTime& backup_time, const QStringList& paths)
        : thread(computer_id, snapshot_id, backup_time, paths, nullptr)
        , previewed(&thread, &RestorePreviewThread::previewed)
        , failed(&thread, &RestorePreviewThread::failed)
    {
        thread.start();
    }
    RestorePreview result()
    {
        return thread.wait(ENGINE_TIMEOUT_MS) && !previewed.isEmpty()
            ? previewed.first().first().value<RestorePreview>()
            : RestorePreview();
    }
    RestorePreviewThread thread;
    QSignalSpy previewed;
    QSignalSpy failed;
};

struct InPlace {
    InPlace(qint64 computer_id, const QString& snapshot_id, const QStringList& paths, const RestorePreview& preview,
            const InPlaceChoice& choice)
        : thread(computer_id, snapshot_id, paths, nullptr, preview, choice)
        , finished(&thread, &RestoreInPlaceThread::finished_restore)
    {
        thread.start();
    }
    InPlaceOutcome outcome()
    {
        if (thread.wait(ENGINE_TIMEOUT_MS) && !finished.isEmpty())
            return finished.first().first().value<InPlaceOutcome>();
        InPlaceOutcome none;
        none.end = InPlaceOutcome::End::NotStarted;
        return none;
    }
    RestoreInPlaceThread thread;
    QSignalSpy finished;
};

QStringList paths_of(const RestorePreview& preview, ChangeGroup group)
{
    QStringList paths;
    for (const PlannedChange& change : preview.changes()) {
        if (change.group == group)
            paths << change.path;
    }
    paths.sort();
    return paths;
}

}  // namespace

// A folder put back where it was with the real engine, against the local service: the preview
// tells each file's fate, the restore does exactly that, byte for byte, keeps what it replaces or
// removes, and leaves everything else alone; a stop, a folder that cannot be written and a full
// disk change nothing that is not restored completely.
class TestRestoreInPlace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        root_ = QFile::encodeName(client_->data_folder());
        for (const char* folder : {"keep", "exact", "exact-nothing-kept", "outside", "stopped", "read-only", "full"}) {
            for (const QByteArray& name : NAMES) {
                for (const QByteArray& state : {GONE, CHANGED, NEWER, SAME})
                    test::write_byte_named(root_ + '/' + folder + '/' + state + name, in_backup(name));
            }
        }
        // Large enough that the engine is still writing when it is stopped, and beyond the full disk.
        for (int i = 0; i < 40; ++i)
            test::write_byte_named(root_ + "/stopped/large/" + QByteArray::number(i),
                                   QByteArray(4 << 20, char('a' + i % 26)));
        test::write_byte_named(root_ + "/full/large", QByteArray(8 << 20, 'x'));
        snapshot_id_ = client_->back_up();
        QVERIFY(!snapshot_id_.isEmpty());
        backup_time_ = QDateTime::currentDateTimeUtc().addSecs(1);
        QTest::qWait(1100);
        for (const char* folder : {"keep", "exact", "exact-nothing-kept", "outside", "stopped", "read-only", "full"})
            change_since_backup(root_ + '/' + folder + '/');
        for (int i = 0; i < 40; ++i)
            ::unlink(root_ + "/stopped/large/" + QByteArray::number(i));
        test::write_byte_named(root_ + "/full/large", "now small");
        make_old(root_ + "/full/large");
    }

    void init() { leaks_.begin_test(); }
    // Neither the engine's command lines nor the logs tell a password or a key.
    void cleanup() { test::verify_client_leaked_nothing(leaks_, *client_); }

    void cleanupTestCase()
    {
        make_unwritable(QString::fromUtf8(root_ + "/read-only/changed"), false);
        test::remove_byte_named_below(root_);
    }

    void the_restore_does_what_the_preview_said_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("keep_aside");
        QTest::addColumn<bool>("exact_copy");
        QTest::addColumn<bool>("tick_newer");
        QTest::newRow("kept aside, newer files kept") << QByteArray("keep") << true << false << false;
        QTest::newRow("exact copy kept aside, newer files ticked") << QByteArray("exact") << true << true << true;
        QTest::newRow("exact copy, nothing kept") << QByteArray("exact-nothing-kept") << false << true << false;
    }

    void the_restore_does_what_the_preview_said()
    {
        QFETCH(QByteArray, folder);
        QFETCH(bool, keep_aside);
        QFETCH(bool, exact_copy);
        QFETCH(bool, tick_newer);
        const QByteArray base = root_ + '/' + folder + '/';
        const QStringList chosen{QString::fromUtf8(root_ + '/' + folder)};
        const QMap<QByteArray, QByteArray> outside_before = contents_below(root_ + "/outside");

        Preview previewing(client_->computer_id(), snapshot_id_, backup_time_, chosen);
        const RestorePreview preview = previewing.result();
        QCOMPARE(previewing.failed.size(), 0);
        QStringList gone, changed, newer, added;
        for (const QByteArray& name : NAMES) {
            gone << engine_name(base + GONE + name);
            changed << engine_name(base + CHANGED + name);
            newer << engine_name(base + NEWER + name);
            added << engine_name(base + ADDED + name);
        }
        for (QStringList* list : {&gone, &changed, &newer, &added})
            list->sort();
        QCOMPARE(paths_of(preview, ChangeGroup::BroughtBack), gone);
        QCOMPARE(paths_of(preview, ChangeGroup::Replaced), changed);
        QCOMPARE(paths_of(preview, ChangeGroup::NewerOnDisk), newer);
        QCOMPARE(paths_of(preview, ChangeGroup::Removed), added);
        QCOMPARE(preview.unchanged(), NAMES.size());

        InPlaceChoice choice{keep_aside, exact_copy, {}};
        if (tick_newer)
            choice.replace_newer = QSet<QString>(newer.begin(), newer.end());
        InPlace restoring(client_->computer_id(), snapshot_id_, chosen, preview, choice);
        const InPlaceOutcome outcome = restoring.outcome();
        QCOMPARE(outcome.end, InPlaceOutcome::End::Done);
        QCOMPARE(outcome.brought_back, NAMES.size());
        QCOMPARE(outcome.replaced, NAMES.size() * (tick_newer ? 2 : 1));
        QCOMPARE(outcome.removed, exact_copy ? NAMES.size() : 0);
        QCOMPARE(outcome.left_alone, NAMES.size() * ((tick_newer ? 1 : 2) + (exact_copy ? 0 : 1)));
        QCOMPARE(outcome.kept_folder.isEmpty(), !keep_aside);

        // The kept folder is in the deepest folder that held every file moved into it.
        const QByteArray kept = QFile::encodeName(outcome.kept_folder);
        const QByteArray place = kept.left(kept.lastIndexOf('/'));
        if (keep_aside)
            QVERIFY(kept.startsWith(base));
        const auto aside
            = [&](const QByteArray& path) { return (kept + (base + path).mid(place.size())).mid(base.size()); };
        QMap<QByteArray, QByteArray> expected;
        for (const QByteArray& name : NAMES) {
            expected.insert(GONE + name, in_backup(name));
            expected.insert(CHANGED + name, in_backup(name));
            expected.insert(NEWER + name, tick_newer ? in_backup(name) : on_disk(name));
            expected.insert(SAME + name, in_backup(name));
            if (!exact_copy)
                expected.insert(ADDED + name, on_disk(name));
            if (!keep_aside)
                continue;
            expected.insert(aside(CHANGED + name), on_disk(name));
            if (tick_newer)
                expected.insert(aside(NEWER + name), on_disk(name));
            if (exact_copy)
                expected.insert(aside(ADDED + name), on_disk(name));
        }
        QCOMPARE(contents_below(base), expected);
        // An exact copy leaves no folder the backup does not hold.
        QCOMPARE(QFileInfo::exists(QString::fromUtf8(base + ADDED)), !exact_copy);
        QCOMPARE(contents_below(root_ + "/outside"), outside_before);
    }

    // Wherever the stop falls, every file is as it was or as in the backup, with its kept copy.
    void a_stopped_restore_leaves_each_file_whole()
    {
        const QByteArray base = root_ + "/stopped/";
        const QStringList chosen{QString::fromUtf8(root_ + "/stopped")};
        Preview previewing(client_->computer_id(), snapshot_id_, backup_time_, chosen);
        const RestorePreview preview = previewing.result();
        QVERIFY(preview.count(ChangeGroup::BroughtBack) > 40);
        RestoreInPlaceThread thread(client_->computer_id(), snapshot_id_, chosen, nullptr, preview, InPlaceChoice{});
        // Stopped as soon as the engine tells its first progress, while it writes.
        connect(
            &thread, &RestoreInPlaceThread::restore_progress_update, &thread, [&thread] { thread.request_stop(); },
            Qt::DirectConnection);
        QSignalSpy finished(&thread, &RestoreInPlaceThread::finished_restore);
        thread.start();
        QVERIFY(thread.wait(ENGINE_TIMEOUT_MS));
        QCOMPARE(finished.size(), 0);
        verify_each_file_whole(base);
    }

    void a_folder_that_cannot_be_written_changes_nothing()
    {
        const QByteArray base = root_ + "/read-only/";
        const QStringList chosen{QString::fromUtf8(root_ + "/read-only")};
        const QMap<QByteArray, QByteArray> before = contents_below(base);
        Preview previewing(client_->computer_id(), snapshot_id_, backup_time_, chosen);
        const RestorePreview preview = previewing.result();
        QVERIFY(make_unwritable(QString::fromUtf8(base + "changed"), true));
        InPlace restoring(client_->computer_id(), snapshot_id_, chosen, preview, InPlaceChoice{true, true, {}});
        const InPlaceOutcome outcome = restoring.outcome();
        QVERIFY(make_unwritable(QString::fromUtf8(base + "changed"), false));
        QCOMPARE(outcome.end, InPlaceOutcome::End::ReadOnly);
        QCOMPARE(outcome.detail, QString::fromUtf8(base + "changed"));
        QCOMPARE(contents_below(base), before);
    }

    void a_full_disk_fails_clearly_and_loses_nothing()
    {
        const QByteArray base = root_ + "/full/";
        const QStringList chosen{QString::fromUtf8(root_ + "/full")};
        Preview previewing(client_->computer_id(), snapshot_id_, backup_time_, chosen);
        const RestorePreview preview = previewing.result();
        QVERIFY(paths_of(preview, ChangeGroup::Replaced).contains(QString::fromUtf8(base + "large")));
        InPlaceOutcome outcome;
        {
            const test::FileSizeLimit full(1 << 20);
            InPlace restoring(client_->computer_id(), snapshot_id_, chosen, preview, InPlaceChoice{true, true, {}});
            outcome = restoring.outcome();
        }
        QCOMPARE(outcome.end, InPlaceOutcome::End::WriteFailed);
        QVERIFY(!outcome.detail.isEmpty());
        verify_each_file_whole(base);
    }

private:
    // Deletes, changes (older than the backup, or newer) and adds one file of each name.
    void change_since_backup(const QByteArray& base)
    {
        for (const QByteArray& name : NAMES) {
            ::unlink(base + GONE + name);
            test::write_byte_named(base + CHANGED + name, on_disk(name));
            make_old(base + CHANGED + name);
            test::write_byte_named(base + NEWER + name, on_disk(name));
            test::write_byte_named(base + ADDED + name, on_disk(name));
        }
    }

    // Each file of `base` as it was before the restore, or as in the backup with its kept copy
    // holding what was there; the large files whole where they are.
    void verify_each_file_whole(const QByteArray& base)
    {
        QMap<QByteArray, QByteArray> found = contents_below(base);
        // The kept folder, and the folder it is in, relative to `base`.
        QByteArray kept, place;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const qsizetype at = it.key().indexOf("Kept by Corvantis ");
            if (at >= 0) {
                place = it.key().left(at);
                kept = it.key().left(it.key().indexOf('/', at) + 1);
            }
        }
        for (const QByteArray& name : NAMES) {
            const QByteArray gone = found.take(GONE + name);
            QVERIFY2(gone.isEmpty() || gone == in_backup(name), gone.constData());
            const QByteArray changed = found.take(CHANGED + name);
            const QByteArray changed_kept
                = kept.isEmpty() ? QByteArray() : found.take(kept + (CHANGED + name).mid(place.size()));
            QVERIFY2((changed == on_disk(name) && changed_kept.isEmpty())
                         || (changed == in_backup(name) && changed_kept == on_disk(name)),
                     changed.constData());
            QCOMPARE(found.take(NEWER + name), on_disk(name));
            QCOMPARE(found.take(ADDED + name), on_disk(name));
            QCOMPARE(found.take(SAME + name), in_backup(name));
        }
        // The full disk's one file too large to be written, as it was.
        if (found.contains("large"))
            QCOMPARE(found.take("large"), QByteArray("now small"));
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            QVERIFY2(it.key().startsWith("large/"), it.key().constData());
            QCOMPARE(QFileInfo(QString::fromUtf8(base + it.key())).size(), qint64(4 << 20));
        }
    }

    std::unique_ptr<test::InitializedClient> client_;
    test::LeakWatch leaks_;
    QByteArray root_;
    QString snapshot_id_;
    QDateTime backup_time_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestRestoreInPlace)

#include "tst_restoreinplace.moc"
