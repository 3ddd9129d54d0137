#include "content/maps_file.h"

#include <utility>

#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {

namespace {

bool readPath(TsvFieldReader& reader, std::filesystem::path& out) {
    std::string text;
    if (!reader.readText(text)) return false;
    out = std::filesystem::path(std::move(text));
    return true;
}

bool readCurrentLayout(std::string_view line, SongRecord& row) {
    TsvFieldReader reader(line);
    reader.readText(row.id);
    reader.readText(row.title);
    reader.readText(row.artist);
    reader.readText(row.difficulty);
    reader.readInt(row.meter);
    reader.readText(row.format);
    readPath(reader, row.source);
    readPath(reader, row.music);
    readPath(reader, row.banner);
    readPath(reader, row.background);
    reader.readDouble(row.previewStart);
    reader.readDouble(row.previewLength);
    reader.readInt(row.chartIndex);
    reader.readDouble(row.minBpm);
    reader.readDouble(row.maxBpm);
    return !reader.failed;
}

bool readOldLayout(std::string_view line, SongRecord& row) {
    TsvFieldReader reader(line);
    reader.readText(row.id);
    reader.readText(row.title);
    reader.readText(row.artist);
    reader.readText(row.difficulty);
    reader.readInt(row.meter);
    reader.readText(row.format);
    readPath(reader, row.source);
    readPath(reader, row.music);
    reader.readInt(row.chartIndex);
    reader.readDouble(row.minBpm);
    reader.readDouble(row.maxBpm);
    // A damaged 15-column row must not pass as an old one.
    return !reader.failed && reader.atEnd();
}

}  // namespace

std::string formatMapsFile(const std::vector<SongRecord>& entries) {
    std::string out(kMapsFileHeader);
    out.reserve(out.size() + entries.size() * 256);
    appendMapsRows(out, entries, 0, entries.size());
    return out;
}

void appendMapsRows(std::string& out, const std::vector<SongRecord>& entries, size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < entries.size(); ++i) {
        const SongRecord& row = entries[i];
        TsvRowWriter(out)
            .text(row.id)
            .text(row.title)
            .text(row.artist)
            .text(row.difficulty)
            .integer(row.meter)
            .text(row.format)
            .text(row.source.string())
            .text(row.music.string())
            .text(row.banner.string())
            .text(row.background.string())
            .real(row.previewStart)
            .real(row.previewLength)
            .integer(row.chartIndex)
            .real(row.minBpm)
            .real(row.maxBpm)
            .end();
    }
}

std::vector<SongRecord> parseMapsFile(std::string_view content) {
    std::vector<SongRecord> entries;
    const std::vector<std::string_view> lines = splitFileLines(content);
    if (lines.size() > 1) entries.reserve(lines.size() - 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        SongRecord row;
        if (!readCurrentLayout(lines[i], row)) {
            row = SongRecord{};
            if (!readOldLayout(lines[i], row)) continue;
        }
        if (row.id.empty()) continue;
        entries.push_back(std::move(row));
    }
    return entries;
}

}  // namespace kestrove
