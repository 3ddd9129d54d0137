// The replay store: replay files under "replays", their index "replays.tsv",
// the recording in progress, and the match summaries ("match_summaries.tsv").
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/match_summary.h"
#include "content/replay_file.h"
#include "engine/match_types.h"

namespace kestrove {

struct PlayerState;

// Far above any real replay (hours of presses take a few MiB); start-up reads
// no larger file it finds unlisted.
inline constexpr std::uintmax_t kRecoveredReplayMaxBytes = 64u << 20;

struct ReplayStore {
    std::filesystem::path dataRoot;
    std::filesystem::path replaysDir;
    std::filesystem::path indexPath;
    std::filesystem::path summariesPath;
    std::vector<Replay> replays;  // newest first; index entries hold no inputs
    std::vector<MatchSummary> summaries;  // newest first
    std::optional<Replay> recording;

    // Sets the paths, creates the replays folder, loads the index and the
    // summaries; missing or unreadable files leave the lists empty.
    void open(const std::filesystem::path& dataFolder);

    // Reads "replays.tsv"; false when it cannot be opened (the list stays empty).
    bool loadIndex();
    // Rewrites "replays.tsv" atomically; false (old file kept) on failure.
    bool saveIndex();

    // Reads the file at `base.file` on top of `base`; empty when refused.
    std::optional<Replay> readReplayFile(const Replay& base) const;
    // Writes the replay to its `file` atomically; false when not written whole.
    bool writeReplayFile(const Replay& replay) const;

    void beginRecording(const std::string& chartId, const std::string& chartTitle, MatchMode mode);
    void recordInput(int32_t player, Direction direction, NoteKind kind, double time);
    void cancelRecording();
    // Takes the recording, fills the side's figures, writes the file and adds
    // it to the index. Empty when nothing was recorded or the file was not
    // written (the recording is gone either way).
    std::optional<Replay> finishRecording(const PlayerState& side);
    std::optional<Replay> finishRecordingWithFigures(int32_t score, int32_t maxCombo, int32_t health,
                                                     double accuracy);

    // Lists every ".kvr" file of the replays folder that no index entry names
    // and that reads whole with a chart id and an id no entry has, then saves
    // the index once; files that do not qualify stay on disk unlisted. Listed
    // files are not read, and neither is a file over kRecoveredReplayMaxBytes.
    // The number of entries added.
    int recoverUnlistedReplays();

    // Imports a dropped replay file; `message` (when given) gets
    // "Replay imported.", "Replay file was invalid." or "Could not import replay file.".
    std::optional<Replay> importReplay(const std::filesystem::path& path, std::string* message = nullptr);

    // The newest replay of the chart read from its file (with inputs).
    std::optional<Replay> loadLatestReplay(const std::string& chartId) const;
    // The newest index entry of the chart (no file read).
    std::optional<Replay> latestReplay(const std::string& chartId) const;
    int replayCount(const std::string& chartId) const;

    // Match summaries.
    bool loadSummaries();
    bool saveSummaries();
    // Stores one round's summary (chart id falls back to the title; nothing
    // when both are empty). Empty, with the list unchanged, when not saved.
    std::optional<MatchSummary> addMatchSummary(const std::string& chartId, const std::string& chartTitle,
                                                MatchMode mode, const MatchSummaryStats& stats);
    std::optional<MatchSummary> latestMatchSummary(const std::string& chartId) const;
};

// "Singleplayer", "Bot Battle", "Local Multiplayer"; "Unknown" for other values.
std::string replayModeName(MatchMode mode);

}  // namespace kestrove
