/*
 * Turns song records into tab-separated lines and back, and reads the index file in chunks of 1
 * MiB. Both ways of reading end in addMapsLine, so they accept the same rows. Writing has one
 * column order, the one in appendMapsRows, and readCurrentLayout and the header must follow it.
 */
#include "content/maps_file.h"

#include <fstream>
#include <utility>

#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {

namespace {

bool readPath(TsvFieldReader& reader, LibraryPath& out) { return reader.readText(out.text); }

// Each read takes the next column, so the order of the calls is the file's column order. Failures
// are collected in the reader and tested once at the end; columns after the fifteenth are not
// looked at.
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
            .text(row.source.native())
            .text(row.music.native())
            .text(row.banner.native())
            .text(row.background.native())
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
    // Without the test, an empty line list would make the subtraction wrap around to a huge size.
    if (lines.size() > 1) entries.reserve(lines.size() - 1);
    for (size_t i = 1; i < lines.size(); ++i) addMapsLine(lines[i], entries);
    return entries;
}

void addMapsLine(std::string_view line, std::vector<SongRecord>& entries) {
    if (line.empty()) return;
    SongRecord row;
    if (!readCurrentLayout(line, row)) {
        // The failed attempt may have left values behind, such as a banner taken from the ninth
        // column, which is the chart index in the old layout. The second attempt therefore starts
        // from a blank record.
        row = SongRecord{};
        if (!readOldLayout(line, row)) return;
    }
    if (row.id.empty()) return;
    entries.push_back(std::move(row));
}

bool readMapsFile(const std::filesystem::path& path, std::vector<SongRecord>& entries) {
    entries.clear();
    // Binary mode keeps line ends as they are in the file, so the '\r' handling below is the same
    // on each platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    constexpr size_t kChunk = 1 << 20;
    std::string chunk(kChunk, '\0');
    // A first pass counts the lines, so the list is allocated once, with room
    // for half as many rows again: imports that follow then add rows without
    // moving the whole list (untouched room costs address space, not memory).
    size_t lines = 0;
    // The last, short chunk makes read fail although bytes arrived, so gcount decides whether
    // there is still something to handle. A file of 2.5 MiB comes as two full chunks and a half
    // one.
    while (in.read(chunk.data(), static_cast<std::streamsize>(kChunk)) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < got; ++i) lines += chunk[i] == '\n';
        if (got < kChunk) break;
    }
    // The first pass left the stream in its end-of-file and fail states, and seekg does nothing
    // while the fail state is set.
    in.clear();
    in.seekg(0);
    // The extra one is for a last line without a line feed. A file with 1000 line feeds gets room
    // for 1501 rows.
    entries.reserve(lines + 1 + lines / 2);
    // Line by line as splitFileLines cuts them: at '\n', one '\r' before it dropped.
    std::string carry;
    bool header = true;
    auto take = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The header is dropped by position, without comparing its text.
        if (header) {
            header = false;
            return;
        }
        addMapsLine(line, entries);
    };
    while (in.read(chunk.data(), static_cast<std::streamsize>(kChunk)) || in.gcount() > 0) {
        const std::string_view data(chunk.data(), static_cast<size_t>(in.gcount()));
        size_t start = 0;
        for (size_t end = data.find('\n'); end != std::string_view::npos; end = data.find('\n', start)) {
            // A line that lies whole within the chunk is passed on as a view without a copy; only
            // one split between chunks is put together in carry.
            if (carry.empty()) {
                take(data.substr(start, end - start));
            } else {
                carry.append(data.substr(start, end - start));
                take(carry);
                carry.clear();
            }
            start = end + 1;
        }
        // Keeps the unfinished line for the next chunk. If the chunk ends between '\r' and '\n',
        // carry ends in '\r', which take drops once the '\n' arrives.
        carry.append(data.substr(start));
        if (data.size() < kChunk) break;
    }
    // The last line may have no line feed, so nothing above has taken it yet.
    if (!carry.empty()) take(carry);
    // End of file and a short read are normal here. Only a real read error counts, and then the
    // rows read so far are thrown away, so that a partial list does not pass for the whole
    // library.
    if (!in.bad()) return true;
    entries.clear();
    return false;
}

}  // namespace kestrove
