/*
 * Turns charts and their media files into one text of tab-separated lines, and back. The writer
 * puts a header first, then a CHART line per chart holding its snapshot in hex, then ASSET lines,
 * with one key set and one byte budget shared by all charts. Hex and percent escapes keep tabs and
 * line breaks out of the fields. The reader tests sizes before it decodes; a bad chart refuses the
 * whole package, while a bad asset is only dropped.
 */
#include "engine/chart_package.h"

#include <system_error>

#include "core/atomic_file.h"
#include "core/path_safety.h"
#include "core/text.h"
#include "engine/chart_limits.h"
#include "engine/chart_snapshot.h"
#include "engine/chart_text.h"

namespace kestrove {

namespace {

constexpr const char* kHeader = "KESTROVE_PACKAGE";
constexpr const char* kSnapshotHeader = "KESTROVE_CHART";
constexpr const char* kPayloadUnreadable = "Package chart payload was not readable.";
constexpr const char* kHeaderMissing = "Chart package header missing.";
constexpr const char* kNoCharts = "Chart package had no charts.";
constexpr const char* kTooLarge = "Chart package is too large.";

std::optional<ChartPackage> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

// Appends to what the string already holds and grows it once, so large payloads need no second
// buffer.
void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const size_t start = out.size();
    out.resize(start + bytes.size() * 2);
    char* cursor = out.data() + start;
    for (char c : bytes) {
        // Without the cast a negative char would index before the digit table. Byte 0x4f becomes
        // "4" and "f".
        const auto byte = static_cast<unsigned char>(c);
        *cursor++ = kDigits[byte >> 4];
        *cursor++ = kDigits[byte & 15];
    }
}

}  // namespace

std::string hexEncode(std::string_view bytes) {
    std::string out;
    appendHex(out, bytes);
    return out;
}

// Takes both digit cases that hexDigitValue accepts; "4f" gives 4 * 16 + 15 = 79. An odd length or
// a single bad digit refuses the whole text, while empty text decodes to an empty string.
std::optional<std::string> hexDecode(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out[i] = static_cast<char>(high * 16 + low);
    }
    return out;
}

// Appends at most one ASSET line. A file that fails a check is passed over silently, and the
// output, key set and budget change only once all checks have passed.
void writePackageAssets(std::string& out, std::set<std::string>& writtenKeys, std::string_view role,
                        const std::filesystem::path& file, const std::filesystem::path& chartFolder,
                        uint64_t& remainingBudget) {
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::path keyPath = std::filesystem::absolute(file, ec);
    // Normalizing gives different spellings of one path, such as "a/../b" and "b", the same key,
    // so a file shared by several charts is written once.
    keyPath = ec ? file : keyPath.lexically_normal();
    const std::string key = keyPath.string();
    if (key.empty() || writtenKeys.count(key) != 0) return;
    // A package leaves the machine, so it carries only files the chart's own
    // folder holds: a received or hand-edited chart naming any other file
    // (through its path or through a link) must not ship that file to a peer.
    if (chartFolder.empty()) return;
    const std::filesystem::path realFile = std::filesystem::canonical(keyPath, ec);
    if (ec) return;
    const std::filesystem::path realFolder = std::filesystem::canonical(chartFolder, ec);
    if (ec || !isPathInside(realFile, realFolder)) return;
    if (!std::filesystem::is_regular_file(realFile, ec)) return;
    const uintmax_t size = std::filesystem::file_size(realFile, ec);
    // The error is tested first because a failed file_size returns a huge value. Empty files are
    // left out, and one over the budget leaves it intact for smaller files.
    if (ec || size == 0 || size > remainingBudget) return;
    const std::optional<std::string> bytes = readWholeFile(realFile);
    // The file may change between the size query and the read; a mismatch would make the budget
    // wrong.
    if (!bytes || bytes->size() != size) return;

    writtenKeys.insert(key);
    remainingBudget -= size;
    out += "ASSET\t";
    out += percentEscape(role);
    out += '\t';
    out += percentEscape(key);
    out += '\t';
    out += percentEscape(keyPath.filename().string());
    out += '\t';
    appendHex(out, *bytes);
    out += '\n';
}

std::string writeChartPackage(const std::vector<Chart>& charts) {
    std::string out = std::string(kHeader) + "\t1\n";
    for (const Chart& chart : charts) {
        out += "CHART\t";
        appendHex(out, writeChartSnapshot(chart));
        out += '\n';
    }
    // Files are offered in chart order, music before images, so earlier charts have first claim on
    // the budget.
    uint64_t budget = kPackageAssetBudget;
    std::set<std::string> writtenKeys;
    for (const Chart& chart : charts) {
        const std::filesystem::path folder = chart.sourcePath.parent_path();
        writePackageAssets(out, writtenKeys, "music", chart.musicPath, folder, budget);
        writePackageAssets(out, writtenKeys, "banner", chart.bannerPath, folder, budget);
        writePackageAssets(out, writtenKeys, "background", chart.backgroundPath, folder, budget);
    }
    return out;
}

std::optional<ChartPackage> parseChartPackage(std::string_view text, std::string* error) {
    // A bare snapshot is accepted as a package of one chart without assets. The 14 characters are
    // the length of the snapshot header.
    if (text.size() >= 14 && startsWith(text, kSnapshotHeader)) {
        std::optional<Chart> chart = parseChartSnapshot(text, error);
        if (!chart) return std::nullopt;
        ChartPackage package;
        package.charts.push_back(std::move(*chart));
        return package;
    }
    if (text.size() > kPackageMaxTextBytes) return fail(error, kTooLarge);

    ChartPackage package;
    bool headerSeen = false;
    size_t chartBytes = 0;
    uint64_t assetBudget = kPackageAssetBudget;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Views, as splitTabFields splits: an asset payload can be over a
        // hundred megabytes and is decoded straight from the text.
        const std::vector<std::string_view> fields = splitChartFields(line, '\t');
        if (fields.empty()) continue;
        if (fields[0] == kHeader) {
            headerSeen = true;
        } else if (fields[0] == "CHART" && fields.size() >= 2) {
            // Two hex digits make one byte, so half the field length is the decoded size, known
            // before anything is allocated. The subtraction cannot wrap, because each accepted
            // chart fitted in what was left.
            if (package.charts.size() >= kPackageMaxCharts ||
                fields[1].size() / 2 > kPackageMaxChartBytes - chartBytes) {
                return fail(error, kTooLarge);
            }
            const std::optional<std::string> snapshot = hexDecode(fields[1]);
            if (!snapshot) return fail(error, kPayloadUnreadable);
            chartBytes += snapshot->size();
            std::string snapshotError;
            std::optional<Chart> chart = parseChartSnapshot(*snapshot, &snapshotError);
            if (!chart) return fail(error, snapshotError);
            package.charts.push_back(std::move(*chart));
        } else if (fields[0] == "ASSET" && fields.size() >= 5) {
            // Skips instead of stopping, so CHART lines after the last accepted asset are still
            // read.
            if (package.assets.size() >= kPackageMaxAssets) continue;
            // An escape is three bytes for one, so a longer field cannot unescape to a text that fits.
            constexpr size_t kMaxEscaped = 3 * kChartMaxTextBytes;
            if (fields[1].size() > kMaxEscaped || fields[2].size() > kMaxEscaped || fields[3].size() > kMaxEscaped) {
                continue;
            }
            std::string role = percentUnescape(fields[1]);
            std::string sourcePath = percentUnescape(fields[2]);
            std::string fileName = percentUnescape(fields[3]);
            // The earlier length test only bounds the work of unescaping; the real limit applies
            // to the unescaped texts.
            if (!chartTextsFit({role, sourcePath, fileName})) continue;
            // An asset too big for the remaining budget is dropped, but a smaller one later can
            // still fit.
            if (fields[4].size() / 2 > assetBudget) continue;
            std::optional<std::string> bytes = hexDecode(fields[4]);
            if (!bytes) continue;
            assetBudget -= bytes->size();
            PackageAsset asset;
            asset.role = std::move(role);
            asset.sourcePath = std::filesystem::path(std::move(sourcePath));
            asset.fileName = std::filesystem::path(std::move(fileName));
            asset.bytes = std::move(*bytes);
            package.assets.push_back(std::move(asset));
        }
    }
    // Checked after the loop, so the header may stand on any line, and empty text reports a
    // missing header before missing charts.
    if (!headerSeen) return fail(error, kHeaderMissing);
    if (package.charts.empty()) return fail(error, kNoCharts);
    return package;
}

}  // namespace kestrove
