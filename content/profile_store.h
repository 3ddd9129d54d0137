// Local player profiles ("profiles.tsv"): names and play totals, one active.
// Main thread only. The changing operations do not save; callers save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/song_record.h"
#include "engine/match_types.h"

namespace kestrove {

struct PlayerState;

struct Profile {
    std::string id;  // "local-" + fnv1aHex of the name it was created with; never changes
    std::string displayName;
    std::string createdAt;
    std::string updatedAt;
    int32_t totalPlays = 0;
    // 64-bit so thousands of plays of up to 1,000,000 points never overflow.
    int64_t totalScore = 0;
    int32_t bestScore = 0;
    int32_t bestCombo = 0;
    int32_t bestHealth = 0;
    std::string lastChartId;
    std::string lastChartTitle;
    std::string lastMode;
};

struct ProfileStore {
    std::filesystem::path dataRoot;
    std::filesystem::path path;
    std::vector<Profile> profiles;
    int32_t activeIndex = 0;

    // Reads the file, makes sure a profile exists and picks the active one; an
    // unreadable file or row leaves only what could be read.
    void load(const std::filesystem::path& dataFolder, const std::string& defaultName);
    // Rewrites "profiles.tsv" atomically; false (old file kept) on failure.
    bool save() const;
    void ensureDefault(const std::string& name);
    void recordPlay(const std::string& chartId, const std::string& chartTitle, MatchMode mode, int32_t score,
                    int32_t maxCombo, int32_t health);
    void recordResult(const SongRecord& song, MatchMode mode, const PlayerState& side);
    void renameActive(const std::string& name);

    Profile& active() { return profiles.at(static_cast<size_t>(activeIndex)); }
};

// "local-" + fnv1aHex of the trimmed name ("player" when empty).
std::string localProfileId(const std::string& name);

}  // namespace kestrove
