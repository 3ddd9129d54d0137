/*
 * Keeps the scores of all charts in one list and turns them into tab-separated lines and back.
 * Adding a score sorts the list highest first but changes memory only, so a save must follow for
 * it to last. Loading replaces the list with the rows in file order. The whole-file text and the
 * sliced library save both use appendScoresRows, so they write the same lines.
 */
#include "content/local_scores.h"

#include <algorithm>
#include <system_error>

#include "content/chart_library.h"
#include "content/record_mode_name.h"
#include "core/atomic_file.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {

std::string formatScoresFile(const std::vector<ScoreRecord>& scores) {
    std::string out(kScoresFileHeader);
    // The 64 bytes a row are an estimate that saves reallocations; longer rows still fit.
    out.reserve(out.size() + scores.size() * 64);
    appendScoresRows(out, scores, 0, scores.size());
    return out;
}

void appendScoresRows(std::string& out, const std::vector<ScoreRecord>& scores, size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < scores.size(); ++i) {
        const ScoreRecord& row = scores[i];
        TsvRowWriter(out)
            .text(row.chartId)
            .text(row.mode)
            .integer(row.score)
            .integer(row.maxCombo)
            .integer(row.health)
            .text(row.timestamp)
            .end();
    }
}

std::vector<ScoreRecord> parseScoresFile(std::string_view content) {
    std::vector<ScoreRecord> scores;
    const std::vector<std::string_view> lines = splitFileLines(content);
    // The first line is passed over as the header, whatever it says.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        TsvFieldReader reader(lines[i]);
        ScoreRecord row;
        reader.readText(row.chartId);
        reader.readText(row.mode);
        reader.readInt(row.score);
        reader.readInt(row.maxCombo);
        reader.readInt(row.health);
        // One test covers the five reads above, whose return values are not used.
        if (reader.failed || row.chartId.empty()) continue;
        // A missing timestamp leaves it empty; the score itself is whole.
        reader.readText(row.timestamp);
        scores.push_back(std::move(row));
    }
    return scores;
}

namespace {

// Stable sort by score, highest first.
void sortScoresHighestFirst(std::vector<ScoreRecord>& scores) {
    // Stability decides ties: a score of 900 added to {950, 900} ends up last, behind the older
    // 900. The comparison must stay strict, as the sort requires.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const ScoreRecord& a, const ScoreRecord& b) { return a.score > b.score; });
}

}  // namespace

void ChartLibrary::addScore(std::string_view chartId, MatchMode mode, int32_t score, int32_t maxCombo, int32_t health) {
    ScoreRecord row;
    row.chartId = std::string(chartId);
    row.mode = recordModeName(mode);
    row.score = score;
    row.maxCombo = maxCombo;
    row.health = health;
    row.timestamp = localTimestamp();
    scores.push_back(std::move(row));
    sortScoresHighestFirst(scores);
}

void ChartLibrary::addScore(const SongRecord& entry, int32_t score, int32_t maxCombo, int32_t health) {
    // Files the result under single player; other modes need the overload that takes one.
    addScore(entry.id, MatchMode::Singleplayer, score, maxCombo, health);
}

std::vector<ScoreRecord> ChartLibrary::topScores(std::string_view chartId, int32_t n) const {
    std::vector<ScoreRecord> best;
    // Also keeps a negative n from becoming a huge count in the casts below.
    if (n <= 0) return best;
    for (const ScoreRecord& row : scores) {
        if (row.chartId == chartId) best.push_back(row);
    }
    // Sorted again because a list fresh from loadScores is in file order.
    sortScoresHighestFirst(best);
    if (best.size() > static_cast<size_t>(n)) best.resize(static_cast<size_t>(n));
    return best;
}

std::vector<ScoreRecord> ChartLibrary::topScores(const SongRecord& entry, int32_t n) const {
    return topScores(entry.id, n);
}

bool ChartLibrary::loadScores() {
    // Cleared before reading, so a file that cannot be read leaves an empty list and not the
    // previous scores.
    scores.clear();
    const auto content = readWholeFile(scoresPath);
    if (!content) return false;
    scores = parseScoresFile(*content);
    return true;
}

bool ChartLibrary::saveScores(std::string* error) {
    // A background write may still be going to the same file, and its older text must not land
    // after this one. Its own result is dropped here.
    finishLibraryFileWrite(pendingWrite);
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    std::string reason;
    if (writeFileAtomically(scoresPath, formatScoresFile(scores), reason)) return true;
    if (error) *error = reason;
    return false;
}

}  // namespace kestrove
