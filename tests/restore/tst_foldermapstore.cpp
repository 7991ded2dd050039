/*
 * Checks the folder maps kept on disk for a computer and a snapshot: that they read back equal,
 * that a file which is damaged or open to others is refused and removed, and that old ones make
 * room. Maps come from map_of(), are written by keep_folder_map() and read by
 * read_kept_folder_map(). Files that are wrong in spite of a correct checksum are built in memory
 * by sealed() and go straight to FolderMap::from_bytes(). Each test that uses the disk sets up its
 * own temporary home first, so it starts with no kept maps.
 */
#include "engine/enginecache.h"
#include "engine/foldermap.h"
#include "engine/foldermapstore.h"
#include "mapfolders.h"
#include "temphome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <functional>
#include <initializer_list>

using namespace corvantis;

namespace {

const QString SNAPSHOT = QStringLiteral("4f1e0a9b");

// Builds a map the way a listing does, from one JSON line for each path. If the lines give no map,
// the result is an empty one.
FolderMap map_of(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths) {
        QString escaped = path;
        // Backslashes are doubled first. Done later, this would also double the ones put in front
        // of quotes and line breaks and so break the JSON.
        escaped.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"));
        // The path goes in with a single arg(), so the percent sign in "100% sure.txt" is not
        // taken for a place to fill.
        lines << QStringLiteral("{\"path\":\"%1\"}").arg(escaped);
    }
    std::optional<FolderMap> map = prepare_lazy_tree(lines);
    return map ? std::move(*map) : FolderMap();
}

// Mixes letter case, text beyond ASCII, a percent sign, a line break, a backslash, quotes and an
// entry directly under the root.
const QStringList PATHS{"/home/ann/Ärger/ärger.txt",
                        "/home/ann/report.TXT",
                        "/home/ann/100% sure.txt",
                        "/home/ann/new\nline",
                        "/home/ann/a\\b \"quoted\"",
                        "/home/bob/日本語のメモ.txt",
                        "/etc/hosts",
                        "/empty"};

using Damage = std::function<void(QByteArray&)>;

// Writes the value in little-endian order on every machine. The type is named at each call, which
// settles the width: four bytes for quint32, eight for quint64.
template <typename T>
void append_fixed(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// A kept map's payload: the shape's numbers, each under 128 and so one byte, then the names.
QByteArray payload(std::initializer_list<char> shape, QByteArrayView names)
{
    return QByteArray(shape.begin(), qsizetype(shape.size())).append(names);
}

// A kept map of `nodes` nodes around `payload` (each node's name length and child count, breadth
// first, then the names), sealed with a correct checksum: what the checks after the checksum must
// refuse on their own.
QByteArray sealed(quint32 nodes, const QByteArray& payload)
{
    // The header takes 28 bytes: 8 of signature, the form's version at offset 8, the node count at
    // 12, the payload's length at 16 and its checksum at 24. The damage rows further down rely on
    // these offsets.
    QByteArray bytes("CVFMAP\r\n");
    append_fixed<quint32>(bytes, 3);
    append_fixed<quint32>(bytes, nodes);
    append_fixed<quint64>(bytes, quint64(payload.size()));
    // The checksum covers the payload alone, so a wrong node count in the header does not disturb
    // it.
    append_fixed<quint32>(bytes,
                          quint32(crc32(0, reinterpret_cast<const Bytef*>(payload.constData()), uInt(payload.size()))));
    return bytes + payload;
}

// Moves the modification time back by whole days and keeps the content. A failed check leaves only
// this helper; the calling test is marked as failed but goes on.
void set_age(const QString& path, int days)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-days), QFileDevice::FileModificationTime));
}

}  // namespace

// Lets a function be a column of test data, so each row can carry its own way of damaging the
// bytes.
Q_DECLARE_METATYPE(Damage)

class TestFolderMapStore : public QObject {
    Q_OBJECT
private slots:
    void a_kept_map_reads_back_equal_in_a_private_file()
    {
        test::TempHome home;
        const FolderMap map = map_of(PATHS);
        // Before anything is kept there is no map at all, which is different from a map that is
        // empty.
        QCOMPARE(read_kept_folder_map(9, SNAPSHOT).has_value(), false);
        keep_folder_map(9, SNAPSHOT, map);
        const std::optional<FolderMap> read = read_kept_folder_map(9, SNAPSHOT);
        QVERIFY(read);
        QCOMPARE(test::walk(*read).folders, test::walk(map).folders);
        QCOMPARE(read->node_count(), map.node_count());
        QCOMPARE(read->search(u"ärger", 10).paths, map.search(u"ärger", 10).paths);
        const QFileInfo file(kept_folder_map_path(9, SNAPSHOT));
        // The mask drops the separate owner bits and keeps those for user, group and others, so
        // equality also proves that group and others have no access.
        QCOMPARE(file.permissions() & 0x0fff, QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QFileInfo(FOLDER_MAPS_PATH()).permissions() & 0x0fff,
                 QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // Another computer's backup of the same id is another file.
        QVERIFY(!read_kept_folder_map(10, SNAPSHOT));
        // Only the engine's own ids name a file.
        QCOMPARE(kept_folder_map_path(9, "../../x"), QString());
    }

    // Names that begin with U+FEFF (first of all the kept names, in the middle, or U+FEFF alone),
    // and names the engine wrote with U+FFFD for bytes that are not UTF-8, come back as they were.
    void names_that_begin_with_a_byte_order_mark_read_back_exactly()
    {
        test::TempHome home;
        const QString bom(QChar(0xFEFF));
        // The shortest name of the top folder is kept first: U+FEFF alone.
        const QString top = "/" + bom;
        const FolderMap map = map_of({top + "/" + bom, top + "/" + bom + "report.txt", top + "/report.txt",
                                      top + "/bad\uFFFD.txt", "/etc/hosts"});
        const test::MapWalk written = test::walk(map);
        // The map is checked before it is kept, so a fault in building it is not taken for one in
        // reading it back.
        QVERIFY2(written.failure.isEmpty(), qPrintable(written.failure));
        QCOMPARE(written.folders.value(top).size(), 4);
        keep_folder_map(9, SNAPSHOT, map);
        const std::optional<FolderMap> read = read_kept_folder_map(9, SNAPSHOT);
        QVERIFY(read);
        const test::MapWalk walked = test::walk(*read);
        QVERIFY2(walked.failure.isEmpty(), qPrintable(walked.failure));
        QCOMPARE(walked.folders, written.folders);
        // Three names hold the mark: the top folder, the file named by it alone and the one that
        // has it before "report.txt". The other two files lie under that folder but do not count,
        // so names are matched, not whole paths.
        QCOMPARE(read->search(bom, 10).total, 3);
    }

    void an_empty_map_reads_back_empty()
    {
        test::TempHome home;
        keep_folder_map(9, SNAPSHOT, map_of({}));
        const std::optional<FolderMap> read = read_kept_folder_map(9, SNAPSHOT);
        QVERIFY(read);
        // A map of no paths still reads back as a map, with no nodes and nothing under the root.
        QCOMPARE(read->node_count(), 0);
        QCOMPARE(read->children(u"/"), QStringList());
    }

    void a_damaged_or_foreign_file_is_never_trusted_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("open_to_others");
        QTest::newRow("cut short") << Damage([](QByteArray& bytes) { bytes.chop(5); }) << false;
        // 20 bytes end inside the 28-byte header, before the checksum is reached.
        QTest::newRow("cut inside the header") << Damage([](QByteArray& bytes) { bytes.truncate(20); }) << false;
        QTest::newRow("empty") << Damage([](QByteArray& bytes) { bytes.clear(); }) << false;
        QTest::newRow("a byte of a name flipped")
            << Damage([](QByteArray& bytes) { bytes[bytes.size() - 3] ^= 0x20; }) << false;
        // The payload and its checksum still agree here, so the file has to be refused because the
        // count does not fit the nodes described.
        QTest::newRow("the node count changed") << Damage([](QByteArray& bytes) { bytes[12] ^= 0x01; }) << false;
        QTest::newRow("the form's previous version") << Damage([](QByteArray& bytes) { bytes[8] = 1; }) << false;
        // 200 bytes are more than a header needs, so the length alone does not give this one away.
        QTest::newRow("another file altogether")
            << Damage([](QByteArray& bytes) { bytes = QByteArray(200, 'x'); }) << false;
        // The bytes stay correct; only the permissions change, and that alone has to be enough to
        // refuse the file.
        QTest::newRow("readable by others") << Damage([](QByteArray&) {}) << true;
    }
    void a_damaged_or_foreign_file_is_never_trusted()
    {
        QFETCH(Damage, damage);
        QFETCH(bool, open_to_others);
        test::TempHome home;
        keep_folder_map(9, SNAPSHOT, map_of(PATHS));
        const QString path = kept_folder_map_path(9, SNAPSHOT);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        damage(bytes);
        // Truncating makes a shortened copy really shorter. Writing over the existing file keeps
        // its permissions, so only the last row alters them.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        if (open_to_others)
            QVERIFY(file.setPermissions(file.permissions() | QFile::ReadGroup | QFile::ReadOther));

        QVERIFY(!read_kept_folder_map(9, SNAPSHOT));
        // It is dropped, so the next listing keeps a good one in its place.
        QVERIFY(!QFileInfo::exists(path));
        keep_folder_map(9, SNAPSHOT, map_of(PATHS));
        QVERIFY(read_kept_folder_map(9, SNAPSHOT));
    }

    void a_sealed_file_that_describes_no_map_is_refused_data()
    {
        QTest::addColumn<quint32>("nodes");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("read");
        // "/" holds "a" and "bb"; both are files.
        QTest::newRow("a good map") << 3u << payload({2, 1, 0, 2, 0}, "abb") << true;
        // The first number is the root's child count; a name length and a child count follow for
        // each other node. With one child the root holds "a", and "bb" is left without a folder.
        QTest::newRow("a node no folder holds") << 3u << payload({1, 1, 0, 2, 0}, "abb") << false;
        // The root claims five children, but only two nodes follow it.
        QTest::newRow("more children than nodes") << 3u << payload({5, 1, 0, 2, 0}, "abb") << false;
        // The lengths 1 and 5 ask for six bytes of names where there are three.
        QTest::newRow("names shorter than said") << 3u << payload({2, 1, 0, 5, 0}, "abb") << false;
        // The lengths 0 and 3 add up to the three bytes present, so the empty name is the only
        // thing wrong.
        QTest::newRow("an empty name") << 3u << payload({2, 0, 0, 3, 0}, "abb") << false;
        // The lengths fit and give "bb", then "a", which is the reverse of the good map's order.
        QTest::newRow("children out of order") << 3u << payload({2, 2, 0, 1, 0}, "bba") << false;
        QTest::newRow("a name not UTF-8") << 3u << payload({2, 1, 0, 2, 0}, "a\xff\xfe") << false;
        // Count and payload agree that there is nothing, yet a map needs at least its root.
        QTest::newRow("no root") << 0u << QByteArray() << false;
    }
    void a_sealed_file_that_describes_no_map_is_refused()
    {
        QFETCH(quint32, nodes);
        QFETCH(QByteArray, payload);
        QFETCH(bool, read);
        const std::optional<FolderMap> map = FolderMap::from_bytes(sealed(nodes, payload));
        QCOMPARE(map.has_value(), read);
        if (read)
            QCOMPARE(map->children(u"/"), QStringList({"/a", "/bb"}));
    }

    void the_maps_used_longest_ago_go_first_past_the_bound()
    {
        test::TempHome home;
        const FolderMap map = map_of(PATHS);
        const QStringList ids{"0000aaaa", "0000bbbb", "0000cccc"};
        keep_folder_map(9, ids.at(0), map);
        // All three kept maps have the same content and so the same size, which lets the bound
        // below be given as room for exactly two.
        const qint64 size = QFileInfo(kept_folder_map_path(9, ids.at(0))).size();
        keep_folder_map(9, ids.at(1), map);
        set_age(kept_folder_map_path(9, ids.at(0)), 3);
        set_age(kept_folder_map_path(9, ids.at(1)), 2);
        // Reading one makes it the latest used.
        QVERIFY(read_kept_folder_map(9, ids.at(0)));
        // The third map goes past the bound. The second, last used two days ago, is now the
        // oldest, because the read above renewed the first, which had been set to three days.
        keep_folder_map(9, ids.at(2), map, 2 * size);
        QVERIFY(QFileInfo::exists(kept_folder_map_path(9, ids.at(0))));
        QVERIFY(!QFileInfo::exists(kept_folder_map_path(9, ids.at(1))));
        QVERIFY(QFileInfo::exists(kept_folder_map_path(9, ids.at(2))));
    }

    void the_cache_clean_up_removes_unused_maps_and_logout_all()
    {
        test::TempHome home;
        const FolderMap map = map_of(PATHS);
        keep_folder_map(9, "0000aaaa", map);
        keep_folder_map(9, "0000bbbb", map);
        // One day past the limit of 30 used below, while the other map has just been written and
        // must stay.
        set_age(kept_folder_map_path(9, "0000aaaa"), 31);
        remove_folder_maps(30);
        QVERIFY(!QFileInfo::exists(kept_folder_map_path(9, "0000aaaa")));
        QVERIFY(QFileInfo::exists(kept_folder_map_path(9, "0000bbbb")));
        // The engine's own cache does not count them.
        QVERIFY(!restic_cache_ready());
        // With no age given everything goes, the folder itself included.
        remove_folder_maps(std::nullopt);
        QVERIFY(!QFileInfo::exists(FOLDER_MAPS_PATH()));
    }
};

QTEST_GUILESS_MAIN(TestFolderMapStore)
#include "tst_foldermapstore.moc"
