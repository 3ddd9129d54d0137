// Chart import: a chart file, or every chart file below a folder, read on
// every core into the library, then one sort and one save.
#include <algorithm>
#include <vector>

#include "content/chart_files.h"
#include "content/chart_library.h"
#include "content/chart_read_pool.h"
#include "core/number_text.h"

namespace kestrove {

namespace fs = std::filesystem;

// Each note starts with a space because importPathMessage appends this text straight after a
// finished sentence.
std::string importResultNotes(const ImportResult& result) {
    std::string note;
    const std::vector<fs::path>& folders = result.unreadableFolders;
    if (!folders.empty()) {
        note = " Could not read " + formatInt(static_cast<int64_t>(folders.size())) +
               (folders.size() == 1 ? " folder: " : " folders: ");
        // At most three folders are named and the rest are counted: five unreadable folders give
        // three paths, then " and 2 more".
        const size_t named = std::min<size_t>(folders.size(), 3);
        for (size_t i = 0; i < named; ++i) {
            if (i > 0) note += ", ";
            note += folders[i].string();
        }
        if (folders.size() > named) note += " and " + formatInt(static_cast<int64_t>(folders.size() - named)) + " more";
        note += ".";
    }
    // No full stop is added after the reason, so the text ends however the reason ends.
    if (!result.saveError.empty()) note += " " + librarySaveFailureText(result.saveError);
    return note;
}

std::string librarySaveFailureText(const std::string& reason) { return "The library could not be saved: " + reason; }

void addImportCounts(ImportResult& total, const ImportResult& part) {
    total.newCount += part.newCount;
    total.updatedCount += part.updatedCount;
    total.skippedCount += part.skippedCount;
    total.unreadableFolders.insert(total.unreadableFolders.end(), part.unreadableFolders.begin(),
                                   part.unreadableFolders.end());
    // The latest failure wins, and a part that saved without error leaves an earlier failure in
    // place. The part's message is not carried over.
    if (!part.saveError.empty()) total.saveError = part.saveError;
}

std::string importPathMessage(const ImportResult& result) {
    std::string message = result.message;
    // A message already set replaces the counts entirely. importPath stores the returned text back
    // in the result, so passing that result in again would repeat the notes.
    if (message.empty()) {
        message = "Imported " + formatInt(result.newCount) + " new, updated " + formatInt(result.updatedCount) +
                  ", skipped " + formatInt(result.skippedCount) + ".";
    }
    return message + importResultNotes(result);
}

// Leaves the library unsorted and unsaved; sortAndSaveAfterImport has to follow once the last file
// is in.
void ChartLibrary::importChartFile(const fs::path& file, ImportResult& result) {
    std::string ignored;
    const std::vector<Chart> charts = loadChartsFromFile(file, &ignored);
    if (charts.empty()) {
        ++result.skippedCount;
        return;
    }
    for (const Chart& chart : charts) addOrUpdate(chart, result.newCount, result.updatedCount);
}

void applyChartReadStep(ChartLibrary& library, ChartReadStep& step, ImportResult& result) {
    switch (step.kind) {
        case ChartReadStep::Kind::ChartFile:
            if (step.rows.empty()) ++result.skippedCount;
            // Counts are per chart, not per file: a file with three new charts adds three to
            // newCount. If two rows share an id, the second replaces the first and counts as
            // updated.
            for (SongRecord& row : step.rows) library.addOrUpdateRow(std::move(row), result.newCount, result.updatedCount);
            step.rows.clear();
            break;
        case ChartReadStep::Kind::UnreadableFolder:
            // Noted and passed over, so one locked folder does not hide the rest of a library.
            result.unreadableFolders.push_back(step.path);
            ++result.skippedCount;
            break;
        case ChartReadStep::Kind::NotAChartFile:
            ++result.skippedCount;
            break;
        case ChartReadStep::Kind::RootDone:
            if (!step.rootWalked) {
                result.message = "Path was not a chart file or folder.";
                ++result.skippedCount;
            }
            break;
    }
}

ImportResult ChartLibrary::importPath(const fs::path& input) {
    ImportResult result;
    ChartReadPool pool;
    startChartReads(pool, {input}, chartReadWorkerCount());
    ChartReadStep step;
    while (nextChartRead(pool, step, true) == ChartReadStatus::Step) applyChartReadStep(*this, step, result);
    // Must come before the message is built, since importPathMessage reads the saveError set here.
    sortAndSaveAfterImport(result);
    result.message = importPathMessage(result);
    return result;
}

void ChartLibrary::sortAndSaveAfterImport(ImportResult& result) {
    // Sorting first writes the rows in library order, so loadEntries can find them already ordered
    // at the next start.
    sortEntries();
    // Returns with saveError still empty, so the import's message cannot mention a background save
    // that fails later.
    if (saveInBackground) {
        saveWanted = true;
        return;
    }
    std::string saveError;
    // importResultNotes takes an empty saveError as success, so a failure without a reason still
    // needs some text.
    if (!save(&saveError)) result.saveError = saveError.empty() ? "unknown error." : saveError;
}

}  // namespace kestrove
