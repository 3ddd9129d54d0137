/*
 * Parses a beatmap in one pass over its lines, then builds the chart from what that pass
 * collected. Key-value sections go into maps, timing points into a list and hit objects into views
 * that are parsed later, because their beats need the complete sorted timing table and their times
 * need the lead-in. Each refusal goes through one helper that sets the error and returns an empty
 * list. Unusable timing points and hit objects are dropped singly and do not fail the file.
 */
#include "engine/osu_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "engine/chart_limits.h"
#include "engine/chart_text.h"

namespace kestrove {

namespace {

constexpr const char* kNoFile = "No .osu file found.";
constexpr const char* kUnreadable = "osu!mania file is empty or could not be read.";
constexpr const char* kNotFourKeys = "Only 4K osu!mania maps are supported right now.";
constexpr const char* kNoNotes = "No playable osu!mania notes found.";

constexpr double kPreviewLengthSeconds = 12.0;

using KeyValues = std::map<std::string, std::string, std::less<>>;

// The error pointer is optional; the empty list is what tells a caller that loading failed.
std::vector<Chart> fail(std::string* error, const char* message) {
    if (error) *error = message;
    return {};
}

// The map's transparent comparison lets a string_view be looked up without building a string. The
// pointer returned belongs to the map and is null for a missing key, which keeps a missing key
// apart from an empty value.
const std::string* findValue(const KeyValues& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

int32_t intValueOr(const KeyValues& map, std::string_view key, int32_t fallback) {
    const std::string* value = findValue(map, key);
    return value ? parseIntOr(*value, fallback) : fallback;
}

double doubleValueOr(const KeyValues& map, std::string_view key, double fallback) {
    const std::string* value = findValue(map, key);
    return value ? parseChartDoubleOr(*value, fallback) : fallback;
}

// A name from the file resolves inside the file's folder or not at all: a
// rooted, drive, UNC or ".."-escaping name would let a downloaded map point
// the game at any file on the machine.
std::filesystem::path resolveAsset(const std::filesystem::path& folder, std::string_view name) {
    const std::string_view trimmed = trimView(name);
    // An empty name gives an empty path here, before any resolving against the folder.
    if (trimmed.empty()) return {};
    const auto resolved = resolveInsideFolder(folder, trimmed);
    return resolved ? *resolved : std::filesystem::path();
}

// Maps hold many thousands of timing points and hit objects, so their lines
// are split into views of the few fields read, never into a list.
void readTimingPoint(std::string_view line, std::vector<OsuTimingPoint>& points) {
    std::array<std::string_view, 7> fields;
    const size_t count = splitChartFieldsInto(line, ',', fields);
    if (count < 2) return;
    const double time = parseChartDoubleOr(trimView(fields[0]), 0);
    const double beatLength = parseChartDoubleOr(trimView(fields[1]), 0);
    // A line with fewer than seven fields counts as uninherited, so the short form
    // "time,beatLength" still sets a tempo.
    const int32_t uninherited = count >= 7 ? parseIntOr(fields[6], 1, kTrimmedIntegerGrammar) : 1;
    // A beat length so small that its tempo overflows is as unusable as a negative one.
    if (uninherited != 1 || !(beatLength > 0) || !std::isfinite(60000.0 / beatLength)) return;
    points.push_back({time, beatLength});
}

std::optional<Note> readHitObject(std::string_view line, const OsuBeatTable& beats, double leadIn) {
    std::array<std::string_view, 6> fields;
    const size_t count = splitChartFieldsInto(line, ',', fields);
    if (count < 5) return std::nullopt;
    const int32_t x = parseIntOr(fields[0], 0, kTrimmedIntegerGrammar);
    const int32_t start = parseIntOr(fields[2], 0, kTrimmedIntegerGrammar);
    const int32_t type = parseIntOr(fields[3], 0, kTrimmedIntegerGrammar);
    // The type is a set of bits: 1 marks a tap and 128 a hold, so 5 (1 + 4) is still read as a
    // tap. Objects with neither bit are skipped.
    const bool circle = (type & 1) != 0;
    const bool hold = (type & 128) != 0;
    if (!circle && !hold) return std::nullopt;
    Note note;
    // With four columns each lane is 128 wide: x 64, 192, 320 and 448 give lanes 0, 1, 2 and 3.
    note.lane = static_cast<Direction>(osuColumn(x, 4));
    note.kind = NoteKind::Dance;
    // The beat is looked up at the file's own time, because timing points are not shifted by the
    // lead-in; the lead-in goes into the seconds alone.
    note.beat = osuBeatAt(beats, start);
    note.time = start / 1000.0 + leadIn;
    // The end is the first ':'-separated part of field 6; an empty field has none.
    if (hold && count >= 6 && !fields[5].empty()) {
        // For "1500:0:0:0:0:" the end is 1500. Text that is not a number falls back to the start,
        // which makes the object a tap.
        const int32_t end = parseIntOr(fields[5].substr(0, fields[5].find(':')), start, kTrimmedIntegerGrammar);
        // An end at or before the start leaves the end fields unset, so the object stays a tap and
        // no hold of zero or negative length arises.
        if (end > start) {
            note.endBeat = osuBeatAt(beats, end);
            note.endTime = end / 1000.0 + leadIn;
        }
    }
    // Extreme timing points can push a beat past the double range; such an
    // object is as unreadable as one with a short line.
    if (!std::isfinite(note.beat) || !std::isfinite(note.endBeat)) return std::nullopt;
    return note;
}

std::string_view sectionNameView(std::string_view line) {
    // Three bytes are the shortest header with a name, such as "[A]"; "[]" gives an empty name and
    // is treated as an ordinary line.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return {};
    return line.substr(1, line.size() - 2);
}

// The sections the reader keeps; every other one is skipped.
enum class OsuSection { Other, General, Metadata, Difficulty, Events, TimingPoints, HitObjects };

// The comparison is exact, including case; an unknown name yields Other, whose lines are skipped.
OsuSection sectionNamed(std::string_view name) {
    if (name == "General") return OsuSection::General;
    if (name == "Metadata") return OsuSection::Metadata;
    if (name == "Difficulty") return OsuSection::Difficulty;
    if (name == "Events") return OsuSection::Events;
    if (name == "TimingPoints") return OsuSection::TimingPoints;
    if (name == "HitObjects") return OsuSection::HitObjects;
    return OsuSection::Other;
}

}  // namespace

std::string osuSectionName(std::string_view line) { return std::string(sectionNameView(line)); }

OsuBeatTable makeOsuBeatTable(std::vector<OsuTimingPoint> points) {
    // Stability matters for points at the same time: they keep file order, and the lookup takes
    // the last of them, so the later line sets the tempo.
    std::stable_sort(points.begin(), points.end(),
                     [](const OsuTimingPoint& a, const OsuTimingPoint& b) { return a.timeMs < b.timeMs; });
    OsuBeatTable table;
    table.beatAtPoint.reserve(points.size());
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Each span is counted at the tempo of the point that opens it. With 500 ms beats from 0
        // and 250 ms beats from 4000, the second point lies at beat 4000 / 500 = 8.
        if (i > 0) sum += (points[i].timeMs - points[i - 1].timeMs) / points[i - 1].beatLengthMs;
        table.beatAtPoint.push_back(sum);
    }
    table.points = std::move(points);
    return table;
}

double osuBeatAt(const OsuBeatTable& table, double timeMs) {
    const auto& points = table.points;
    if (points.empty()) return timeMs / 500.0;
    // The first tempo is extended backwards: with a first point at 1000 ms and 500 ms beats, time
    // 500 is beat -1.
    if (timeMs < points.front().timeMs) return (timeMs - points.front().timeMs) / points.front().beatLengthMs;
    const auto after = std::upper_bound(points.begin(), points.end(), timeMs,
                                        [](double t, const OsuTimingPoint& p) { return t < p.timeMs; });
    // The search finds the first point after the time, so the one before it is in force. The check
    // above ensures at least one point is passed, which keeps the subtraction from going below 0.
    // Continuing the example with points at 0 and 4000, time 5000 gives 1000 / 250 + 8 = beat 12.
    const size_t index = static_cast<size_t>(after - points.begin()) - 1;
    return (timeMs - points[index].timeMs) / points[index].beatLengthMs + table.beatAtPoint[index];
}

int32_t osuColumn(int32_t x, int32_t columns) {
    if (columns <= 0) return 0;
    // Computed as a double because x comes from the file and x * columns could overflow an int.
    const double column = std::floor(static_cast<double>(x) * columns / 512.0);
    if (column < 0) return 0;
    // The right edge needs this clamp: x = 512 with 4 columns computes to 4, one past the last
    // lane.
    if (column > columns - 1) return columns - 1;
    return static_cast<int32_t>(column);
}

std::string osuBackgroundFromEvent(std::string_view line) {
    const size_t open = line.find('"');
    if (open != std::string_view::npos) {
        const size_t close = line.find('"', open + 1);
        // Requires at least one character between the quotes; an empty pair falls through to the
        // field form.
        if (close != std::string_view::npos && close > open + 1) {
            return std::string(line.substr(open + 1, close - open - 1));
        }
    }
    const auto fields = splitChartFields(line, ',');
    // Serves unquoted names: "0,0,bg.jpg" gives bg.jpg, while lines of other event types give
    // nothing.
    if (fields.size() >= 3 && trimView(fields[0]) == "0") return std::string(trimView(fields[2]));
    return {};
}

std::vector<Chart> loadOsuChart(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || pathExtensionLower(path) != ".osu") {
        return fail(error, kNoFile);
    }
    // Refused before reading, so a huge file is never loaded whole.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > kChartMaxFileBytes) {
        return fail(error, kChartFileTooLargeMessage);
    }
    const std::optional<std::string> text = readWholeFile(path);
    if (!text || text->empty()) return fail(error, kUnreadable);

    KeyValues general;
    KeyValues metadata;
    KeyValues difficulty;
    std::vector<OsuTimingPoint> points;
    // These views point into the file text, so that text must stay alive and unchanged until the
    // notes are built.
    std::vector<std::string_view> hitObjects;
    std::string background;
    OsuSection section = OsuSection::Other;

    const std::string_view all(*text);
    size_t start = 0;
    // The loop runs while start equals the size and ends when it passes it, so a last line without
    // a newline is still read.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = trimView(all.substr(start, end - start));
        start = end + 1;
        if (line.empty() || startsWith(line, "//")) continue;
        if (const std::string_view name = sectionNameView(line); !name.empty()) {
            // An unknown header also switches the section, so its lines are not read as part of
            // the section before it.
            section = sectionNamed(name);
            continue;
        }
        switch (section) {
            case OsuSection::General:
            case OsuSection::Metadata:
            case OsuSection::Difficulty: {
                // Splits at the first colon alone, so "Title:A:B" keeps "A:B" as its value. For a
                // repeated key the last line wins.
                const size_t colon = line.find(':');
                if (colon == std::string_view::npos) break;
                KeyValues& map = section == OsuSection::General    ? general
                                 : section == OsuSection::Metadata ? metadata
                                                                   : difficulty;
                map[std::string(trimView(line.substr(0, colon)))] = std::string(trimView(line.substr(colon + 1)));
                break;
            }
            case OsuSection::TimingPoints: readTimingPoint(line, points); break;
            case OsuSection::HitObjects: hitObjects.push_back(line); break;
            case OsuSection::Events:
                // The first event line that yields a name sets the background; later ones are
                // ignored.
                if (background.empty()) background = osuBackgroundFromEvent(line);
                break;
            case OsuSection::Other: break;
        }
    }

    const OsuBeatTable beats = makeOsuBeatTable(std::move(points));

    const int32_t mode = intValueOr(general, "Mode", 0);
    // Compared as a double, so a huge or odd CircleSize never reaches an int.
    const double keys = std::round(doubleValueOr(difficulty, "CircleSize", 0));
    // Both defaults are 0, so a file without Mode or CircleSize is refused here.
    if (mode != 3 || keys != 4.0) return fail(error, kNotFourKeys);

    Chart chart;
    // Stands when there are no timing points, and matches the 120 BPM that osuBeatAt assumes then.
    chart.minBpm = 120;
    chart.maxBpm = 120;
    for (size_t i = 0; i < beats.points.size(); ++i) {
        const double bpm = 60000.0 / beats.points[i].beatLengthMs;
        chart.minBpm = i == 0 ? bpm : std::min(chart.minBpm, bpm);
        chart.maxBpm = i == 0 ? bpm : std::max(chart.maxBpm, bpm);
    }

    // Milliseconds divide as doubles: 500 ms of lead-in is half a second.
    const double leadIn = intValueOr(general, "AudioLeadIn", 0) / 1000.0 + 2.0;

    chart.notes.reserve(hitObjects.size());
    for (std::string_view line : hitObjects) {
        if (auto note = readHitObject(line, beats, leadIn)) chart.notes.push_back(*note);
    }
    if (chart.notes.empty()) return fail(error, kNoNotes);
    chart.sortNotes();

    const std::string* title = findValue(metadata, "Title");
    chart.title = title && !title->empty() ? *title : path.stem().string();
    const std::string* artist = findValue(metadata, "Artist");
    chart.artist = artist ? *artist : std::string();
    chart.stepType = "mania-single";
    const std::string* version = findValue(metadata, "Version");
    chart.difficulty = version ? *version : std::string("4K");
    const double meter = std::round(doubleValueOr(difficulty, "OverallDifficulty", 0));
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined. NaN fails both comparisons and gives 0.
    chart.meter = meter >= std::numeric_limits<int32_t>::min() && meter <= std::numeric_limits<int32_t>::max()
                      ? static_cast<int32_t>(meter)
                      : 0;
    chart.audioLeadIn = leadIn;
    chart.sourcePath = path;

    std::filesystem::path folder = std::filesystem::absolute(path, ec);
    // If the absolute path cannot be formed, the folder of the path as given is used.
    folder = ec ? path.parent_path() : folder.parent_path();
    const std::string* audio = findValue(general, "AudioFilename");
    // The limits are checked on the names as written in the file, before they are resolved to
    // paths.
    if (const char* why = chartRefusal(chart, {audio ? std::string_view(*audio) : std::string_view(), background})) {
        return fail(error, why);
    }
    chart.musicPath = audio ? resolveAsset(folder, *audio) : std::filesystem::path();
    chart.backgroundPath = resolveAsset(folder, background);
    chart.bannerPath = chart.backgroundPath;

    const int32_t preview = intValueOr(general, "PreviewTime", 0);
    // Zero and negative values, such as -1, start the preview at 0.
    chart.previewStart = preview > 0 ? preview / 1000.0 : 0;
    chart.previewLength = kPreviewLengthSeconds;
    chart.chartIndex = 0;
    chart.format = "osu!mania";

    std::vector<Chart> result;
    result.push_back(std::move(chart));
    return result;
}

}  // namespace kestrove
