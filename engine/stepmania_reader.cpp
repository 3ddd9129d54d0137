#include "engine/stepmania_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "core/atomic_file.h"
#include "core/path_safety.h"
#include "core/text.h"

namespace kestrove {

namespace {

constexpr const char* kNoFileMessage = "No .sm or .ssc chart file found.";
constexpr const char* kUnreadableMessage = "Chart file is empty or could not be read.";
constexpr const char* kNoChartMessage = "No playable dance-single four-lane chart found.";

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

// True when `b` may follow `a` as the chart order leaves them: raw times never
// fall and, among notes the order groups as simultaneous (within 1 us of the
// previous one), lanes never fall. A list where every neighbour passes is
// exactly a list the sort would leave as it is.
bool followsInChartOrder(const Note& a, const Note& b) {
    if (b.time < a.time) return false;
    return b.time - a.time > 0.000001 || static_cast<int32_t>(b.lane) >= static_cast<int32_t>(a.lane);
}

}  // namespace

std::vector<std::string_view> splitNoteLines(std::string_view text) {
    std::vector<std::string_view> lines;
    appendNoteLines(text, lines);
    return lines;
}

std::optional<std::vector<std::string>> splitNotesFields(std::string_view value) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t colon = value.find(':', start);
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
        auto parts = splitNotesFields(tag.value);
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

StepManiaNoteRows parseNoteRows(const StepManiaSection& section, const TimingData& timing, double leadIn) {
    StepManiaNoteRows result;
    const SkippedBeatSpans skipped = buildSkippedBeatSpans(timing);
    BeatTimeCursor cursor(timing);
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
    // Rows come in beat order and time never runs backwards over beats, so the
    // notes nearly always arrive in chart order; watching for that as they are
    // made spares big charts a sort.
    bool ordered = true;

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
            const double beat = 4.0 * static_cast<double>(r) / n + 4.0 * static_cast<double>(measureIndex);
            if (skipped.contains(beat)) continue;
            const double time = cursor.secondsAt(beat) + leadIn;
            // Extreme but finite timing values can still overflow; such a row
            // cannot be played, so it is dropped like an unreadable one.
            if (!std::isfinite(time)) continue;
            for (int lane = 0; lane < 4; ++lane) {
                const char c = row[static_cast<size_t>(lane)];
                if (c == '1' || c == '2' || c == '4') {
                    Note note;
                    note.lane = static_cast<Direction>(lane);
                    note.kind = NoteKind::Dance;
                    note.beat = beat;
                    note.time = time;
                    if (!result.notes.empty() && !followsInChartOrder(result.notes.back(), note)) ordered = false;
                    result.notes.push_back(note);
                    if (c != '1') holds[static_cast<size_t>(lane)] = {result.notes.size() - 1, true};
                } else if (c == '3') {
                    OpenHold& hold = holds[static_cast<size_t>(lane)];
                    if (hold.open) {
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

    if (!ordered) sortNotesInChartOrder(result.notes);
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
                                               std::string* error) {
    if (bytes.empty()) return fail(error, kUnreadableMessage);
    const std::string text = readChartText(bytes);
    const std::vector<StepManiaTag> tags = tokenizeStepManiaTags(text);
    const StepManiaSongTags songTags = buildSongTags(tags);
    const StepManiaFileKind kind =
        pathExtensionLower(sourcePath) == ".ssc" ? StepManiaFileKind::Ssc : StepManiaFileKind::Sm;
    std::vector<StepManiaSection> sections;
    if (kind == StepManiaFileKind::Ssc) sections = readSscSections(tags);
    if (sections.empty()) sections = readSmSections(tags);

    auto songTag = [&](std::string_view name) -> const std::string* {
        const auto found = songTags.find(name);
        return found == songTags.end() ? nullptr : &found->second;
    };
    const std::string* title = songTag("TITLE");
    const std::string* artist = songTag("ARTIST");
    const std::string* music = songTag("MUSIC");
    const std::string* banner = songTag("BANNER");
    const std::string* background = songTag("BACKGROUND");
    const double previewStart = tagAsDouble(songTags, "SAMPLESTART", 0);
    const double previewLength = tagAsDouble(songTags, "SAMPLELENGTH", 0);

    std::vector<Chart> charts;
    for (size_t i = 0; i < sections.size(); ++i) {
        const StepManiaSection& section = sections[i];
        if (!isPlayableDanceSingle(section)) continue;
        const TimingData timing = buildTimingData(songTags, section, kind);

        Chart chart;
        chart.title = title ? *title : sourcePath.stem().string();
        if (artist) chart.artist = *artist;
        chart.stepType = section.stepType;
        chart.difficulty = section.difficulty;
        chart.meter = section.meter;
        double minBpm = 0;
        double maxBpm = 0;
        for (const BeatValue& entry : timing.bpms) {
            if (!(entry.value > 0)) continue;
            minBpm = (minBpm > 0) ? std::min(minBpm, entry.value) : entry.value;
            maxBpm = std::max(maxBpm, entry.value);
        }
        if (!(maxBpm > 0)) minBpm = maxBpm = 60;
        chart.minBpm = minBpm;
        chart.maxBpm = maxBpm;
        chart.sourcePath = sourcePath;
        if (music) chart.musicPath = resolveChartAssetPath(sourcePath, *music);
        if (banner) chart.bannerPath = resolveChartAssetPath(sourcePath, *banner);
        if (background) chart.backgroundPath = resolveChartAssetPath(sourcePath, *background);
        chart.previewStart = previewStart > 0 ? previewStart : 0;
        chart.previewLength = previewLength > 0 ? previewLength : 0;
        chart.chartIndex = static_cast<int32_t>(i);
        chart.format = "StepMania";
        StepManiaNoteRows rows = parseNoteRows(section, timing, chart.audioLeadIn);
        if (rows.notes.empty()) continue;
        chart.notes = std::move(rows.notes);
        chart.firstNoteTime = rows.firstNoteTime;
        chart.lastNoteTime = rows.lastNoteTime;
        charts.push_back(std::move(chart));
    }
    if (charts.empty()) return fail(error, kNoChartMessage);
    return charts;
}

std::vector<Chart> loadStepManiaCharts(const std::filesystem::path& path, std::string* error) {
    const std::optional<std::filesystem::path> file = findStepManiaFile(path);
    if (!file) return fail(error, kNoFileMessage);
    const std::optional<std::string> bytes = readWholeFile(*file);
    if (!bytes || bytes->empty()) return fail(error, kUnreadableMessage);
    return loadStepManiaChartsFromText(*bytes, *file, error);
}

}  // namespace kestrove
