/*
 * Picks the chart reader by lower-cased file extension and returns whatever charts it yields.
 * Snapshot files are handled here: size check, read, parse, then the source path and format are
 * filled in.
 */
#include "content/chart_files.h"

#include <system_error>
#include <utility>

#include "core/atomic_file.h"
#include "core/text.h"
#include "engine/chart_snapshot.h"
#include "engine/osu_reader.h"
#include "engine/stepmania_reader.h"

namespace kestrove {

std::filesystem::path normalizeImportPath(const std::filesystem::path& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Falls back to the path as given, so callers must not rely on the result being absolute.
    if (ec) return path;
    return absolute.lexically_normal();
}

bool isChartFile(const std::filesystem::path& path) {
    const std::string extension = pathExtensionLower(path);
    // Keep this list in step with the branches of loadChartsFromFile.
    return extension == ".sm" || extension == ".ssc" || extension == ".osu" || extension == ".kvc";
}

std::vector<Chart> loadChartsFromFile(const std::filesystem::path& path, std::string* error) {
    const std::string extension = pathExtensionLower(path);
    if (extension == ".sm" || extension == ".ssc") return loadStepManiaCharts(path, error);
    if (extension == ".osu") return loadOsuChart(path, error);
    if (extension == ".kvc") {
        // The snapshot reader refuses texts above its cap; do not read more than that.
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // The error test must come first: a failed size query returns the largest possible value,
        // which would read as too large. Such a file goes on to the read below.
        if (!ec && size > kSnapshotMaxBytes) {
            if (error) *error = "Chart snapshot is too large.";
            return {};
        }
        const auto text = readWholeFile(path);
        if (!text) {
            if (error) *error = "Could not open transferred chart snapshot.";
            return {};
        }
        std::optional<Chart> chart = parseChartSnapshot(*text, error);
        if (!chart) return {};
        chart->sourcePath = normalizeImportPath(path);
        chart->format = "Kestrove Transfer";
        std::vector<Chart> charts;
        charts.push_back(std::move(*chart));
        return charts;
    }
    // An unknown extension gives an empty list and leaves the error text untouched.
    return {};
}

}  // namespace kestrove
