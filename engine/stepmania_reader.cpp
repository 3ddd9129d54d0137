#include "engine/stepmania_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "engine/chart_limits.h"

namespace kestrove {

namespace {

constexpr const char* kNoFileMessage = "No .sm or .ssc chart file found.";
constexpr const char* kUnreadableMessage = "Chart file is empty or could not be read.";
constexpr const char* kNoChartMessage = "No playable dance-single four-lane chart found.";
constexpr const char* kTooManyChartsMessage = "Chart file has more than 1,000 charts.";

std::vector<Chart> fail(std::string* error, const char* message) {
    if (error) *error = message;
    return {};
}

// Calls `visit` with each measure (the pieces between ',') and its index.
template <typename Visit>
void forEachMeasure(std::string_view notes, Visit&& visit) {
    size_t start = 0;
    size_t index = 0;
    while (start < notes.size()) {
        size_t end = notes.find(',', start);
        if (end == std::string_view::npos) end = notes.size();
        if (!visit(notes.substr(start, end - start), index)) return;
        ++index;
        start = end + 1;
    }
}

void appendNoteLines(std::string_view text, std::vector<std::string_view>& lines) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimView(text.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
}

bool isNoteRowByte(char c) {
    return c == '1' || c == '2' || c == '3' || c == '4';
}

// The column characters of a row: keysounded rows attach "[index]" (and
// attacks "{...}") to a column, which belong to that column and are not
// columns themselves. Returns how many columns the row has; the first four
// land in `columns`.
size_t rowColumns(std::string_view row, std::array<char, 4>& columns) {
    size_t count = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '[' || c == '{') {
            const size_t close = row.find(c == '[' ? ']' : '}', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        if (count < 4) columns[count] = c;
        ++count;
    }
    return count;
}

}  // namespace

std::vector<std::string_view> splitNoteLines(std::string_view text) {
    std::vector<std::string_view> lines;
    appendNoteLines(text, lines);
    return lines;
}

std::optional<std::vector<std::string>> splitNotesFields(std::string_view value,
                                                         const std::vector<size_t>& literalColons) {
    std::vector<std::string> parts;
    size_t start = 0;
    size_t nextLiteral = 0;
    for (int i = 0; i < 5; ++i) {
        size_t colon = value.find(':', start);
        for (;;) {
            while (nextLiteral < literalColons.size() && literalColons[nextLiteral] < colon) ++nextLiteral;
            if (colon == std::string_view::npos || nextLiteral >= literalColons.size() ||
                literalColons[nextLiteral] != colon) {
                break;
            }
            colon = value.find(':', colon + 1);
        }
        if (colon == std::string_view::npos) return std::nullopt;
        parts.push_back(trim(value.substr(start, colon - start)));
        start = colon + 1;
    }
    parts.emplace_back(value.substr(start));
    return parts;
}

std::vector<StepManiaSection> readSmSections(const std::vector<StepManiaTag>& tags) {
    std::vector<StepManiaSection> sections;
    for (const StepManiaTag& tag : tags) {
        if (tag.name != "NOTES") continue;
        auto parts = splitNotesFields(tag.value, tag.literalColons);
        if (!parts) continue;
        StepManiaSection section;
        section.stepType = std::move((*parts)[0]);
        section.description = std::move((*parts)[1]);
        section.difficulty = std::move((*parts)[2]);
        section.meter = parseIntOrZero((*parts)[3]);
        section.notes = std::move((*parts)[5]);
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<StepManiaSection> readSscSections(const std::vector<StepManiaTag>& tags) {
    std::vector<StepManiaSection> sections;
    StepManiaSection block;
    bool inBlock = false;
    bool hasNotes = false;
    auto endBlock = [&]() {
        if (inBlock && hasNotes) sections.push_back(std::move(block));
        block = StepManiaSection{};
        hasNotes = false;
    };
    for (const StepManiaTag& tag : tags) {
        const std::string& name = tag.name;
        if (name == "NOTEDATA") {
            endBlock();
            inBlock = true;
            continue;
        }
        if (!inBlock) continue;
        if (name == "STEPSTYPE") {
            block.stepType = tag.value;
        } else if (name == "DESCRIPTION") {
            block.description = tag.value;
        } else if (name == "DIFFICULTY") {
            block.difficulty = tag.value;
        } else if (name == "METER") {
            block.meter = parseIntOrZero(tag.value);
        } else if (name == "NOTES" || name == "NOTES2") {
            // NOTES2 holds the rows of a keysounded chart.
            block.notes = tag.value;
            hasNotes = true;
        } else if (name == "OFFSET" || name == "BPMS" || name == "STOPS" || name == "FREEZES" || name == "DELAYS" ||
                   name == "WARPS" || name == "FAKES") {
            block.tags[name] = tag.value;
        }
    }
    endBlock();
    return sections;
}

bool isPlayableDanceSingle(const StepManiaSection& section) {
    const std::string type = toLower(section.stepType);
    if (!type.empty() && type != "dance-single" && type.find("single") == std::string::npos) return false;
    bool fourColumns = false;
    std::vector<std::string_view> lines;
    forEachMeasure(section.notes, [&](std::string_view measure, size_t) {
        lines.clear();
        appendNoteLines(measure, lines);
        if (lines.empty()) return true;
        std::array<char, 4> columns{};
        fourColumns = rowColumns(lines.front(), columns) == 4;
        return false;
    });
    return fourColumns;
}

namespace {

// A timing with what placing notes on it needs, built once and shared by
// every chart block that reads the same timing tags.
struct PreparedTiming {
    TimingData timing;
    BeatTimeIndex index;
    SkippedBeatSpans warps;
    SkippedBeatSpans fakes;
    double minBpm = 60;
    double maxBpm = 60;
};

PreparedTiming prepareTiming(TimingData timing) {
    PreparedTiming prepared;
    prepared.timing = std::move(timing);
    prepared.index = buildBeatTimeIndex(prepared.timing);
    prepared.warps = buildSkippedBeatSpans(prepared.timing.warps);
    prepared.fakes = buildSkippedBeatSpans(prepared.timing.fakes);
    double minBpm = 0;
    double maxBpm = 0;
    for (const BeatValue& entry : prepared.timing.bpms) {
        if (!(entry.value > 0)) continue;
        minBpm = (minBpm > 0) ? std::min(minBpm, entry.value) : entry.value;
        maxBpm = std::max(maxBpm, entry.value);
    }
    if (maxBpm > 0) {
        prepared.minBpm = minBpm;
        prepared.maxBpm = maxBpm;
    }
    return prepared;
}

StepManiaNoteRows placeNoteRows(const StepManiaSection& section, const PreparedTiming& prepared, double leadIn,
                                size_t* steps) {
    StepManiaNoteRows result;
    const TimingData& timing = prepared.timing;
    std::optional<BeatTimeCursor> cursor;
    // A lane's open hold; `note` is npos for a head on a row that plays
    // nothing, so its tail ends nothing and an earlier head stays a tap.
    constexpr size_t kNoNote = static_cast<size_t>(-1);
    struct OpenHold {
        size_t note = 0;
        bool open = false;
    };
    std::array<OpenHold, 4> holds{};
    std::vector<std::string_view> rows;
    // Every note comes from one of these bytes, so their count bounds the
    // notes and the list never has to grow and copy itself.
    size_t noteBytes = 0;
    for (const char c : section.notes) noteBytes += (c == '1' || c == '2' || c == '4');
    result.notes.reserve(noteBytes);

    forEachMeasure(section.notes, [&](std::string_view measure, size_t measureIndex) {
        rows.clear();
        appendNoteLines(measure, rows);
        const double n = static_cast<double>(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            std::array<char, 4> row{};
            if (rowColumns(rows[r], row) < 4) continue;
            if (!isNoteRowByte(row[0]) && !isNoteRowByte(row[1]) && !isNoteRowByte(row[2]) && !isNoteRowByte(row[3])) {
                continue;  // nothing on this row makes or ends a note
            }
            // A measure whose line count does not divide the 192 rows of a
            // measure puts each line on its nearest row, as timing entries are.
            const double beat =
                snapBeatToRow(4.0 * static_cast<double>(r) / n + 4.0 * static_cast<double>(measureIndex));
            // A stop or delay on a warped row lets it play, which is how
            // charts place notes between back-to-back warps.
            const bool plays = !prepared.fakes.contains(beat) &&
                               (!prepared.warps.contains(beat) || hasEntryAtBeat(timing.stops, beat) ||
                                hasEntryAtBeat(timing.delays, beat));
            bool timed = false;
            double time = 0;
            auto timeOfRow = [&]() {
                if (!timed) {
                    if (!cursor) cursor = cursorNearBeat(prepared.index, timing, beat);
                    time = cursor->secondsAt(beat) + leadIn;
                    timed = true;
                }
                return time;
            };
            // Extreme but finite timing values can still overflow; such a row
            // cannot be played, so it is dropped like an unreadable one.
            if (plays && !std::isfinite(timeOfRow())) continue;
            for (int lane = 0; lane < 4; ++lane) {
                const char c = row[static_cast<size_t>(lane)];
                OpenHold& hold = holds[static_cast<size_t>(lane)];
                if (c == '1' || c == '2' || c == '4') {
                    if (!plays) {
                        if (c != '1') hold = {kNoNote, true};
                        continue;
                    }
                    Note note;
                    note.lane = static_cast<Direction>(lane);
                    note.kind = NoteKind::Dance;
                    note.beat = beat;
                    note.time = time;
                    result.notes.push_back(note);
                    if (c != '1') hold = {result.notes.size() - 1, true};
                } else if (c == '3') {
                    // A tail on a skipped row still ends its hold, at the
                    // time the row would have (a warp's start plus its stops).
                    if (hold.open && hold.note != kNoNote && std::isfinite(timeOfRow())) {
                        Note& head = result.notes[hold.note];
                        // Only a real hold gets an end: a tail within the hold
                        // threshold leaves a plain tap with end 0.
                        if (time > head.time + kHoldMinLength) {
                            head.endBeat = beat;
                            head.endTime = time;
                        }
                    }
                    hold.open = false;
                }
            }
        }
        return true;
    });
    if (steps && cursor) *steps += cursor->steps;

    // Rows come in beat order and time never runs backwards over beats, so
    // this nearly always finds the notes in order already.
    sortNotesInChartOrder(result.notes);
    if (result.notes.empty()) return result;
    int32_t id = 1;
    double last = result.notes.front().endOrTime();
    for (Note& note : result.notes) {
        note.id = id++;
        last = std::max(last, note.endOrTime());
    }
    result.firstNoteTime = result.notes.front().time;
    result.lastNoteTime = last;
    return result;
}

}  // namespace

StepManiaNoteRows parseNoteRows(const StepManiaSection& section, const TimingData& timing, double leadIn) {
    return placeNoteRows(section, prepareTiming(timing), leadIn, nullptr);
}

std::filesystem::path resolveChartAssetPath(const std::filesystem::path& chartFile, std::string_view value) {
    const std::string name = trim(value);
    if (name.empty()) return {};
    // Assets are looked up beside the chart only, so a shared chart can never
    // point the game at another file on the machine.
    const std::filesystem::path folder = chartFile.parent_path();
    if (folder.empty()) {
        const auto resolved = resolveInsideFolder(".", name);
        return resolved ? resolved->lexically_normal() : std::filesystem::path{};
    }
    return resolveInsideFolder(folder, name).value_or(std::filesystem::path{});
}

std::optional<std::filesystem::path> findStepManiaFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    ec.clear();
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::optional<std::filesystem::path> firstSm;
    std::filesystem::directory_iterator it(path, ec);
    // A listing that fails part-way keeps what it has seen so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string extension = pathExtensionLower(it->path());
        if (extension == ".ssc") return it->path();
        if (extension == ".sm" && !firstSm) firstSm = it->path();
    }
    return firstSm;
}

std::vector<Chart> loadStepManiaChartsFromText(std::string_view bytes, const std::filesystem::path& sourcePath,
                                               std::string* error, StepManiaReadWork* work) {
    if (bytes.empty()) return fail(error, kUnreadableMessage);
    if (bytes.size() > kStepManiaMaxFileBytes) return fail(error, kChartFileTooLargeMessage);
    const std::string text = readChartText(bytes);
    const std::vector<StepManiaTag> tags = tokenizeStepManiaTags(text);
    const StepManiaSongTags songTags = buildSongTags(tags);
    const StepManiaFileKind kind =
        pathExtensionLower(sourcePath) == ".ssc" ? StepManiaFileKind::Ssc : StepManiaFileKind::Sm;
    std::vector<StepManiaSection> sections;
    if (kind == StepManiaFileKind::Ssc) sections = readSscSections(tags);
    if (sections.empty()) sections = readSmSections(tags);
    if (sections.size() > kStepManiaMaxChartBlocks) return fail(error, kTooManyChartsMessage);

    auto songTag = [&](std::string_view name) -> const std::string* {
        const auto found = songTags.find(name);
        return found == songTags.end() ? nullptr : &found->second;
    };
    const std::string* title = songTag("TITLE");
    const std::string* artist = songTag("ARTIST");
    const std::string* music = songTag("MUSIC");
    const std::string* banner = songTag("BANNER");
    const std::string* background = songTag("BACKGROUND");
    // These texts are copied into every chart, so without a cap their length
    // times the number of charts would grow faster than the file.
    auto textOf = [](const std::string* tag) { return tag ? std::string_view(*tag) : std::string_view(); };
    if (!chartTextsFit({textOf(title), textOf(artist), textOf(music), textOf(banner), textOf(background)})) {
        return fail(error, kChartTextTooLongMessage);
    }
    const double previewStart = tagAsDouble(songTags, "SAMPLESTART", 0);
    const double previewLength = tagAsDouble(songTags, "SAMPLELENGTH", 0);
    const std::filesystem::path musicPath = music ? resolveChartAssetPath(sourcePath, *music) : std::filesystem::path{};
    const std::filesystem::path bannerPath =
        banner ? resolveChartAssetPath(sourcePath, *banner) : std::filesystem::path{};
    const std::filesystem::path backgroundPath =
        background ? resolveChartAssetPath(sourcePath, *background) : std::filesystem::path{};

    // Blocks whose own timing tags say what the song's say, or what another
    // block's say, share one timing: it is parsed once, not once a block.
    std::map<StepManiaSongTags, PreparedTiming> timings;
    auto timingFor = [&](const StepManiaSection& section) -> const PreparedTiming& {
        StepManiaSongTags key;
        for (const auto& [name, value] : section.tags) {
            const auto song = songTags.find(name);
            if (song == songTags.end() || song->second != value) key.emplace(name, value);
        }
        auto found = timings.find(key);
        if (found == timings.end()) {
            found = timings.emplace(std::move(key), prepareTiming(buildTimingData(songTags, section, kind))).first;
            if (work) ++work->timingBuilds;
        }
        return found->second;
    };

    std::vector<Chart> charts;
    const char* refusal = nullptr;  // why the first chart left out past a limit was
    for (size_t i = 0; i < sections.size(); ++i) {
        const StepManiaSection& section = sections[i];
        if (!isPlayableDanceSingle(section)) continue;
        const PreparedTiming& timing = timingFor(section);

        Chart chart;
        StepManiaNoteRows rows =
            placeNoteRows(section, timing, chart.audioLeadIn, work ? &work->timingSteps : nullptr);
        if (rows.notes.empty()) continue;
        chart.title = title ? *title : sourcePath.stem().string();
        if (artist) chart.artist = *artist;
        chart.stepType = section.stepType;
        chart.difficulty = section.difficulty;
        chart.meter = section.meter;
        chart.minBpm = timing.minBpm;
        chart.maxBpm = timing.maxBpm;
        chart.sourcePath = sourcePath;
        chart.musicPath = musicPath;
        chart.bannerPath = bannerPath;
        chart.backgroundPath = backgroundPath;
        chart.previewStart = previewStart > 0 ? previewStart : 0;
        chart.previewLength = previewLength > 0 ? previewLength : 0;
        chart.chartIndex = static_cast<int32_t>(i);
        chart.format = "StepMania";
        chart.notes = std::move(rows.notes);
        chart.firstNoteTime = rows.firstNoteTime;
        chart.lastNoteTime = rows.lastNoteTime;
        // The song's own texts were checked above; this catches the chart's.
        if (const char* why = chartRefusal(chart, {})) {
            if (!refusal) refusal = why;
            continue;
        }
        charts.push_back(std::move(chart));
    }
    if (charts.empty()) return fail(error, refusal ? refusal : kNoChartMessage);
    return charts;
}

std::vector<Chart> loadStepManiaCharts(const std::filesystem::path& path, std::string* error) {
    const std::optional<std::filesystem::path> file = findStepManiaFile(path);
    if (!file) return fail(error, kNoFileMessage);
    // Refused before reading, so a huge file is never loaded whole.
    std::error_code ec;
    const auto size = std::filesystem::file_size(*file, ec);
    if (!ec && size > kStepManiaMaxFileBytes) return fail(error, kChartFileTooLargeMessage);
    const std::optional<std::string> bytes = readWholeFile(*file);
    if (!bytes || bytes->empty()) return fail(error, kUnreadableMessage);
    return loadStepManiaChartsFromText(*bytes, *file, error);
}

}  // namespace kestrove
