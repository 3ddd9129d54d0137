// Chart import: a chart file, or every chart file below a folder, into the
// library, then one sort and one save.
#include <algorithm>
#include <functional>
#include <system_error>
#include <vector>

#include "content/chart_files.h"
#include "content/chart_library.h"
#include "core/number_text.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

struct FolderWalk {
    fs::directory_iterator next;
    fs::path folder;
};

}  // namespace

std::string importResultNotes(const ImportResult& result) {
    std::string note;
    const std::vector<fs::path>& folders = result.unreadableFolders;
    if (!folders.empty()) {
        note = " Could not read " + formatInt(static_cast<int64_t>(folders.size())) +
               (folders.size() == 1 ? " folder: " : " folders: ");
        const size_t named = std::min<size_t>(folders.size(), 3);
        for (size_t i = 0; i < named; ++i) {
            if (i > 0) note += ", ";
            note += folders[i].string();
        }
        if (folders.size() > named) note += " and " + formatInt(static_cast<int64_t>(folders.size() - named)) + " more";
        note += ".";
    }
    if (!result.saveError.empty()) note += " The library could not be saved: " + result.saveError;
    return note;
}

void ChartLibrary::importChartFile(const fs::path& file, ImportResult& result) {
    std::string ignored;
    const std::vector<Chart> charts = loadChartsFromFile(file, &ignored);
    if (charts.empty()) {
        ++result.skippedCount;
        return;
    }
    for (const Chart& chart : charts) addOrUpdate(chart, result.newCount, result.updatedCount);
}

bool walkChartFiles(const fs::path& path, ImportResult& result, const std::function<bool(const fs::path&)>& onFile) {
    std::vector<fs::path>& unreadable = result.unreadableFolders;

    // A folder that cannot be opened or listed is noted and passed over, so one
    // locked folder does not hide the rest of a library.
    std::vector<FolderWalk> stack;
    auto enter = [&](const fs::path& folder) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            unreadable.push_back(folder);
            ++result.skippedCount;
            return;
        }
        stack.push_back({std::move(it), folder});
    };

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!ec && fs::is_regular_file(status)) {
        if (isChartFile(path)) {
            onFile(path);
        } else {
            ++result.skippedCount;
        }
        return true;
    }
    if (ec || !fs::is_directory(status)) return false;
    enter(path);
    while (!stack.empty()) {
        FolderWalk& top = stack.back();
        if (top.next == fs::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        const fs::directory_entry entry = *top.next;
        std::error_code step;
        top.next.increment(step);
        if (step) {
            unreadable.push_back(top.folder);
            ++result.skippedCount;
            stack.pop_back();
        }
        std::error_code typeError;
        const bool isLink = entry.is_symlink(typeError);
        if (typeError) continue;
        // Links are never entered (a link to a parent would loop); a link to
        // a chart file counts as the file.
        if (!isLink && entry.is_directory(typeError)) {
            if (!typeError) enter(entry.path());
            continue;
        }
        if (entry.is_regular_file(typeError) && !typeError && isChartFile(entry.path())) {
            if (!onFile(entry.path())) return true;
        }
    }
    return true;
}

ImportResult ChartLibrary::importPath(const fs::path& input) {
    ImportResult result;
    const bool walked = walkChartFiles(normalizeImportPath(input), result, [&](const fs::path& file) {
        importChartFile(file, result);
        return true;
    });
    if (!walked) {
        result.message = "Path was not a chart file or folder.";
        ++result.skippedCount;
    }

    sortEntries();
    std::string saveError;
    if (!save(&saveError)) result.saveError = saveError.empty() ? "unknown error." : saveError;
    if (result.message.empty()) {
        result.message = "Imported " + formatInt(result.newCount) + " new, updated " + formatInt(result.updatedCount) +
                         ", skipped " + formatInt(result.skippedCount) + ".";
    }
    result.message += importResultNotes(result);
    return result;
}

}  // namespace kestrove
