// Charts and folders dropped on the window, imported in the background as
// the first-run scan imports (first_run_scan): read on every core, added a
// slice per frame, sorted and saved in steps, so a drop into a library of
// any size never holds up a frame. The chart paths of one drop are one
// import; a drop while one runs waits its turn, so imports end in the order
// of their drops.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/first_run_scan.h"
#include "content/chart_library.h"

namespace kestrove {

struct DroppedChartImports {
    LibraryScanJob scan;
    std::deque<std::vector<std::filesystem::path>> waiting;  // later drops, in drop order
    std::string progressShown;  // the running import's text as last put on the status line
};

// Starts importing the chart paths of one drop, or queues them while
// another drop's import runs; the status line then shows the progress.
void queueDroppedCharts(DroppedChartImports& imports, std::vector<std::filesystem::path> paths,
                        std::string& statusLine);

// Once a frame, main thread: moves the running import on. When it ends, the
// next drop's import starts and the finished one's text is returned: that of
// its last path as ChartLibrary::importPath words it (the text a drop of
// several paths left when each was imported in turn), with a failed save.
// Meanwhile the progress is kept up to date on the status line, unless
// something else has been put there since.
std::optional<std::string> pollDroppedCharts(DroppedChartImports& imports, ChartLibrary& library,
                                             std::string& statusLine);

// True while an import runs or waits.
bool droppedChartsPending(const DroppedChartImports& imports);

// Ends the running import and forgets the waiting ones (shutdown); the rows
// already added stay, for the next save. Safe when nothing runs.
void stopDroppedCharts(DroppedChartImports& imports);

}  // namespace kestrove
