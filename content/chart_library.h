// The chart library: the index of every imported chart ("maps.tsv") and the
// local scores ("scores.tsv") of the data folder, with the imports that add
// rows and the loads that read a row's chart again from its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/library_id_index.h"
#include "content/library_save.h"
#include "content/local_scores.h"
#include "content/song_record.h"
#include "engine/chart.h"
#include "engine/chart_package.h"
#include "engine/match_types.h"

namespace kestrove {

// The outcome of one import: what the status line shows.
struct ImportResult {
    int32_t newCount = 0;      // rows appended
    int32_t updatedCount = 0;  // rows replaced by a chart of the same id
    int32_t skippedCount = 0;  // files or paths that gave no chart, unreadable folders
    std::string message;
    // Folders the walk could not open or list (each also counted as skipped).
    std::vector<std::filesystem::path> unreadableFolders;
    // Why the library could not be saved after the import; empty when it was.
    std::string saveError;
};

// What the status line adds after the counts: the unreadable folders (the
// first three named) and a failed save; empty when there is neither.
std::string importResultNotes(const ImportResult& result);
// The status text of a library that could not be saved, for this reason.
std::string librarySaveFailureText(const std::string& reason);
// Adds the counts and unreadable folders of one import to a total, and its
// save error when it has one.
void addImportCounts(ImportResult& total, const ImportResult& part);
// The status text of the import of one path: its counts, or the message it
// already holds (a path that was neither a file nor a folder), then the notes.
std::string importPathMessage(const ImportResult& result);

// The library row of one loaded chart: its fingerprint as id, "Chart" for an
// empty difficulty, the paths normalised. Safe on any thread.
SongRecord songRecordOf(const Chart& chart);

struct ChartLibrary;
struct ChartReadStep;

// The library order worked out for the rows as they were (planSort), to be
// applied in a later step (applySort) while they have not changed, or a
// share at a time (applySortStep), the plan then following each share.
struct LibrarySortPlan {
    uint64_t generation = 0;     // of the rows it was made for
    size_t rowCount = 0;
    size_t sortedRows = 0;       // rows at the start already in order
    // The positions of the rows still to place, in library order: the rows
    // after the sorted ones (and up to them, the rows after are in place).
    std::vector<size_t> tailOrder;
    // For each row of tailOrder, the sorted row it goes before (sortedRows:
    // after the last); equal sorted rows stay in front of it.
    std::vector<size_t> insertAt;
};

enum class LibrarySortStep {
    Stale,  // the rows changed since the plan: nothing moved
    Moved,  // a share is in place; more to come
    Done,   // the library is in order
};

// Applies one step of a chart read (chart_read_pool) to the library and the
// counts: a file's rows added or updated, or it counted as skipped; an
// unreadable folder noted and counted as skipped; a root that was neither a
// file nor a folder counted as skipped, with the message that says so.
void applyChartReadStep(ChartLibrary& library, ChartReadStep& step, ImportResult& result);

struct ChartLibrary {
    std::filesystem::path dataRoot;
    std::filesystem::path mapsPath;    // dataRoot / "maps.tsv"
    std::filesystem::path scoresPath;  // dataRoot / "scores.tsv"
    std::vector<SongRecord> entries;   // library order after every import
    std::vector<ScoreRecord> scores;   // highest score first after every addScore
    // Position of the first row of each id, kept by the functions below so an
    // import costs O(1) per chart and a sort keeps it; rebuilt whenever it no
    // longer fits `entries` (another count or generation).
    mutable LibraryIdIndex idIndex;
    mutable size_t indexedCount = 0;  // rows the index covers; any other count forces a rebuild
    mutable uint64_t indexedGeneration = 0;
    // Raised by every function here that changes `entries`, so a view built on
    // row indices can tell it is stale even when the count stayed the same.
    // Code that edits `entries` directly must raise it too.
    uint64_t generation = 0;
    // Rows at the start known to be in library order, while orderedGeneration
    // is the generation: a sort then only looks at the rows after them.
    size_t orderedRows = 0;
    uint64_t orderedGeneration = 0;
    // A save being written by a worker (library_save); every save waits for it.
    LibraryFileWrite pendingWrite;
    // Set by the shell once its frame loop runs: an import then leaves its
    // save to the shell's background save, asked for in `saveWanted`
    // (stepWantedLibrarySave), instead of writing the files at once.
    bool saveInBackground = false;
    bool saveWanted = false;
    LibrarySaveSlices wantedSave;

    // Sets the paths, creates the folder, loads both files; true when either
    // file could be read.
    bool open(const std::filesystem::path& dataFolder);
    // Replaces `entries` with the rows of "maps.tsv" (15 or 11 columns); false
    // when the file cannot be read, leaving the list empty.
    bool loadEntries();
    // Rewrites "maps.tsv", then "scores.tsv", each atomically; false with the
    // reason in `error` when either could not be written (the old file stays whole).
    bool save(std::string* error = nullptr);

    // Adds or replaces the row of one loaded chart, counting it as new or updated.
    void addOrUpdate(const Chart& chart, int32_t& newCount, int32_t& updatedCount);
    // The same for a row already made by songRecordOf.
    void addOrUpdateRow(SongRecord row, int32_t& newCount, int32_t& updatedCount);
    // A copy of the first row with this id.
    std::optional<SongRecord> findById(std::string_view id) const;
    // Stable sort into library order: title, meter, difficulty (bytes, unsigned).
    void sortEntries();
    // sortEntries in two steps that each take a share of the time: the order
    // of the rows out of place, then moving the rows there. applySort does
    // nothing and gives false when the rows changed since the plan.
    LibrarySortPlan planSort() const;
    bool applySort(const LibrarySortPlan& plan);
    // applySort a share at a time: each call moves at most about `rows` of
    // the sorted rows, with the rows still to place, and leaves every row in
    // the library once, in order but for the rows still to place, which stay
    // side by side; the plan then describes what is left.
    LibrarySortStep applySortStep(LibrarySortPlan& plan, size_t rows);

    // Reads the row's file again and returns the chart with the row's id, else
    // the chart at the row's chartIndex; nothing otherwise, with the reason in
    // `error` (empty for a file without a reader).
    std::optional<Chart> loadChartForEntry(const SongRecord& entry, std::string* error = nullptr) const;
    // Every chart of the row's song: its own file and the files of rows with
    // the same title and artist in the same folder, each chart once.
    std::vector<Chart> loadSongCharts(const SongRecord& entry, std::string* error = nullptr) const;

    // Imports a chart file or every chart file below a folder, sorts and saves.
    ImportResult importPath(const std::filesystem::path& path);
    // The end of an import: sorts, then saves (a failure's reason in the
    // result's saveError) or, with saveInBackground, asks for the save.
    void sortAndSaveAfterImport(ImportResult& result);
    // One chart file of an import: its charts added or updated, or one skipped.
    void importChartFile(const std::filesystem::path& file, ImportResult& result);

    // Stores a chart received alone as "network_maps/<id>.kvc" and adds its
    // row; nothing on failure, with the counts and reason in `result`. The
    // chart's music, banner and background paths name the sender's files and
    // are cleared.
    std::optional<SongRecord> importTransferredChart(const Chart& chart, ImportResult* result = nullptr);
    // Stores a received package under "network_maps/<package id>": its files
    // in "assets", its charts as snapshots pointing at those files (a path that
    // matches no file of the package is cleared). Returns the row of the
    // preferred id when the library has it, else the first chart stored.
    std::optional<SongRecord> importTransferredPackage(const ChartPackage& package, std::string_view preferredChartId,
                                                       ImportResult* result = nullptr);

    // Appends one local score (timestamp now) and re-sorts, highest first.
    void addScore(std::string_view chartId, MatchMode mode, int32_t score, int32_t maxCombo, int32_t health);
    // The same for a library row, as a single-player score.
    void addScore(const SongRecord& entry, int32_t score, int32_t maxCombo, int32_t health);
    // The n best scores of one chart, highest first, equal scores in stored order.
    std::vector<ScoreRecord> topScores(std::string_view chartId, int32_t n) const;
    std::vector<ScoreRecord> topScores(const SongRecord& entry, int32_t n) const;
    // Replaces `scores` with the rows of "scores.tsv"; false when it cannot be read.
    bool loadScores();
    // Rewrites "scores.tsv" atomically; false with the reason in `error` on failure.
    bool saveScores(std::string* error = nullptr);

    // Position of the first row with this id, or -1.
    int64_t indexOfId(std::string_view id) const;
};

}  // namespace kestrove
