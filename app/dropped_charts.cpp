/*
 * Feeds dropped chart paths to one library scan at a time and keeps its progress on the shared
 * status line. A finished scan makes room for the oldest waiting drop within the same poll, so a
 * scan is running whenever drops wait.
 */
#include "app/dropped_charts.h"

#include <utility>

#include "core/number_text.h"

namespace kestrove {

namespace {

std::string progressText(const DroppedChartImports& imports) {
    const int32_t found = libraryScanProgress(imports.scan).chartsFound;
    return "Importing dropped charts: " + formatInt(found) + (found == 1 ? " chart" : " charts") + " found so far.";
}

void showProgress(DroppedChartImports& imports, std::string& statusLine) {
    imports.progressShown = progressText(imports);
    statusLine = imports.progressShown;
}

}  // namespace

void queueDroppedCharts(DroppedChartImports& imports, std::vector<std::filesystem::path> paths,
                        std::string& statusLine) {
    if (paths.empty()) return;
    if (imports.scan.running) {
        imports.waiting.push_back(std::move(paths));
    } else {
        startLibraryScan(imports.scan, std::move(paths));
    }
    // For a queued drop this shows the count of the import already running.
    showProgress(imports, statusLine);
}

std::optional<std::string> pollDroppedCharts(DroppedChartImports& imports, ChartLibrary& library,
                                             std::string& statusLine) {
    if (!imports.scan.running) return std::nullopt;
    const std::optional<ImportResult> done = pollLibraryScan(imports.scan, library);
    if (!done) {
        // An equal text means nobody has written to the line since the last progress, so it may be
        // replaced.
        if (statusLine == imports.progressShown) showProgress(imports, statusLine);
        return std::nullopt;
    }
    // Taken out before the next scan starts in the same job object.
    ImportResult last = std::move(imports.scan.lastRoot);
    last.saveError = done->saveError;
    if (!imports.waiting.empty()) {
        startLibraryScan(imports.scan, std::move(imports.waiting.front()));
        imports.waiting.pop_front();
    }
    // With this empty, a finished import's text on the status line does not match, so the next
    // import's progress leaves it standing.
    imports.progressShown.clear();
    return importPathMessage(last);
}

bool droppedChartsPending(const DroppedChartImports& imports) { return imports.scan.running; }

void stopDroppedCharts(DroppedChartImports& imports) {
    stopLibraryScan(imports.scan);
    imports.waiting.clear();
    imports.progressShown.clear();
}

}  // namespace kestrove
