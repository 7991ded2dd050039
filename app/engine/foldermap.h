#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <string_view>

namespace corvantis {

// The file list of one backup as folders and their direct children, built once from the
// engine's node lines (prepare_lazy_tree, or a FolderMapBuilder fed while the engine writes) and
// only read afterwards, so one map may be read from any thread.
//
// Every listed path and every ancestor of one (but "/") is a node and the child of its parent.
// A path is a folder exactly when it has children; "/" always counts as one. An empty folder of
// the backup is therefore a file here.
class FolderMap {
public:
    FolderMap();
    ~FolderMap();
    FolderMap(FolderMap&&) noexcept;
    FolderMap& operator=(FolderMap&&) noexcept;
    FolderMap(const FolderMap&) = delete;
    FolderMap& operator=(const FolderMap&) = delete;

    // The full paths of the direct children of `path`, in no particular order; empty for a path
    // without children and for one the backup does not hold.
    QStringList children(QStringView path) const;
    bool is_folder(QStringView path) const;
    // Nodes below "/".
    qsizetype node_count() const;
    // What the map itself occupies in memory, in bytes.
    qsizetype memory_bytes() const;

    struct Matches {
        // Full paths of the first matches, in the map's order: as the engine listed them, or, in
        // a map read back, level by level from the top.
        QStringList paths;
        // How many nodes match in all.
        qsizetype total = 0;
    };
    // The nodes whose own name (the last component) contains `text`, ignoring case. An empty
    // text matches nothing.
    Matches search(QStringView text, qsizetype limit) const;

    // The map in a compact form that from_bytes() reads back equal: a header that names the form
    // and its version, the length and a checksum of what follows, then level by level from the
    // top each node's name length and number of children, then all names in UTF-8.
    QByteArray to_bytes() const;
    // The map of bytes that to_bytes() made; nothing for bytes of another form or version, cut
    // short, changed in any byte, or describing no valid map.
    static std::optional<FolderMap> from_bytes(QByteArrayView bytes);

private:
    friend class FolderMapBuilder;
    struct Data;
    std::unique_ptr<Data> data_;
};

// Builds a map from the node lines one at a time. Not for sharing between threads.
class FolderMapBuilder {
public:
    FolderMapBuilder();
    ~FolderMapBuilder();
    FolderMapBuilder(const FolderMapBuilder&) = delete;
    FolderMapBuilder& operator=(const FolderMapBuilder&) = delete;

    // One node line, the engine's UTF-8 bytes without the line end. False (and nothing added)
    // for a line that is not a JSON object with a `path` text that begins with "/", and for a
    // path with an empty component ("//" inside, or a "/" at the end of any path but "/"), which
    // no node can have. A listed "/" is accepted and adds nothing.
    bool add_line(std::string_view line);
    // The map of every line added so far; the builder is empty afterwards.
    FolderMap finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The folder a person looks for first: going down from "/" while a folder holds one entry alone
// and that entry is a folder, the last folder reached ("/" when the root holds several entries).
QString first_folder_with_choices(const FolderMap& map);

// The map of the node lines, or nothing when one of them is not a node.
std::optional<FolderMap> prepare_lazy_tree(const QStringList& lines);

}  // namespace corvantis
