/*
 * Keeps the replay list in memory in step with an index file and one file per replay. A play
 * passes from beginRecording through recordInput to a finish call, which writes the replay file,
 * adds the entry and rewrites the index; importing and recovering end in the same list and index.
 * Lookups by chart take the first match, so each change of the list sorts it newest first again.
 * open must run before the rest, because it sets the paths the other methods use.
 */
#include "content/replay_store.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include "content/record_mode_name.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "core/local_time.h"
#include "core/number_text.h"
#include "core/tsv_fields.h"
#include "engine/player_state.h"

namespace kestrove {

namespace {

constexpr const char* kIndexHeader =
    "id\tchartId\tchartTitle\tmode\tscore\tmaxCombo\thealth\taccuracy\ttimestamp\tfile\tinputCount\tinputChecksum";

// Newest first by timestamp text; stable, so later additions of the same
// second stand after earlier ones.
template <typename Record>
void sortNewestFirst(std::vector<Record>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.timestamp > b.timestamp; });
}

// Goes into the id hash so that recordings of the same chart and mode begun within one timestamp
// still get different ids.
std::string steadyTicks() {
    return formatInt(static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

}  // namespace

// Replays and summaries name modes as every stored record does.
std::string replayModeName(MatchMode mode) { return recordModeName(mode); }

void ReplayStore::open(const std::filesystem::path& dataFolder) {
    // The index stores absolute file paths and joins relative ones to the data
    // folder, so a relative data folder would be joined twice after a restart.
    std::error_code absoluteError;
    dataRoot = std::filesystem::absolute(dataFolder, absoluteError);
    if (absoluteError) dataRoot = dataFolder;
    replaysDir = dataRoot / "replays";
    indexPath = dataRoot / "replays.tsv";
    summariesPath = dataRoot / "match_summaries.tsv";
    std::error_code ec;
    // A failure here is not reported; writeReplayFile creates the folder again before each write.
    std::filesystem::create_directories(replaysDir, ec);
    loadIndex();
    loadSummaries();
}

bool ReplayStore::loadIndex() {
    replays.clear();
    const auto content = readWholeFile(indexPath);
    if (!content) return false;
    const auto lines = splitFileLines(*content);
    // Starts at 1 because the first line is the column header, which is not checked.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        TsvFieldReader reader(lines[i]);
        Replay entry;
        std::string fileText;
        int32_t count = 0;
        std::string checksum;
        // The chain stops at the first field that cannot be read, leaving the later ones at their
        // defaults. Its result is dropped on purpose: a row damaged further on is still listed as
        // long as its id and chart id were read.
        reader.readText(entry.id) && reader.readText(entry.chartId) && reader.readText(entry.chartTitle) &&
            reader.readText(entry.mode) && reader.readInt(entry.score) && reader.readInt(entry.maxCombo) &&
            reader.readInt(entry.health) && reader.readDouble(entry.accuracy) && reader.readText(entry.timestamp) &&
            reader.readText(fileText) && reader.readInt(count) && reader.readText(checksum);
        // Count and checksum describe the inputs together, so they are taken only from a row that
        // read without failure.
        if (!reader.failed) {
            entry.inputCount = count;
            entry.inputChecksum = checksum;
        }
        if (entry.id.empty() || entry.chartId.empty()) continue;
        std::filesystem::path file(fileText);
        // An empty path stays empty; joined to the data folder it would name the folder itself.
        if (!fileText.empty() && file.is_relative()) file = dataRoot / file;
        entry.file = file;
        replays.push_back(std::move(entry));
    }
    sortNewestFirst(replays);
    return true;
}

bool ReplayStore::saveIndex() {
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    std::string out = std::string(kIndexHeader) + "\r\n";
    for (const Replay& entry : replays) {
        // An entry without a count or checksum gets them from its inputs if it holds some; an
        // entry read from the index holds none, and then 0 and an empty text are written.
        const int32_t count = entry.inputCount > 0 ? entry.inputCount : static_cast<int32_t>(entry.inputs.size());
        std::string checksum = entry.inputChecksum;
        if (checksum.empty() && !entry.inputs.empty()) checksum = replayInputChecksum(entry.inputs);
        TsvRowWriter(out)
            .text(entry.id)
            .text(entry.chartId)
            .text(entry.chartTitle)
            .text(entry.mode)
            .integer(entry.score)
            .integer(entry.maxCombo)
            .integer(entry.health)
            .real(entry.accuracy)
            .text(entry.timestamp)
            .text(entry.file.string())
            .integer(count)
            .text(checksum)
            .end();
    }
    std::string error;
    return writeFileAtomically(indexPath, out, error);
}

// The base supplies the path and the values for keys the file leaves out, which is why callers
// that know nothing but a path set the id to the file's stem first.
std::optional<Replay> ReplayStore::readReplayFile(const Replay& base) const {
    const auto content = readWholeFile(base.file);
    if (!content) return std::nullopt;
    return parseReplayFile(*content, base);
}

bool ReplayStore::writeReplayFile(const Replay& replay) const {
    std::error_code ec;
    std::filesystem::create_directories(replaysDir, ec);
    std::string error;
    return writeFileAtomically(replay.file, formatReplayFile(replay), error);
}

// Replaces a recording still in progress, whose inputs are lost. Id and file path are fixed here,
// but nothing reaches the disk until the recording is finished.
void ReplayStore::beginRecording(const std::string& chartId, const std::string& chartTitle, MatchMode mode) {
    Replay replay;
    replay.chartId = chartId;
    replay.chartTitle = chartTitle;
    replay.mode = replayModeName(mode);
    replay.timestamp = localTimestamp();
    replay.id = fnv1aHex(chartId + "|" + replay.mode + "|" + replay.timestamp + "|" + steadyTicks());
    replay.file = replaysDir / (replay.id + ".kvr");
    recording = std::move(replay);
}

void ReplayStore::recordInput(int32_t player, Direction direction, NoteKind kind, double time) {
    // Presses outside a recording are dropped, so callers need not check whether one is running.
    if (!recording) return;
    recording->inputs.push_back(ReplayInput{time, player, direction, kind});
}

void ReplayStore::cancelRecording() { recording.reset(); }

std::optional<Replay> ReplayStore::finishRecordingWithFigures(int32_t score, int32_t maxCombo, int32_t health,
                                                              double accuracy) {
    if (!recording) return std::nullopt;
    // Moving out of the optional leaves it engaged with a moved-from replay, so the reset is
    // needed to end the recording.
    Replay replay = std::move(*recording);
    recording.reset();
    replay.score = score;
    replay.maxCombo = maxCombo;
    replay.health = health;
    replay.accuracy = accuracy;
    // The checksum depends on the order, and the file is written and read back in time order, so
    // the inputs are sorted before hashing.
    std::stable_sort(replay.inputs.begin(), replay.inputs.end(),
                     [](const ReplayInput& a, const ReplayInput& b) { return a.time < b.time; });
    replay.inputCount = static_cast<int32_t>(replay.inputs.size());
    replay.inputChecksum = replayInputChecksum(replay.inputs);
    // The replay file comes first, so the index does not name a replay that failed to write. If
    // saving the index then fails, the file is still there for recoverUnlistedReplays to list
    // after a restart.
    if (!writeReplayFile(replay)) return std::nullopt;
    // This entry keeps its inputs in memory, unlike one read from the index.
    replays.push_back(replay);
    sortNewestFirst(replays);
    saveIndex();
    return replay;
}

std::optional<Replay> ReplayStore::finishRecording(const PlayerState& side) {
    return finishRecordingWithFigures(side.score, side.maxCombo, side.health, side.clampedAccuracy());
}

int ReplayStore::recoverUnlistedReplays() {
    std::unordered_set<std::string> listedFiles;
    std::unordered_set<std::string> listedIds;
    for (const Replay& entry : replays) {
        // Paths are compared in normal form, so "replays/./a.kvr" and "replays/a.kvr" count as the
        // same file.
        listedFiles.insert(entry.file.lexically_normal().string());
        listedIds.insert(entry.id);
    }
    int added = 0;
    std::error_code ec;
    // The error-code forms keep a folder that cannot be read from throwing; an error ends the
    // scan, and the entries found so far are still kept and saved.
    for (std::filesystem::directory_iterator it(replaysDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        std::error_code statusError;
        // symlink_status looks at the entry itself, so a link is skipped even when it leads to a
        // regular file.
        if (it->symlink_status(statusError).type() != std::filesystem::file_type::regular) continue;
        if (file.extension() != ".kvr") continue;
        if (listedFiles.count(file.lexically_normal().string()) != 0) continue;
        std::error_code sizeError;
        // The size is tested before reading, since readReplayFile loads the whole file into
        // memory.
        const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
        if (sizeError || size > kRecoveredReplayMaxBytes) continue;
        Replay base;
        base.id = file.stem().string();
        base.file = file;
        std::optional<Replay> read = readReplayFile(base);
        // The id is inserted last, after the other tests, so a refused file does not reserve its
        // id. Of two unlisted files with the same id, the one the scan meets first is listed.
        if (!read || read->chartId.empty() || read->id.empty() || !listedIds.insert(read->id).second) continue;
        // Like an entry read from the index: the figures, count and checksum, no inputs.
        read->inputs.clear();
        // clear alone keeps the capacity, which would move into the list along with the entry.
        read->inputs.shrink_to_fit();
        replays.push_back(std::move(*read));
        ++added;
    }
    if (added > 0) {
        sortNewestFirst(replays);
        saveIndex();
    }
    return added;
}

std::optional<Replay> ReplayStore::importReplay(const std::filesystem::path& path, std::string* message) {
    auto say = [message](const char* text) {
        if (message) *message = text;
    };
    Replay base;
    base.id = path.stem().string();
    base.file = path;
    std::optional<Replay> read = readReplayFile(base);
    if (!read) {
        say("Replay file was invalid.");
        return std::nullopt;
    }
    Replay replay = std::move(*read);
    // The copy is written by formatReplayFile, which produces version 2 even if the source was
    // version 1.
    replay.version = 2;
    // The id becomes part of a path below, so separators and dots from a foreign file must be gone
    // by then.
    replay.id = sanitizeReplayId(replay.id);
    // The same replay imported again replaces its entry; a different replay
    // that happens to carry the id of one already kept gets a fresh id, so an
    // import never overwrites the player's own replay.
    // A fresh id that already holds this same replay (an earlier import of
    // it) is taken again, so importing it twice still keeps one entry.
    auto sameId = [&](const Replay& entry) { return entry.id == replay.id; };
    auto heldByOther = [&]() {
        return std::any_of(replays.begin(), replays.end(), [&](const Replay& entry) {
            return sameId(entry) && (entry.chartId != replay.chartId || entry.inputChecksum != replay.inputChecksum);
        });
    };
    if (heldByOther()) {
        const std::string stem = replay.id;
        int attempt = 0;
        do {
            ++attempt;
            // Each attempt builds on the original stem, not on the previous try: "song" becomes
            // "song-" plus up to 8 characters of the hash. Hashing checksum and attempt number
            // makes a repeated import try the same ids in the same order and so find its earlier
            // entry.
            replay.id = stem + "-" + fnv1aHex(replay.inputChecksum + "|" + std::to_string(attempt)).substr(0, 8);
        } while (heldByOther());
    }
    replay.file = replaysDir / (replay.id + ".kvr");
    if (!writeReplayFile(replay)) {
        say("Could not import replay file.");
        return std::nullopt;
    }
    // Old entries go only after the new file is written, so a failed import leaves the list as it
    // was.
    replays.erase(std::remove_if(replays.begin(), replays.end(), sameId), replays.end());
    replays.push_back(replay);
    sortNewestFirst(replays);
    saveIndex();
    say("Replay imported.");
    return replay;
}

// Only the newest entry is tried: if its file cannot be read or is refused, the result is empty
// even when older replays exist.
std::optional<Replay> ReplayStore::loadLatestReplay(const std::string& chartId) const {
    const auto entry = latestReplay(chartId);
    if (!entry) return std::nullopt;
    return readReplayFile(*entry);
}

std::optional<Replay> ReplayStore::latestReplay(const std::string& chartId) const {
    // The list is sorted newest first, so the first match is the newest.
    for (const Replay& entry : replays) {
        if (entry.chartId == chartId) return entry;
    }
    return std::nullopt;
}

int ReplayStore::replayCount(const std::string& chartId) const {
    return static_cast<int>(
        std::count_if(replays.begin(), replays.end(), [&](const Replay& entry) { return entry.chartId == chartId; }));
}

}  // namespace kestrove
