// The match-summary half of the replay store: "match_summaries.tsv".
#include <algorithm>
#include <chrono>
#include <system_error>

#include "content/replay_store.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {

namespace {

// Twenty columns in the order that loadSummaries reads and saveSummaries writes, so the three must
// change together. The line end is added on saving.
constexpr const char* kSummariesHeader =
    "id\tchartId\tchartTitle\tmode\ttimestamp\tduration\treason\twinner\troundNumber\tplayerRoundsWon\t"
    "opponentRoundsWon\tsetComplete\tplayerValue\topponentValue\tplayerPressure\topponentPressure\tplayerScore\t"
    "opponentScore\tplayerMaxCombo\topponentMaxCombo";

void sortSummariesNewestFirst(std::vector<MatchSummary>& summaries) {
    // Timestamps are compared as text, which gives time order only while they are written from the
    // largest unit to the smallest with fixed widths. Rows with equal timestamps keep their order
    // in the list.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const MatchSummary& a, const MatchSummary& b) { return a.timestamp > b.timestamp; });
}

}  // namespace

bool ReplayStore::loadSummaries() {
    // Emptied before reading, so a failed load leaves no summaries from an earlier one.
    summaries.clear();
    const auto content = readWholeFile(summariesPath);
    if (!content) return false;
    const auto lines = splitFileLines(*content);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        TsvFieldReader reader(lines[i]);
        MatchSummary summary;
        MatchSummaryStats& s = summary.stats;
        // The file holds this flag as a number, so it is read into an integer first and any value
        // but 0 counts as true.
        int32_t setComplete = 0;
        // The chain stops at the first column that cannot be read, and the fields after it keep
        // their defaults. A row that breaks at the winner still has its texts, duration and
        // reason.
        reader.readText(summary.id) && reader.readText(summary.chartId) && reader.readText(summary.chartTitle) &&
            reader.readText(summary.mode) && reader.readText(summary.timestamp) && reader.readDouble(s.duration) &&
            reader.readInt(s.reason) && reader.readInt(s.winner) && reader.readInt(s.roundNumber) &&
            reader.readInt(s.playerRoundsWon) && reader.readInt(s.opponentRoundsWon) && reader.readInt(setComplete) &&
            reader.readInt(s.playerValue) && reader.readInt(s.opponentValue) && reader.readInt(s.playerPressure) &&
            reader.readInt(s.opponentPressure) && reader.readInt(s.playerScore) && reader.readInt(s.opponentScore) &&
            reader.readInt(s.playerMaxCombo) && reader.readInt(s.opponentMaxCombo);
        // Only the two ids decide whether a row is kept; a row with damaged numbers after them
        // stays in the history.
        if (summary.id.empty() || summary.chartId.empty()) continue;
        // Brings edited or damaged values back into range: a reason of 7 becomes 4 and a winner of
        // -1 becomes 0.
        s.reason = std::clamp(s.reason, 0, 4);
        s.winner = std::clamp(s.winner, 0, 2);
        s.setComplete = setComplete != 0;
        summaries.push_back(std::move(summary));
    }
    // The file may be in any order, while latestMatchSummary relies on the newest coming first.
    sortSummariesNewestFirst(summaries);
    return true;
}

bool ReplayStore::saveSummaries() {
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    std::string out = std::string(kSummariesHeader) + "\r\n";
    for (const MatchSummary& summary : summaries) {
        const MatchSummaryStats& s = summary.stats;
        TsvRowWriter row(out);
        row.text(summary.id)
            .text(summary.chartId)
            .text(summary.chartTitle)
            .text(summary.mode)
            .text(summary.timestamp)
            .real(s.duration);
        // The fourteen whole-number columns from reason on, in header order; a value moved in this
        // list lands in another column.
        for (int32_t value : {s.reason, s.winner, s.roundNumber, s.playerRoundsWon, s.opponentRoundsWon,
                              static_cast<int32_t>(s.setComplete ? 1 : 0), s.playerValue, s.opponentValue,
                              s.playerPressure, s.opponentPressure, s.playerScore, s.opponentScore, s.playerMaxCombo,
                              s.opponentMaxCombo}) {
            row.integer(value);
        }
        row.end();
    }
    // The reason for a failed write is dropped; callers learn only that it failed.
    std::string error;
    return writeFileAtomically(summariesPath, out, error);
}

std::optional<MatchSummary> ReplayStore::addMatchSummary(const std::string& chartId, const std::string& chartTitle,
                                                         MatchMode mode, const MatchSummaryStats& stats) {
    MatchSummary summary;
    // The title stands in for a missing id, so such a round is found again by passing the title to
    // latestMatchSummary. With both empty there is nothing to file it under.
    summary.chartId = chartId.empty() ? chartTitle : chartId;
    if (summary.chartId.empty()) return std::nullopt;
    summary.chartTitle = chartTitle;
    summary.mode = replayModeName(mode);
    summary.timestamp = localTimestamp();
    summary.stats = stats;
    // The clock's tick count goes into the hashed text, so two rounds with the same chart, mode
    // and timestamp can still get different ids.
    summary.id = fnv1aHex(summary.chartId + "|" + summary.mode + "|" + summary.timestamp + "|" +
                          formatInt(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A copy of the whole list, because after the sort the new row may be anywhere; putting the
    // copy back undoes both the insertion and the reordering when the save fails.
    const std::vector<MatchSummary> before = summaries;
    summaries.push_back(summary);
    sortSummariesNewestFirst(summaries);
    if (!saveSummaries()) {
        summaries = before;
        return std::nullopt;
    }
    return summary;
}

std::optional<MatchSummary> ReplayStore::latestMatchSummary(const std::string& chartId) const {
    for (const MatchSummary& summary : summaries) {
        // The list is sorted newest first after a load and after each added round, so the first
        // match is the latest one.
        if (summary.chartId == chartId) return summary;
    }
    return std::nullopt;
}

}  // namespace kestrove
