// The chart package: one or more charts (as hex-coded snapshots) with the
// music, banner and background files they name (hex-coded), in one text, so a
// chart can be shared with a machine that lacks the song.
//
// Text: "KESTROVE_PACKAGE<TAB>1", one "CHART<TAB>hex(snapshot)" line per chart,
// then "ASSET<TAB>role<TAB>sourcePath<TAB>fileName<TAB>hex(bytes)" lines (the
// three names percent-escaped). A bare snapshot text also reads as a package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chart.h"

namespace kestrove {

// The asset files of one package total at most this much content.
inline constexpr uint64_t kPackageAssetBudget = uint64_t{64} << 20;
// What the reader accepts beyond the asset budget, so that a hostile package
// cannot make it build unbounded values.
inline constexpr size_t kPackageMaxChartBytes = size_t{32} << 20;  // decoded snapshots, all charts together
inline constexpr size_t kPackageMaxCharts = 256;
inline constexpr size_t kPackageMaxAssets = 256;
inline constexpr size_t kPackageMaxTextBytes = 2 * (kPackageAssetBudget + kPackageMaxChartBytes) + (size_t{1} << 20);

struct PackageAsset {
    std::string role;                  // "music", "banner" or "background"
    std::filesystem::path sourcePath;  // absolute path on the sending machine
    std::filesystem::path fileName;    // name without folder
    std::string bytes;                 // the whole file
};

struct ChartPackage {
    std::vector<Chart> charts;
    std::vector<PackageAsset> assets;
};

// The package text of the charts with their music, banner and background
// files, each file once and within kPackageAssetBudget. Only regular files
// inside the folder of the chart that names them are packed; any other file
// (missing, empty, outside that folder, too large) is left out silently and
// the charts keep their paths. Cannot fail.
std::string writeChartPackage(const std::vector<Chart>& charts);

// Appends at most one ASSET line for `file` with `role`: nothing when the path
// is empty, already written (by absolute normal path, recorded in
// `writtenKeys`), outside `chartFolder`, not a regular file, empty, larger than
// `remainingBudget` or not read whole. A written file lowers the budget.
void writePackageAssets(std::string& out, std::set<std::string>& writtenKeys, std::string_view role,
                        const std::filesystem::path& file, const std::filesystem::path& chartFolder,
                        uint64_t& remainingBudget);

// Reads a package text (or a bare snapshot text as a package of one chart).
// An asset line that is unreadable, over a cap, over the asset budget or with
// a role, source path or file name past the shared text limit
// (engine/chart_limits.h) is dropped; a chart past the shared limits fails the
// whole read with the snapshot reader's sentence. On failure: empty, and `error` (when given) receives "Package chart
// payload was not readable.", the snapshot reader's message, "Chart package
// header missing.", "Chart package had no charts." or "Chart package is too
// large.".
std::optional<ChartPackage> parseChartPackage(std::string_view text, std::string* error = nullptr);

// Every byte as two lower-case hex digits.
std::string hexEncode(std::string_view bytes);

// Two hex digits (either case) per byte; empty for an odd length or any other
// character. The empty text gives empty bytes.
std::optional<std::string> hexDecode(std::string_view text);

}  // namespace kestrove
