// The local scores: the player's own results per chart, kept in the
// library's score list and in "scores.tsv" (quoted chart id, quoted mode
// text, score, max combo, health and quoted local timestamp per line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

struct ScoreRecord {
    std::string chartId;  // the SongRecord id
    std::string mode;     // recordModeName of the match mode
    int32_t score = 0;    // 0 to 1,000,000
    int32_t maxCombo = 0;
    int32_t health = 0;     // player one's health at the end, 0 to 100
    std::string timestamp;  // "%Y-%m-%d %H:%M:%S" local time
};

inline constexpr std::string_view kScoresFileHeader = "chartId\tmode\tscore\tmaxCombo\thealth\ttimestamp\r\n";

// The header line, then one line per score in list order, lines ended by CR LF.
std::string formatScoresFile(const std::vector<ScoreRecord>& scores);
// The lines of scores [begin, end) as formatScoresFile writes them, appended.
void appendScoresRows(std::string& out, const std::vector<ScoreRecord>& scores, size_t begin, size_t end);

// The rows after the header line in file order. Rows without a chart id and
// rows whose numbers cannot be read (or are out of range) are skipped, so a
// damaged number never becomes a zero score on the next save.
std::vector<ScoreRecord> parseScoresFile(std::string_view content);

}  // namespace kestrove
