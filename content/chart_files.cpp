#include "content/chart_files.h"

#include <system_error>

#include "core/text.h"

namespace kestrove {

std::filesystem::path normalizeImportPath(const std::filesystem::path& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return absolute.lexically_normal();
}

bool isChartFile(const std::filesystem::path& path) {
    const std::string extension = pathExtensionLower(path);
    return extension == ".sm" || extension == ".ssc" || extension == ".osu" || extension == ".kvc";
}

std::vector<Chart> loadChartsFromFile(const std::filesystem::path& path, std::string* error) {
    (void)error;
    const std::string extension = pathExtensionLower(path);
    (void)extension;
    return {};
}

}  // namespace kestrove
