/*
 * Keeps the player profiles in memory and in "profiles.tsv", with activeIndex naming the one that
 * plays are credited to. Loading comes first, since it sets the path that saving writes to, and it
 * leaves at least one profile and an index within range. Recording a play or renaming changes
 * memory only and lasts once save has run.
 */
#include "content/profile_store.h"

#include <algorithm>
#include <system_error>

#include "content/record_mode_name.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/tsv_fields.h"
#include "engine/player_state.h"

namespace kestrove {

namespace {

constexpr const char* kProfilesHeader =
    "id\tdisplayName\tcreatedAt\tupdatedAt\ttotalPlays\ttotalScore\tbestScore\tbestCombo\tbestHealth\t"
    "lastChartId\tlastChartTitle\tlastMode\tactive";

// The active column as written or hand-edited: "1", "true" or "TRUE", untrimmed.
constexpr BoolGrammar kActiveFlagGrammar{.trimBlanks = false, .anyCase = false, .onOffYesNo = false};

// A name that is empty after trimming becomes "player", so a profile made or renamed through here
// has a display name, which load requires of each row.
std::string nameOrPlayer(const std::string& name) {
    std::string trimmed = trim(name);
    return trimmed.empty() ? std::string("player") : trimmed;
}

}  // namespace

// The id depends on the name alone: equal names after trimming give equal ids, on any run.
std::string localProfileId(const std::string& name) { return "local-" + fnv1aHex(nameOrPlayer(name)); }

void ProfileStore::load(const std::filesystem::path& dataFolder, const std::string& defaultName) {
    dataRoot = dataFolder;
    path = dataRoot / "profiles.tsv";
    profiles.clear();
    // With no row marked active, the first profile stays the active one.
    activeIndex = 0;
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    if (const auto content = readWholeFile(path)) {
        const auto lines = splitFileLines(*content);
        for (size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            TsvFieldReader reader(lines[i]);
            Profile p;
            std::string active;
            // Reading stops at the first column that fails, and the later ones keep their
            // defaults. The row is still kept if its id and display name were read, so one damaged
            // number does not lose the profile.
            reader.readText(p.id) && reader.readText(p.displayName) && reader.readText(p.createdAt) &&
                reader.readText(p.updatedAt) && reader.readInt(p.totalPlays) && reader.readInt64(p.totalScore) &&
                reader.readInt(p.bestScore) && reader.readInt(p.bestCombo) && reader.readInt(p.bestHealth) &&
                reader.readText(p.lastChartId) && reader.readText(p.lastChartTitle) && reader.readText(p.lastMode) &&
                reader.readText(active);
            if (p.id.empty() || p.displayName.empty()) continue;
            profiles.push_back(std::move(p));
            if (parseBoolWord(active, kActiveFlagGrammar).value_or(false)) {
                // Counts the profiles kept, not the lines of the file: if the second of three rows
                // is skipped, the third gets index 1. When several rows are marked, the last one
                // wins.
                activeIndex = static_cast<int32_t>(profiles.size() - 1);
            }
        }
    }
    // Must come before the clamp, whose upper bound would be -1, below the lower one, for an empty
    // list.
    ensureDefault(defaultName);
    activeIndex = std::clamp(activeIndex, 0, static_cast<int32_t>(profiles.size()) - 1);
}

bool ProfileStore::save() const {
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    std::string out = std::string(kProfilesHeader) + "\r\n";
    // The active column is worked out from activeIndex on each save, so however many rows were
    // marked in the file, at most one is marked afterwards.
    for (size_t i = 0; i < profiles.size(); ++i) {
        const Profile& p = profiles[i];
        TsvRowWriter(out)
            .text(p.id)
            .text(p.displayName)
            .text(p.createdAt)
            .text(p.updatedAt)
            .integer(p.totalPlays)
            .integer(p.totalScore)
            .integer(p.bestScore)
            .integer(p.bestCombo)
            .integer(p.bestHealth)
            .text(p.lastChartId)
            .text(p.lastChartTitle)
            .text(p.lastMode)
            .text(static_cast<int32_t>(i) == activeIndex ? "1" : "0")
            .end();
    }
    std::string error;
    return writeFileAtomically(path, out, error);
}

void ProfileStore::ensureDefault(const std::string& name) {
    // An existing profile is left alone and the name is then ignored.
    if (!profiles.empty()) return;
    Profile p;
    p.displayName = nameOrPlayer(name);
    p.id = localProfileId(p.displayName);
    p.createdAt = localTimestamp();
    p.updatedAt = p.createdAt;
    profiles.push_back(std::move(p));
    activeIndex = 0;
}

void ProfileStore::recordPlay(const std::string& chartId, const std::string& chartTitle, MatchMode mode,
                              int32_t score, int32_t maxCombo, int32_t health) {
    // Makes sure there is a profile for active() to give, even when nothing was loaded.
    ensureDefault("player");
    Profile& p = active();
    p.updatedAt = localTimestamp();
    p.totalPlays += 1;
    // A negative score adds nothing to the total, so the total never falls: -50 counts as 0 here.
    p.totalScore += std::max(score, 0);
    // Each best is kept by itself, so score, combo and health may come from three different plays.
    p.bestScore = std::max(p.bestScore, score);
    p.bestCombo = std::max(p.bestCombo, maxCombo);
    p.bestHealth = std::max(p.bestHealth, health);
    p.lastChartId = chartId;
    p.lastChartTitle = chartTitle;
    p.lastMode = recordModeName(mode);
}

void ProfileStore::recordResult(const SongRecord& song, MatchMode mode, const PlayerState& side) {
    recordPlay(song.id, song.title, mode, side.score, side.maxCombo, side.health);
}

void ProfileStore::renameActive(const std::string& name) {
    ensureDefault(name);
    Profile& p = active();
    // Only the display name changes. The id stays as it was made from the earlier name, so after a
    // rename it need not match localProfileId of the new one.
    p.displayName = nameOrPlayer(name);
    p.updatedAt = localTimestamp();
}

}  // namespace kestrove
