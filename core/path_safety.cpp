/*
 * Decides by path text alone whether a name stays within a folder, so the files need not exist.
 * resolveInsideFolder first refuses unsuitable names, then joins the rest to the folder and has
 * isPathInside check the result.
 */
#include "core/path_safety.h"

#include <string>
#include <system_error>

namespace kestrove {

namespace {

std::filesystem::path absoluteNormal(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    return absolute.lexically_normal();
}

}  // namespace

bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& folder, bool allowSelf) {
    const std::filesystem::path inner = absoluteNormal(path);
    std::filesystem::path outer = absoluteNormal(folder);
    // A folder written "a/b/" keeps an empty last element after normalising; dropping it makes it
    // compare like "a/b".
    if (!outer.empty() && !outer.has_filename()) outer = outer.parent_path();
    const std::filesystem::path relative = inner.lexically_relative(outer);
    if (relative.empty()) return false;
    if (relative == ".") return allowSelf;
    // The whole first component is compared, so a file called "..x" still counts as inside.
    const auto first = *relative.begin();
    return first != ".." && !relative.is_absolute();
}

std::optional<std::filesystem::path> resolveInsideFolder(const std::filesystem::path& folder, std::string_view name) {
    std::string text(name);
    if (text.empty()) return std::nullopt;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text.front() == '/') return std::nullopt;                      // rooted or UNC
    if (text.size() >= 2 && text[1] == ':') return std::nullopt;       // drive letter
    if (text.find('\0') != std::string::npos) return std::nullopt;
    // Normalising folds inner steps: "a/../b" becomes "b" and "a/../../b" becomes "../b", so
    // checking the first component is enough.
    const std::filesystem::path relative = std::filesystem::path(text).lexically_normal();
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    const auto first = *relative.begin();
    if (first == "..") return std::nullopt;
    const std::filesystem::path joined = folder / relative;
    if (!isPathInside(joined, folder)) return std::nullopt;
    return joined;
}

}  // namespace kestrove
