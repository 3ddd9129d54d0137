/*
 * Converts a replay between its record and its line-based text, and ties the two together with a
 * checksum over the inputs. Writing sorts a copy of the inputs by time, hashes that order and
 * emits key lines followed by input lines. Reading walks the same layout in two phases, split at
 * the "inputs" line, then sorts, counts and hashes again and compares with what the file stated.
 * Both directions must keep the same sort and the same hash layout, or files written earlier stop
 * being accepted.
 */
#include "content/replay_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/hash.h"
#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {

namespace {

// Shifting the value instead of copying its memory gives the same bytes on every machine: 258
// becomes 02 01 followed by six zero bytes.
void appendLittleEndian(std::string& bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The first whitespace-separated word of a key line.
std::string_view firstWord(std::string_view line, size_t& end) {
    // For "score 120" the word is "score" and end is 5, so the caller goes on reading at " 120". A
    // line of blanks gives an empty word with end at the line's size.
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    return line.substr(start, end - start);
}

enum class TimeRead { Ok, Unreadable, Invalid };

// Reads an input time the way a stream would (the longest number at the
// cursor), but tells "no number here" (tolerated, default 0) apart from a
// number that is not finite or out of range (the file is invalid).
TimeRead readInputTime(TsvFieldReader& reader, double& time) {
    if (reader.atEnd()) return TimeRead::Unreadable;
    // strtod needs a terminated string, which a view into the file text does not provide, so the
    // rest of the line is copied.
    const std::string rest(reader.line.substr(reader.position));
    char* end = nullptr;
    const double value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return TimeRead::Unreadable;
    // strtod also accepts "inf" and "nan", and turns an overflowing number such as 1e999 into
    // infinity; the finite test catches all three. The reader's position has not moved yet, as it
    // advances for an accepted time alone.
    if (!std::isfinite(value) || value < 0 || value > kReplayMaxInputTime) return TimeRead::Invalid;
    reader.position += static_cast<size_t>(end - rest.c_str());
    time = value;
    return TimeRead::Ok;
}

}  // namespace

// Hashes the count and then four 8-byte values per input, hence the reserve of 8 + 32 per input.
// The order of the inputs changes the result, so callers sort by time first.
std::string replayInputChecksum(const std::vector<ReplayInput>& inputs) {
    std::string bytes;
    bytes.reserve(8 + inputs.size() * 32);
    appendLittleEndian(bytes, static_cast<uint64_t>(inputs.size()));
    for (const ReplayInput& input : inputs) {
        // Time enters as whole microseconds: 1.5 s becomes 1500000. Differences too small to
        // change the rounded value do not change the checksum.
        appendLittleEndian(bytes, static_cast<uint64_t>(std::llround(input.time * 1000000.0)));
        appendLittleEndian(bytes, input.player == 1 ? 2u : 1u);
        appendLittleEndian(bytes, static_cast<uint64_t>(static_cast<int64_t>(input.direction)));
        appendLittleEndian(bytes, static_cast<uint64_t>(static_cast<int64_t>(input.kind)));
    }
    return hex16(fnv1a64(bytes));
}

// Different ids can end up equal, as "a b" and "ab" both give "ab"; importReplay deals with an id
// that is already taken.
std::string sanitizeReplayId(std::string_view id) {
    std::string kept;
    for (char c : id) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            kept.push_back(c);
        }
    }
    if (!kept.empty()) return kept;
    // Hashing the id as given, not the empty remainder, keeps ids made up wholly of dropped
    // characters apart from each other.
    return fnv1aHex(id);
}

std::string formatReplayFile(const Replay& replay) {
    // The reader orders inputs by time before it checks the checksum, so the
    // writer stores them in that order and hashes what it stores.
    std::vector<ReplayInput> inputs = replay.inputs;
    // The sort is stable, so presses with equal times keep their order; the parser's stable sort
    // then leaves them alone and arrives at the same checksum.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const ReplayInput& a, const ReplayInput& b) { return a.time < b.time; });
    std::string out;
    out.reserve(512 + replay.inputs.size() * 32);
    auto line = [&out](std::string_view text) {
        out.append(text);
        out.append("\r\n");
    };
    // The version 2 header is written whatever replay.version holds.
    line(kReplayHeaderV2);
    line("id " + quoteTsvText(replay.id));
    line("chartId " + quoteTsvText(replay.chartId));
    line("chartTitle " + quoteTsvText(replay.chartTitle));
    line("mode " + quoteTsvText(replay.mode));
    line("timestamp " + quoteTsvText(replay.timestamp));
    line("score " + formatInt(replay.score));
    line("maxCombo " + formatInt(replay.maxCombo));
    line("health " + formatInt(replay.health));
    line("accuracy " + formatDoubleG6(replay.accuracy));
    line("inputCount " + formatInt(static_cast<int64_t>(inputs.size())));
    line("inputChecksum " + quoteTsvText(replayInputChecksum(inputs)));
    line("inputs");
    for (const ReplayInput& input : inputs) {
        char buffer[64];
        // 17 significant digits bring a double back exactly, so the time read later rounds to the
        // same microsecond and the checksum still matches. 0.1 is written as 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", input.time);
        out.append(buffer);
        out.push_back('\t');
        // The file counts players from 1 while the record counts from 0; parseReplayFile maps 2
        // back to 1.
        out.append(input.player == 1 ? "2" : "1");
        out.push_back('\t');
        out.append(formatInt(static_cast<int32_t>(input.direction)));
        out.push_back('\t');
        out.append(formatInt(static_cast<int32_t>(input.kind)));
        out.append("\r\n");
    }
    return out;
}

std::optional<Replay> parseReplayFile(std::string_view text, const Replay& base) {
    const std::vector<std::string_view> lines = splitFileLines(text);
    if (lines.empty()) return std::nullopt;
    Replay replay = base;
    if (lines[0] == kReplayHeaderV1) {
        replay.version = 1;
    } else if (lines[0] == kReplayHeaderV2) {
        replay.version = 2;
    } else {
        return std::nullopt;
    }
    // The base may be a list entry that still carries inputs; without this the file's inputs would
    // be added to them.
    replay.inputs.clear();
    // Tells a file without an inputCount line, which is not checked, from one that states 0, which
    // must then have no inputs.
    bool countStated = false;
    int32_t statedCount = 0;
    std::string statedChecksum;
    bool inputPhase = false;

    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        if (line == "inputs") {
            inputPhase = true;
            continue;
        }
        // Before "inputs" each line is a key with its value, in any order, and unknown keys are
        // skipped. After it every non-empty line counts as an input.
        if (!inputPhase) {
            size_t keyEnd = 0;
            const std::string_view key = firstWord(line, keyEnd);
            TsvFieldReader reader(line.substr(keyEnd));
            auto readTextInto = [&reader](std::string& field) {
                std::string value;
                // A key that is present with an unreadable value clears the field; the base's
                // value survives only when the key is missing.
                field = reader.readText(value) ? value : std::string();
            };
            auto readIntInto = [&reader](int32_t& field) {
                int32_t value = 0;
                field = reader.readInt(value) ? value : 0;
            };
            if (key == "id") readTextInto(replay.id);
            else if (key == "chartId") readTextInto(replay.chartId);
            else if (key == "chartTitle") readTextInto(replay.chartTitle);
            else if (key == "mode") readTextInto(replay.mode);
            else if (key == "timestamp") readTextInto(replay.timestamp);
            else if (key == "score") readIntInto(replay.score);
            else if (key == "maxCombo") readIntInto(replay.maxCombo);
            else if (key == "health") readIntInto(replay.health);
            else if (key == "accuracy") {
                double value = 0;
                replay.accuracy = reader.readDouble(value) ? value : 0;
            } else if (key == "inputCount") {
                countStated = true;
                readIntInto(statedCount);
            } else if (key == "inputChecksum") {
                readTextInto(statedChecksum);
            }
            continue;
        }
        ReplayInput input;
        TsvFieldReader reader(line);
        const TimeRead timeRead = readInputTime(reader, input.time);
        // One time out of range refuses the whole file, whereas a line without a readable number
        // still adds an input with default values, so it counts towards the stated count.
        if (timeRead == TimeRead::Invalid) return std::nullopt;
        if (timeRead == TimeRead::Ok) {
            int32_t code = 1, direction = 0, kind = 0;
            if (reader.readInt(code) && reader.readInt(direction)) reader.readInt(kind);
            // Any player code other than 2 means player one.
            input.player = code == 2 ? 1 : 0;
            // Clamping keeps the cast within the values 0 to 3: a direction of 7 becomes 3 and -1
            // becomes 0.
            input.direction = static_cast<Direction>(std::clamp(direction, 0, 3));
            input.kind = static_cast<NoteKind>(std::clamp(kind, 0, 2));
        }
        replay.inputs.push_back(input);
    }

    // The order must be settled before hashing, since the checksum depends on it.
    std::stable_sort(replay.inputs.begin(), replay.inputs.end(),
                     [](const ReplayInput& a, const ReplayInput& b) { return a.time < b.time; });
    // Count and checksum come from the inputs just read, so the record has both even when the file
    // states neither.
    replay.inputCount = static_cast<int32_t>(replay.inputs.size());
    replay.inputChecksum = replayInputChecksum(replay.inputs);
    // A stated 3 with 2 inputs read refuses the file; a negative count is treated as not stated.
    if (countStated && statedCount >= 0 && statedCount != replay.inputCount) return std::nullopt;
    if (!statedChecksum.empty() && statedChecksum != replay.inputChecksum) return std::nullopt;
    return replay;
}

}  // namespace kestrove
