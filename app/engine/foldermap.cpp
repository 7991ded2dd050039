#include "engine/foldermap.h"

#include "core/largeblocks.h"
#include "engine/caselessfinder.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace corvantis {
namespace {

// Node 0 is "/"; every other node has a smaller-numbered parent, since a node is only made once
// its parent exists.
constexpr quint32 ROOT = 0;
constexpr quint32 NO_PARENT = std::numeric_limits<quint32>::max();

struct Node {
    quint32 parent;
    // The node's own name in the pool.
    quint32 name_offset;
    quint32 name_length;
};

// Children lists are sorted by this order so that a path can be found by binary search; the order
// only has to be total, not pleasing, since the widget sorts what it shows.
bool name_less(std::u16string_view a, std::u16string_view b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Names are decoded one at a time, and a decoder left to itself takes a U+FEFF at the start of
// each for a byte order mark and drops it: "\uFEFFreport.txt" would become "report.txt", and a
// name of U+FEFF alone no name at all, which as a pattern selects its whole folder.
QStringDecoder exact_name_decoder()
{
    return QStringDecoder(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

// A listed path as the engine can write it: absolute, and no component empty.
bool is_node_path(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.size() == 1)
        return true;
    return path.back() != '/' && path.find("//") == std::string_view::npos;
}

}  // namespace

struct FolderMap::Data {
    template <typename T>
    using Array = std::vector<T, LargeBlockAllocator<T>>;

    Array<Node> nodes{Node{NO_PARENT, 0, 0}};
    // The nodes' names one after the other, in the order of the nodes.
    Array<char16_t> names;
    // The children of node n are children[first_child[n]] up to children[first_child[n + 1]].
    Array<quint32> first_child;
    Array<quint32> children;

    std::u16string_view name(quint32 node) const
    {
        return {names.data() + nodes[node].name_offset, nodes[node].name_length};
    }

    qsizetype name_end(quint32 node) const { return qsizetype(nodes[node].name_offset) + nodes[node].name_length; }

    std::optional<quint32> find_child(quint32 parent, std::u16string_view name_text) const
    {
        const auto begin = children.begin() + first_child[parent];
        const auto end = children.begin() + first_child[parent + 1];
        const auto found = std::lower_bound(begin, end, name_text, [this](quint32 child, std::u16string_view text) {
            return name_less(name(child), text);
        });
        if (found == end || name(*found) != name_text)
            return std::nullopt;
        return *found;
    }

    std::optional<quint32> find(QStringView path) const
    {
        if (!path.startsWith(u'/') || first_child.empty())
            return std::nullopt;
        quint32 node = ROOT;
        if (path.size() == 1)
            return node;
        qsizetype start = 1;
        while (start <= path.size()) {
            qsizetype end = path.indexOf(u'/', start);
            if (end < 0)
                end = path.size();
            const QStringView component = path.mid(start, end - start);
            if (component.isEmpty())
                return std::nullopt;
            const std::optional<quint32> child
                = find_child(node, std::u16string_view(component.utf16(), std::size_t(component.size())));
            if (!child)
                return std::nullopt;
            node = *child;
            start = end + 1;
        }
        return node;
    }

    qsizetype child_count(quint32 node) const { return first_child[node + 1] - first_child[node]; }

    auto lookup_less() const
    {
        return [this](quint32 a, quint32 b) { return name_less(name(a), name(b)); };
    }

    // Groups the children by parent in two passes over the nodes: the counts, summed up, give
    // where each range ends; filling from the back moves each end to its range's start. Each range
    // is then sorted for lookups by name.
    void index_children()
    {
        const std::size_t count = nodes.size();
        first_child.assign(count + 1, 0);
        for (std::size_t node = 1; node < count; ++node)
            ++first_child[nodes[node].parent];
        for (std::size_t node = 1; node < count; ++node)
            first_child[node] += first_child[node - 1];
        first_child[count] = quint32(count - 1);
        children.resize(count - 1);
        for (auto node = quint32(count - 1); node > 0; --node)
            children[--first_child[nodes[node].parent]] = node;
        for (std::size_t node = 0; node < count; ++node)
            std::sort(children.begin() + first_child[node], children.begin() + first_child[node + 1], lookup_less());
    }

    bool children_in_lookup_order() const
    {
        for (std::size_t node = 0; node + 1 < first_child.size(); ++node)
            if (!std::is_sorted(children.begin() + first_child[node], children.begin() + first_child[node + 1],
                                lookup_less()))
                return false;
        return true;
    }

    QString path_of(quint32 node) const
    {
        qsizetype length = 0;
        for (quint32 at = node; at != ROOT; at = nodes[at].parent)
            length += 1 + nodes[at].name_length;
        QString path(length, Qt::Uninitialized);
        QChar* end = path.data() + length;
        for (quint32 at = node; at != ROOT; at = nodes[at].parent) {
            end -= nodes[at].name_length;
            std::copy_n(names.data() + nodes[at].name_offset, nodes[at].name_length, reinterpret_cast<char16_t*>(end));
            *--end = u'/';
        }
        return path;
    }
};

// While building, (parent, name) → node goes through an open-addressing table of node numbers;
// it and the last path's chain of nodes are dropped once the map is finished.
struct FolderMapBuilder::State {
    std::unique_ptr<FolderMap::Data> data = std::make_unique<FolderMap::Data>();
    simdjson::dom::parser parser;
    QStringDecoder decoder = exact_name_decoder();

    std::vector<quint32> table = std::vector<quint32>(1024, 0);
    std::vector<quint32> hashes{0};
    // The engine lists a folder's entries together, so most paths share all but their last
    // component with the path before: those components are not looked up again.
    std::string previous_path;
    struct Link {
        std::size_t end;
        quint32 node;
    };
    std::vector<Link> previous_chain;

    static quint32 hash_of(quint32 parent, std::u16string_view name)
    {
        return quint32(qHashMulti(0, parent, QStringView(name.data(), qsizetype(name.size()))));
    }

    void grow_table()
    {
        table.assign(table.size() * 2, 0);
        const std::size_t mask = table.size() - 1;
        for (quint32 node = 1; node < data->nodes.size(); ++node) {
            std::size_t at = hashes[node] & mask;
            while (table[at] != 0)
                at = (at + 1) & mask;
            table[at] = node;
        }
    }

    // The child of `parent` whose name was just decoded at the end of the pool, made when new;
    // a name that is found again is taken off the pool.
    quint32 child(quint32 parent, quint32 name_offset)
    {
        auto& names = data->names;
        const std::u16string_view name(names.data() + name_offset, names.size() - name_offset);
        const quint32 hash = hash_of(parent, name);
        const std::size_t mask = table.size() - 1;
        std::size_t at = hash & mask;
        for (; table[at] != 0; at = (at + 1) & mask) {
            const quint32 node = table[at];
            if (hashes[node] == hash && data->nodes[node].parent == parent && data->name(node) == name) {
                names.resize(name_offset);
                return node;
            }
        }
        const auto node = quint32(data->nodes.size());
        data->nodes.push_back(Node{parent, name_offset, quint32(name.size())});
        hashes.push_back(hash);
        table[at] = node;
        if (4 * data->nodes.size() > 3 * table.size())
            grow_table();
        return node;
    }

    quint32 decode_name(std::string_view bytes)
    {
        auto& names = data->names;
        const auto offset = quint32(names.size());
        names.resize(offset + bytes.size());
        QChar* start = reinterpret_cast<QChar*>(names.data() + offset);
        const QChar* end = decoder.appendToBuffer(start, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        names.resize(offset + std::size_t(end - start));
        return offset;
    }

    void add_path(std::string_view path)
    {
        const std::size_t shared = std::size_t(
            std::mismatch(path.begin(), path.end(), previous_path.begin(), previous_path.end()).first - path.begin());
        std::size_t kept = 0;
        while (kept < previous_chain.size() && previous_chain[kept].end <= shared
               && (previous_chain[kept].end == path.size() || path[previous_chain[kept].end] == '/'))
            ++kept;
        previous_chain.resize(kept);
        quint32 node = kept == 0 ? ROOT : previous_chain.back().node;
        std::size_t at = kept == 0 ? 0 : previous_chain.back().end;
        while (at < path.size()) {
            std::size_t end = path.find('/', at + 1);
            if (end == std::string_view::npos)
                end = path.size();
            node = child(node, decode_name(path.substr(at + 1, end - at - 1)));
            previous_chain.push_back(Link{end, node});
            at = end;
        }
        previous_path.assign(path);
    }
};

FolderMap::FolderMap()
    : data_(std::make_unique<Data>())
{
    data_->first_child = {0, 0};
}
FolderMap::~FolderMap() = default;
FolderMap::FolderMap(FolderMap&&) noexcept = default;
FolderMap& FolderMap::operator=(FolderMap&&) noexcept = default;

QStringList FolderMap::children(QStringView path) const
{
    const std::optional<quint32> node = data_->find(path);
    if (!node)
        return {};
    const QStringView prefix = *node == ROOT ? QStringView() : path;
    QStringList paths;
    paths.reserve(data_->child_count(*node));
    for (quint32 at = data_->first_child[*node]; at < data_->first_child[*node + 1]; ++at) {
        const std::u16string_view name = data_->name(data_->children[at]);
        QString child;
        child.reserve(prefix.size() + 1 + qsizetype(name.size()));
        child.append(prefix).append(u'/').append(QStringView(name.data(), qsizetype(name.size())));
        paths.append(std::move(child));
    }
    return paths;
}

bool FolderMap::is_folder(QStringView path) const
{
    const std::optional<quint32> node = data_->find(path);
    return node && (*node == ROOT || data_->child_count(*node) > 0);
}

qsizetype FolderMap::node_count() const
{
    return qsizetype(data_->nodes.size()) - 1;
}

qsizetype FolderMap::memory_bytes() const
{
    return qsizetype(sizeof(Data) + data_->nodes.capacity() * sizeof(Node) + data_->names.capacity() * sizeof(char16_t)
                     + data_->first_child.capacity() * sizeof(quint32) + data_->children.capacity() * sizeof(quint32));
}

FolderMap::Matches FolderMap::search(QStringView text, qsizetype limit) const
{
    Matches matches;
    if (text.isEmpty())
        return matches;
    // One search through the whole pool rather than one a name: most names hold no match, and a
    // search's setting up cost more than its comparing. A match that runs from one name into the
    // next is none.
    const CaselessFinder finder(text);
    const QStringView pool(data_->names.data(), qsizetype(data_->names.size()));
    const auto count = quint32(data_->nodes.size());
    quint32 node = 1;
    for (qsizetype at = finder.find(pool, 0); at >= 0;) {
        while (node < count && data_->name_end(node) <= at)
            ++node;
        const qsizetype end = data_->name_end(node);
        if (at + text.size() > end) {
            at = finder.find(pool, at + 1);
            continue;
        }
        if (matches.paths.size() < limit)
            matches.paths.append(data_->path_of(node));
        ++matches.total;
        at = finder.find(pool, end);
    }
    return matches;
}

FolderMapBuilder::FolderMapBuilder()
    : state_(std::make_unique<State>())
{
}
FolderMapBuilder::~FolderMapBuilder() = default;

bool FolderMapBuilder::add_line(std::string_view line)
{
    simdjson::dom::object node;
    std::string_view path;
    if (state_->parser.parse(line.data(), line.size()).get_object().get(node) != simdjson::SUCCESS
        || node.at_key("path").get_string().get(path) != simdjson::SUCCESS || !is_node_path(path))
        return false;
    if (path.size() > 1)
        state_->add_path(path);
    return true;
}

FolderMap FolderMapBuilder::finish()
{
    FolderMap map;
    std::unique_ptr<FolderMap::Data>& data = map.data_;
    data = std::move(state_->data);
    state_ = std::make_unique<State>();
    data->nodes.shrink_to_fit();
    data->names.shrink_to_fit();
    data->index_children();
    return map;
}

namespace {

constexpr char FORM[8] = {'C', 'V', 'F', 'M', 'A', 'P', '\r', '\n'};
// 3: maps of earlier versions may have lost the U+FEFF that began a name.
constexpr quint32 FORM_VERSION = 3;
// The form, its version, the node count, the payload's length and its CRC-32. The checksum finds
// damage; a file someone else could have written is refused before it is read (foldermapstore.h).
constexpr qsizetype HEADER_BYTES = 8 + 4 + 4 + 8 + 4;

void append_number(QByteArray& bytes, quint64 number)
{
    while (number >= 0x80) {
        bytes.append(char((number & 0x7f) | 0x80));
        number >>= 7;
    }
    bytes.append(char(number));
}

std::optional<quint64> read_number(QByteArrayView bytes, qsizetype& at)
{
    quint64 number = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = quint8(bytes[at++]);
        number |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return number;
    }
    return std::nullopt;
}

quint32 checksum_of(QByteArrayView bytes)
{
    uLong crc = crc32(0, nullptr, 0);
    // zlib counts in unsigned int; a map of over 4 GB goes in pieces.
    for (qsizetype at = 0; at < bytes.size();) {
        const auto piece = uInt(std::min<qsizetype>(bytes.size() - at, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), piece);
        at += piece;
    }
    return quint32(crc);
}

}  // namespace

QByteArray FolderMap::to_bytes() const
{
    // Breadth first, each folder's children in their lookup order: a folder's children are then
    // the nodes right after those of the folders before it, so one child count a node gives the
    // whole shape, and reading back needs neither a lookup nor a sort. The names follow in one
    // block, decoded in one go. Written straight into the one buffer returned, since the map is
    // kept right after a listing, when memory is at its highest.
    const std::size_t count = data_->nodes.size();
    std::vector<quint32> order{ROOT};
    order.reserve(count);
    QByteArray bytes(FORM, sizeof(FORM));
    bytes.reserve(HEADER_BYTES + qsizetype(count * 2 + 8));
    bytes.resize(HEADER_BYTES);
    for (std::size_t index = 0; index < order.size(); ++index) {
        const quint32 node = order[index];
        if (node != ROOT)
            append_number(bytes, data_->nodes[node].name_length);
        append_number(bytes, quint64(data_->child_count(node)));
        order.insert(order.end(), data_->children.begin() + data_->first_child[node],
                     data_->children.begin() + data_->first_child[node + 1]);
    }
    // Room for the longest UTF-8 the names can take; only what is written is ever touched.
    const qsizetype shape_end = bytes.size();
    bytes.resize(shape_end + 3 * qsizetype(data_->names.size()));
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* end = bytes.data() + shape_end;
    for (std::size_t index = 1; index < order.size(); ++index) {
        const std::u16string_view name = data_->name(order[index]);
        end = encoder.appendToBuffer(end, QStringView(name.data(), qsizetype(name.size())));
    }
    bytes.resize(end - bytes.constData());

    char* header = bytes.data() + sizeof(FORM);
    qToLittleEndian<quint32>(FORM_VERSION, header);
    qToLittleEndian<quint32>(quint32(count), header + 4);
    qToLittleEndian<quint64>(quint64(bytes.size() - HEADER_BYTES), header + 8);
    qToLittleEndian<quint32>(checksum_of(QByteArrayView(bytes).sliced(HEADER_BYTES)), header + 16);
    return bytes;
}

std::optional<FolderMap> FolderMap::from_bytes(QByteArrayView bytes)
{
    if (bytes.size() < HEADER_BYTES || std::memcmp(bytes.data(), FORM, sizeof(FORM)) != 0
        || qFromLittleEndian<quint32>(bytes.data() + 8) != FORM_VERSION)
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(bytes.data() + 12);
    const quint64 length = qFromLittleEndian<quint64>(bytes.data() + 16);
    const QByteArrayView payload = bytes.sliced(HEADER_BYTES);
    // Every node takes one byte of the shape at least, which bounds what a damaged count could
    // reserve; names are counted in 32 bits, as the map holds them.
    if (count == 0 || length != quint64(payload.size()) || quint64(count) > quint64(payload.size())
        || quint64(payload.size()) >= NO_PARENT
        || checksum_of(payload) != qFromLittleEndian<quint32>(bytes.data() + 24))
        return std::nullopt;

    auto data = std::make_unique<Data>();
    data->nodes.assign(count, Node{NO_PARENT, 0, 0});
    data->first_child.resize(std::size_t(count) + 1);
    qsizetype at = 0;
    // The first node no folder has claimed as its child yet.
    quint64 unclaimed = 1;
    quint64 name_units = 0;
    for (quint32 node = 0; node < count; ++node) {
        if (node != ROOT) {
            // A node whose parent did not come first would make a loop or a second root, and the
            // names together take no more units than the payload has bytes.
            const std::optional<quint64> name_length = read_number(payload, at);
            if (node >= unclaimed || !name_length || *name_length == 0
                || *name_length > quint64(payload.size()) - name_units)
                return std::nullopt;
            data->nodes[node].name_offset = quint32(name_units);
            data->nodes[node].name_length = quint32(*name_length);
            name_units += *name_length;
        }
        const std::optional<quint64> children = read_number(payload, at);
        if (!children || *children > count - unclaimed)
            return std::nullopt;
        data->first_child[node] = quint32(unclaimed - 1);
        for (quint64 child = unclaimed; child < unclaimed + *children; ++child)
            data->nodes[child].parent = node;
        unclaimed += *children;
    }
    if (unclaimed != count)
        return std::nullopt;
    data->first_child[count] = count - 1;

    // UTF-16 takes no more units than UTF-8 takes bytes.
    const QByteArrayView utf8 = payload.sliced(at);
    if (name_units > quint64(utf8.size()))
        return std::nullopt;
    data->names.resize(std::size_t(utf8.size()));
    QStringDecoder decoder = exact_name_decoder();
    QChar* start = reinterpret_cast<QChar*>(data->names.data());
    const QChar* end = decoder.appendToBuffer(start, utf8);
    if (decoder.hasError() || quint64(end - start) != name_units)
        return std::nullopt;
    data->names.resize(std::size_t(name_units));

    data->children.resize(count - 1);
    std::iota(data->children.begin(), data->children.end(), 1);
    if (!data->children_in_lookup_order())
        return std::nullopt;
    FolderMap map;
    map.data_ = std::move(data);
    return map;
}

QString first_folder_with_choices(const FolderMap& map)
{
    QString folder = QStringLiteral("/");
    for (QStringList children = map.children(folder); children.size() == 1 && map.is_folder(children.first());
         children = map.children(folder))
        folder = children.first();
    return folder;
}

std::optional<FolderMap> prepare_lazy_tree(const QStringList& lines)
{
    FolderMapBuilder builder;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        if (!builder.add_line(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            return std::nullopt;
    }
    return builder.finish();
}

}  // namespace corvantis
