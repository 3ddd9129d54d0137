// The replay record and its file: the lane presses of one play with the
// play's figures, one ".kvr" text file per replay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart.h"

namespace kestrove {

struct ReplayInput {
    double time = 0;  // match clock in seconds at the press
    int32_t player = 0;  // 0 player one, 1 player two
    Direction direction = Direction::Left;
    NoteKind kind = NoteKind::Dance;
};

struct Replay {
    int32_t version = 2;  // format version the record was read from
    std::string id;       // also the stem of its file name
    std::string chartId;
    std::string chartTitle;
    std::string mode;
    std::string timestamp;
    int32_t score = 0;
    int32_t maxCombo = 0;
    int32_t health = 0;
    double accuracy = 0;
    int32_t inputCount = 0;     // 0 or less: not set
    std::string inputChecksum;  // empty: not set
    std::filesystem::path file;
    std::vector<ReplayInput> inputs;  // ordered by time
};

inline constexpr std::string_view kReplayHeaderV1 = "KESTROVE_REPLAY 1";
inline constexpr std::string_view kReplayHeaderV2 = "KESTROVE_REPLAY 2";
// Input times outside this range (a day) mark a file as invalid.
inline constexpr double kReplayMaxInputTime = 86400.0;

// FNV-1a 64 over the count and every input, as 16 lower-case hex digits.
std::string replayInputChecksum(const std::vector<ReplayInput>& inputs);

// Keeps ASCII letters, digits, '_' and '-'; when nothing is left, the
// fnv1aHex of the given id.
std::string sanitizeReplayId(std::string_view id);

// The whole file text of a replay: header, the eleven key lines, "inputs" and
// one line per input in time order. The count and checksum are those of the
// inputs written, so the file always verifies when read back.
std::string formatReplayFile(const Replay& replay);

// Reads a replay file's text on top of `base` (fields the file does not give
// keep the base's values; inputs come only from the file). Empty when the
// header is wrong, a stated count or checksum disagrees with the inputs, or an
// input time is not finite or lies outside 0..kReplayMaxInputTime.
std::optional<Replay> parseReplayFile(std::string_view text, const Replay& base);

}  // namespace kestrove
