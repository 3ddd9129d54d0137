/*
 * Chooses the folder the program keeps its data in and gathers the song folders a library scan
 * imports. Both choices read their surroundings through a FolderEnvironment, and the overloads
 * without one pass in the real system's. Folders from the settings text, from a single addition
 * and from the known game homes all go through addLibraryFolderFrom, which turns them into one
 * absolute form and drops missing or repeated ones. The resulting list keeps its order, and
 * scanLibraryFolders imports it in that order into one summed result.
 */
#include "content/data_folder.h"

#include "core/settings.h"

#include <system_error>

#include "core/number_text.h"
#include "core/text.h"
#include "platform/os/user_folders.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

// With the error_code overload a missing or unreadable path counts as no folder instead of
// throwing.
bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && !ec;  // follows links
}

// Treats a variable set to nothing like an unset one; otherwise joining "Kestrove" to it would
// give a path relative to the working folder.
std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
    if (value && !value->empty()) return value;
    return std::nullopt;
}

// A relative folder is placed under `base`, or under the process's current folder when `base` is
// empty. With base "/home/p", the folder "songs/../packs/" becomes "/home/p/packs/" and then
// "/home/p/packs". A bare root such as "/" has no relative part and stays whole.
void addLibraryFolderFrom(std::vector<fs::path>& folders, const fs::path& folder, const fs::path& base) {
    if (folder.empty()) return;
    fs::path absolute;
    if (folder.is_absolute()) {
        absolute = folder;
    } else if (!base.empty()) {
        absolute = base / folder;
    } else {
        std::error_code ec;
        absolute = fs::absolute(folder, ec);
        if (ec) return;
    }
    absolute = absolute.lexically_normal();
    // "a/b/" and "a/b" are one folder; keep the form without the empty last element.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    if (!isFolder(absolute)) return;
    // Comparing on disk also catches one folder reached by two spellings or through a link. A
    // listed folder that can't be compared, for example because it has since gone, doesn't keep
    // the new one out.
    for (const fs::path& listed : folders) {
        std::error_code ec;
        const bool same = fs::equivalent(listed, absolute, ec);
        if (ec) continue;
        if (same || listed == absolute) return;
    }
    folders.push_back(absolute);
}

std::vector<fs::path> splitLibraryRootsFrom(std::string_view text, const fs::path& base) {
    std::vector<fs::path> folders;
    size_t start = 0;
    // The `<=` gives the text after a last ';' its turn as an empty part, which is then dropped.
    // For "a;b" the parts start at 0 and 2, and start = 4 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        addLibraryFolderFrom(folders, fs::path(trim(text.substr(start, end - start))), base);
        start = end + 1;
    }
    return folders;
}

// Calling an empty std::function would throw, so an environment without a lookup acts as if no
// variable were set.
std::optional<std::string> lookup(const FolderEnvironment& environment, std::string_view name) {
    if (!environment.variable) return std::nullopt;
    return environment.variable(name);
}

fs::path workingFolderOf(const FolderEnvironment& environment) {
    return environment.workingFolder ? environment.workingFolder() : fs::path();
}

// The running process's working folder and the system's user folders.
FolderEnvironment systemFolderEnvironment() {
    FolderEnvironment environment;
    environment.workingFolder = [] {
        std::error_code ec;
        fs::path folder = fs::current_path(ec);
        return ec ? fs::path() : folder;
    };
    environment.variable = [](std::string_view name) { return userFolderVariable(name); };
    return environment;
}

}  // namespace

fs::path chooseDataRoot() {
    return chooseDataRoot(systemFolderEnvironment());
}

fs::path chooseDataRoot(const FolderEnvironment& environment) {
    fs::path base = workingFolderOf(environment);
    // An unknown working folder still gives a usable relative path, "./data".
    if (base.empty()) base = ".";
    const fs::path portable = base / "data";
    if (isFolder(portable)) return portable;
    if (const auto appData = nonEmpty(lookup(environment, "APPDATA"))) return fs::path(*appData) / "Kestrove";
    if (const auto localAppData = nonEmpty(lookup(environment, "LOCALAPPDATA"))) {
        return fs::path(*localAppData) / "Kestrove";
    }
    // This folder was just found missing, so a caller can get a path that doesn't exist yet.
    return portable;
}

void addLibraryFolder(std::vector<fs::path>& folders, const fs::path& folder) {
    addLibraryFolderFrom(folders, folder, fs::path());
}

std::vector<fs::path> splitLibraryRoots(std::string_view text) {
    return splitLibraryRootsFrom(text, fs::path());
}

std::string joinLibraryFolders(const std::vector<fs::path>& folders) {
    std::string text;
    for (const fs::path& folder : folders) {
        const std::string narrow = folder.string();
        // A ';' inside a path would be split into two folders when read back: "/a", "/b;c" and
        // "/d" are joined as "/a;/d".
        if (narrow.find(';') != std::string::npos) continue;
        if (!text.empty()) text += ';';
        text += narrow;
    }
    return text;
}

std::vector<fs::path> detectSongFolders(std::string_view songLibraryPaths) {
    return detectSongFolders(songLibraryPaths, systemFolderEnvironment());
}

std::vector<fs::path> detectSongFolders(std::string_view songLibraryPaths, const FolderEnvironment& environment) {
    const fs::path base = workingFolderOf(environment);
    // The player's folders go in first, so when a detected folder is the same one, their entry and
    // its place in the list are kept.
    std::vector<fs::path> folders = splitLibraryRootsFrom(songLibraryPaths, base);
    auto add = [&](const fs::path& folder) { addLibraryFolderFrom(folders, folder, base); };

    std::optional<std::string> home = lookup(environment, "USERPROFILE");
    // HOME is asked only when USERPROFILE isn't set.
    if (!home) home = lookup(environment, "HOME");
    if (home && !home->empty()) {
        const fs::path h(*home);
        add(h / "Songs");
        add(h / "Etterna" / "Songs");
        add(h / "StepMania" / "Songs");
        add(h / "osu!" / "Songs");
        add(h / "Games" / "osu!" / "Songs");
        add(h / "AppData" / "Roaming" / "Etterna" / "Songs");
        add(h / "AppData" / "Roaming" / "StepMania 5" / "Songs");
        add(h / "AppData" / "Local" / "osu!" / "Songs");
    }
    // This is usually the home's AppData/Roaming, tried above; asking again finds a relocated one,
    // and the duplicate check drops a repeat.
    if (const auto appData = lookup(environment, "APPDATA")) {
        add(fs::path(*appData) / "Etterna" / "Songs");
        add(fs::path(*appData) / "StepMania 5" / "Songs");
    }
    if (const auto localAppData = lookup(environment, "LOCALAPPDATA")) {
        add(fs::path(*localAppData) / "osu!" / "Songs");
    }
    // The same games' Linux builds keep their songs in dot-folders of the
    // home, and osu! runs under Wine.
    if (home && !home->empty()) {
        const fs::path h(*home);
        add(h / ".etterna" / "Songs");
        add(h / ".stepmania-5.0" / "Songs");
        add(h / ".stepmania-5.1" / "Songs");
        add(h / ".itgmania" / "Songs");
        const auto winePrefix = nonEmpty(lookup(environment, "WINEPREFIX"));
        // WINEPREFIX replaces the default prefix rather than adding a second one. With home
        // "/home/p", no WINEPREFIX and USER "p", the folder tried is
        // "/home/p/.wine/drive_c/users/p/AppData/Local/osu!/Songs".
        const fs::path prefix = winePrefix ? fs::path(*winePrefix) : h / ".wine";
        if (const auto user = nonEmpty(lookup(environment, "USER"))) {
            add(prefix / "drive_c" / "users" / *user / "AppData" / "Local" / "osu!" / "Songs");
        }
    }
    return folders;
}

std::string scanLibrariesMessage(size_t folderCount, const ImportResult& total) {
    if (folderCount == 0) return "No Etterna, StepMania, or osu! song folders were found.";
    return "Scanned " + formatInt(static_cast<int64_t>(folderCount)) + " libraries: " + formatInt(total.newCount) +
           " new, " + formatInt(total.updatedCount) + " updated, " + formatInt(total.skippedCount) + " skipped." +
           importResultNotes(total);
}

ImportResult scanLibraryFolders(ChartLibrary& library, const std::vector<fs::path>& folders) {
    ImportResult total;
    for (const fs::path& folder : folders) {
        addImportCounts(total, library.importPath(folder));
    }
    // Built after the loop because the text is made from the finished sums.
    total.message = scanLibrariesMessage(folders.size(), total);
    return total;
}

std::vector<std::filesystem::path> detectSongFolders(const Settings& settings) {
    return detectSongFolders(std::string_view(settings.songLibraryPaths));
}

}  // namespace kestrove
