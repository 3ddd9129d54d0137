// One chart of the chart library: the row of "maps.tsv" that song select,
// play start, LAN and online code pass around instead of the full chart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

namespace kestrove {

// A path held as its text alone. A library keeps four a row for 100,000 rows
// and more, and std::filesystem::path keeps a list of its components besides
// its text; this converts to one wherever a path is wanted.
struct LibraryPath {
    std::string text;  // the native form

    LibraryPath() = default;
    LibraryPath(const std::filesystem::path& path) : text(path.native()) {}
    LibraryPath(std::string native) : text(std::move(native)) {}
    LibraryPath(const char* native) : text(native) {}

    operator std::filesystem::path() const { return std::filesystem::path(text); }
    std::filesystem::path path() const { return std::filesystem::path(text); }
    const std::string& native() const { return text; }
    std::string string() const { return text; }
    const char* c_str() const { return text.c_str(); }
    bool empty() const { return text.empty(); }
    void clear() { text.clear(); }
    bool is_absolute() const { return path().is_absolute(); }
    std::filesystem::path filename() const { return path().filename(); }
    std::filesystem::path parent_path() const { return path().parent_path(); }

    // Equal as paths are (so "a//b" equals "a/b"); equal texts answer at once.
    friend bool operator==(const LibraryPath& a, const LibraryPath& b) {
        return a.text == b.text || a.path() == b.path();
    }
    friend bool operator==(const LibraryPath& a, const std::filesystem::path& b) {
        return a.text == b.native() || a.path() == b;
    }
    friend std::ostream& operator<<(std::ostream& out, const LibraryPath& p) { return out << p.path(); }
};

struct SongRecord {
    std::string id;  // the chart fingerprint
    std::string title;
    std::string artist;
    std::string difficulty;  // "Chart" when the chart has none
    int32_t meter = 0;
    std::string format;
    LibraryPath source;  // absolute and lexically normal
    LibraryPath music;
    LibraryPath banner;
    LibraryPath background;
    double previewStart = 0;
    double previewLength = 0;
    int32_t chartIndex = 0;
    double minBpm = 0;
    double maxBpm = 0;
};

}  // namespace kestrove
