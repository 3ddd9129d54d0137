// The StepMania chart reader: one .sm or .ssc song file in, its four-lane
// dance-single charts out, each with its timing resolved to play-clock seconds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart.h"
#include "engine/chart_limits.h"
#include "engine/stepmania_text.h"
#include "engine/stepmania_timing.h"

namespace kestrove {

// Notes of one chart block, sorted in chart order and numbered 1..n, with the
// first note time and the latest note end (both 0 without notes).
struct StepManiaNoteRows {
    std::vector<Note> notes;
    double firstNoteTime = 0;
    double lastNoteTime = 0;
};

// Caps that keep a hostile file from taking the machine's memory: the file's
// bytes (the limit every reader shares) and its chart blocks (playable or
// not). Texts and note ends are held to the limits of engine/chart_limits.h.
constexpr size_t kStepManiaMaxFileBytes = kChartMaxFileBytes;
constexpr size_t kStepManiaMaxChartBlocks = 1000;

// What one read cost, so tests can check the work stays linear in the file.
struct StepManiaReadWork {
    size_t timingBuilds = 0;  // distinct timings built (charts share equal ones)
    size_t timingSteps = 0;   // timing events walked to place the notes
};

// Every playable chart of the file (or of the song file found in a folder).
// A chart whose difficulty or step type is too long or whose notes end too
// late is left out, as an unplayable one is; a song text (title, artist,
// music, banner, background) that is too long refuses the whole file. Empty
// on failure, with `error` (when given) set to "No .sm or .ssc chart file
// found.", "Chart file is empty or could not be read.", "No playable
// dance-single four-lane chart found." or, past a cap, "Chart file is larger
// than 32 MiB.", "Chart file has more than 1,000 charts." or the sentence of
// engine/chart_limits.h that the first chart left out was refused with.
std::vector<Chart> loadStepManiaCharts(const std::filesystem::path& path, std::string* error = nullptr);

// The same for file bytes already in memory; `sourcePath` names the file (its
// extension picks .ssc or .sm rules, its folder holds the chart's assets).
// `work`, when given, receives what the read cost.
std::vector<Chart> loadStepManiaChartsFromText(std::string_view bytes, const std::filesystem::path& sourcePath,
                                               std::string* error = nullptr, StepManiaReadWork* work = nullptr);

// A regular file as it is, whatever its extension; in a folder (not
// recursive) the first .ssc listed, else the first .sm; else empty.
std::optional<std::filesystem::path> findStepManiaFile(const std::filesystem::path& path);

// One section per NOTES tag whose value has the six ':'-separated parts.
std::vector<StepManiaSection> readSmSections(const std::vector<StepManiaTag>& tags);

// One section per NOTEDATA block that has NOTES (or NOTES2, the rows of a
// keysounded chart), with the block's own timing tags; empty when the file has
// none (then it is read as .sm).
std::vector<StepManiaSection> readSscSections(const std::vector<StepManiaTag>& tags);

// The six parts of a .sm NOTES value (the first five trimmed, the note data as
// it is), or empty with fewer than five ':'. A colon at one of the rising
// `literalColons` positions (an escaped one) separates nothing.
std::optional<std::vector<std::string>> splitNotesFields(std::string_view value,
                                                         const std::vector<size_t>& literalColons = {});

// Four columns in the first non-empty measure's first row (a keysound "[n]"
// or attack "{...}" belongs to its column), and a step type that is empty,
// "dance-single" or holds "single" (any case).
bool isPlayableDanceSingle(const StepManiaSection& section);

// The section's rows, each on its nearest 1/48-beat row, turned into notes at
// their play-clock times. Rows in fake spans, and in warp spans unless a stop
// or delay sits on the row, play nothing but still end their lanes' holds;
// rows whose time is not a finite number give nothing.
StepManiaNoteRows parseNoteRows(const StepManiaSection& section, const TimingData& timing, double leadIn);

// The trimmed, non-empty lines of a text (views into it).
std::vector<std::string_view> splitNoteLines(std::string_view text);

// An asset named by the chart, inside the chart's own folder; empty when the
// value is empty or would leave that folder (rooted, drive, UNC or "..").
std::filesystem::path resolveChartAssetPath(const std::filesystem::path& chartFile, std::string_view value);

}  // namespace kestrove
