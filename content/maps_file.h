// The chart library index file "maps.tsv": a header line, then one
// SongRecord per line in 15 columns. The older 11-column rows (without
// banner, background and preview window) are still read, never written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "content/song_record.h"

namespace kestrove {

inline constexpr std::string_view kMapsFileHeader =
    "id\ttitle\tartist\tdifficulty\tmeter\tformat\tsource\tmusic\tbanner\tbackground\t"
    "previewStart\tpreviewLength\tchartIndex\tminBpm\tmaxBpm\r\n";

// The 15-column header, then one row per record in list order, lines ended by
// CR LF. Texts and paths are quoted; a line feed in one is written as a space.
std::string formatMapsFile(const std::vector<SongRecord>& entries);
// The lines of rows [begin, end) as formatMapsFile writes them, appended.
void appendMapsRows(std::string& out, const std::vector<SongRecord>& entries, size_t begin, size_t end);

// The rows after the first line, in file order, duplicates kept. A row read
// as 11 columns has an empty banner and background and a zero preview window.
// Rows without an id, and rows that fit neither layout (a missing, unreadable
// or non-finite number), are skipped.
std::vector<SongRecord> parseMapsFile(std::string_view content);

// One line after the header as parseMapsFile reads it, appended when it is a row.
void addMapsLine(std::string_view line, std::vector<SongRecord>& entries);

// parseMapsFile of the file, read a chunk at a time so its text is never held
// whole; false when it cannot be opened, leaving the list empty.
bool readMapsFile(const std::filesystem::path& path, std::vector<SongRecord>& entries);

}  // namespace kestrove
