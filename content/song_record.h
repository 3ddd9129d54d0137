// One chart of the chart library: the row of "maps.tsv" that song select,
// play start, LAN and online code pass around instead of the full chart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrove {

struct SongRecord {
    std::string id;  // the chart fingerprint
    std::string title;
    std::string artist;
    std::string difficulty;  // "Chart" when the chart has none
    int32_t meter = 0;
    std::string format;
    std::filesystem::path source;  // absolute and lexically normal
    std::filesystem::path music;
    std::filesystem::path banner;
    std::filesystem::path background;
    double previewStart = 0;
    double previewLength = 0;
    int32_t chartIndex = 0;
    double minBpm = 0;
    double maxBpm = 0;
};

}  // namespace kestrove
