// The data folder everything is stored in, other rhythm games' song folders,
// and the player's list of library folders that first setup imports.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/chart_library.h"

namespace kestrove {

struct Settings;

// What the folder choices look at: the working folder and the per-user
// variables by their Windows names ("APPDATA", "LOCALAPPDATA", "USERPROFILE",
// "HOME"; also "WINEPREFIX" and "USER" for a Wine install). Tests pass their own.
struct FolderEnvironment {
    // Empty when the working folder cannot be read.
    std::function<std::filesystem::path()> workingFolder;
    // Empty when the variable is not set.
    std::function<std::optional<std::string>(std::string_view)> variable;
};

// The running process's working folder and the system's user folders.
FolderEnvironment systemFolderEnvironment();

// "data" in the working folder when that folder exists, else "Kestrove" under
// APPDATA, else under LOCALAPPDATA, else "data" in the working folder. Creates nothing.
std::filesystem::path chooseDataRoot();
std::filesystem::path chooseDataRoot(const FolderEnvironment& environment);

// Appends the folder, made absolute and lexically normal, when it is an
// existing folder not yet in the list; anything else is passed over silently.
void addLibraryFolder(std::vector<std::filesystem::path>& folders, const std::filesystem::path& folder);

// The folders of a ';'-separated text, each trimmed; empty parts, missing
// folders and duplicates dropped.
std::vector<std::filesystem::path> splitLibraryRoots(std::string_view text);

// The folders joined by ';' (empty for an empty list). A folder whose path
// holds a ';' cannot be stored this way and is left out.
std::string joinLibraryFolders(const std::vector<std::filesystem::path>& folders);

// The player's own folders (the `songLibraryPaths` setting) first, then every
// existing song folder of Etterna, StepMania and osu! at their usual homes.
std::vector<std::filesystem::path> detectSongFolders(std::string_view songLibraryPaths);
std::vector<std::filesystem::path> detectSongFolders(std::string_view songLibraryPaths,
                                                     const FolderEnvironment& environment);
// The same from the settings record.
std::vector<std::filesystem::path> detectSongFolders(const Settings& settings);

// The status line of a scan of that many folders with these summed counts,
// unreadable folders and save error; the no-folder sentence for 0 folders.
std::string scanLibrariesMessage(size_t folderCount, const ImportResult& total);

// Imports every folder of the list and sums the counts into one message.
ImportResult scanLibraryFolders(ChartLibrary& library, const std::vector<std::filesystem::path>& folders);

}  // namespace kestrove
