// Path containment: files named by outside data (charts, packs, packages,
// peers) may only resolve inside the folder they came with.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrove {

// True when `path`, made absolute and lexically normal, lies inside `folder`
// (or is the folder itself when `allowSelf`). Symbolic links are not resolved.
bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& folder, bool allowSelf = false);

// Resolves a relative file name given by outside data against `folder`.
// Refuses (empty) absolute names, names with a root or drive ("C:"), UNC
// names, backslash-rooted names and any name whose ".." steps leave the
// folder. Backslashes count as separators, as the files' authors meant them.
std::optional<std::filesystem::path> resolveInsideFolder(const std::filesystem::path& folder, std::string_view name);

}  // namespace kestrove
