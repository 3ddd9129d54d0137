/*
 * Checks where the data root is placed and how song folder settings are split, joined, detected
 * and scanned, using real folders inside a TempDir. fakeEnvironment supplies the working folder
 * and variables through callbacks, so chooseDataRoot and detectSongFolders can be driven without
 * changing the process environment. The folder list tests turn setting text into paths and back
 * again. The scan tests open a ChartLibrary in the temporary folder first, then use the presence
 * of maps.tsv to tell whether the scan wrote anything.
 */
#include "content/data_folder.h"

#include <gtest/gtest.h>

#include "core/settings.h"

#include <map>

#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Both lambdas capture by value, so the returned environment stays usable after the arguments are
// gone. A name missing from the map gives nullopt, while a name mapped to "" gives an empty string
// that is present. The tests below depend on that difference.
FolderEnvironment fakeEnvironment(fs::path workingFolder, std::map<std::string, std::string> variables) {
    FolderEnvironment environment;
    environment.workingFolder = [workingFolder] { return workingFolder; };
    environment.variable = [variables](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
    return environment;
}

TEST(DataFolder, ChoosesPortableThenPerUserThenPortableAgain) {
    TempDir dir;
    const fs::path withData = dir.path / "portable";
    fs::create_directories(withData / "data");
    const fs::path linked = dir.path / "linked";
    fs::create_directories(linked);
    // The link exists so that the check for a data folder has to follow links. The expected root
    // keeps the path through the link and is not resolved to its target.
    fs::create_directory_symlink(withData / "data", linked / "data");
    const fs::path without = dir.path / "plain";
    fs::create_directories(without);
    const std::string roaming = (dir.path / "roaming").string();
    const std::string local = (dir.path / "local").string();

    struct Case {
        const char* what;
        fs::path working;
        std::map<std::string, std::string> variables;
        fs::path expected;
    };
    // The rows run in order of preference: an existing data folder, then APPDATA, then
    // LOCALAPPDATA, then the working folder again. An empty variable counts as unset here: APPDATA
    // "" with LOCALAPPDATA set gives local/Kestrove, and both empty gives plain/data. An empty
    // working folder becomes "./data", not a bare "data".
    const Case cases[] = {
        {"data folder wins", withData, {{"APPDATA", roaming}, {"LOCALAPPDATA", local}}, withData / "data"},
        {"a link to a folder counts", linked, {{"APPDATA", roaming}}, linked / "data"},
        {"APPDATA", without, {{"APPDATA", roaming}, {"LOCALAPPDATA", local}}, fs::path(roaming) / "Kestrove"},
        {"empty APPDATA", without, {{"APPDATA", ""}, {"LOCALAPPDATA", local}}, fs::path(local) / "Kestrove"},
        {"LOCALAPPDATA only", without, {{"LOCALAPPDATA", local}}, fs::path(local) / "Kestrove"},
        {"nothing set", without, {}, without / "data"},
        {"both empty", without, {{"APPDATA", ""}, {"LOCALAPPDATA", ""}}, without / "data"},
        {"unreadable working folder", fs::path(), {}, fs::path(".") / "data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseDataRoot(fakeEnvironment(c.working, c.variables)), c.expected) << c.what;
    }
    EXPECT_FALSE(fs::exists(without / "data"));  // nothing is created
}

TEST(LibraryFolders, SplitKeepsEachExistingFolderOnce) {
    TempDir dir;
    const fs::path songs = dir.path / "Songs";
    fs::create_directories(songs);
    // Splitting at ';' gives five pieces: Songs with spaces around it, an empty one, Songs with a
    // trailing slash, a folder that does not exist, and Songs/../Songs followed by a tab.
    // Trimming, dropping the empty and missing pieces and matching equivalent spellings leaves one
    // folder, spelled as plain Songs.
    const std::string text = "  " + songs.string() + " ;;" + songs.string() + "/;" + (dir.path / "missing").string() +
                             ";" + (dir.path / "Songs" / ".." / "Songs").string() + "\t";
    const std::vector<fs::path> folders = splitLibraryRoots(text);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], songs);
    EXPECT_TRUE(splitLibraryRoots("").empty());
    EXPECT_EQ(joinLibraryFolders({}), "");

    const fs::path other = dir.path / "Other";
    fs::create_directories(other);
    fs::create_directories(dir.path / "semi;colon");
    std::vector<fs::path> list = folders;
    addLibraryFolder(list, other);
    addLibraryFolder(list, dir.path / "semi;colon");
    // An empty path must not be added: one folder from the split plus Other and "semi;colon" makes
    // the three expected below.
    addLibraryFolder(list, "");
    ASSERT_EQ(list.size(), 3u);
    // A ';' inside a path has no escape in the setting, so that folder is left out.
    EXPECT_EQ(joinLibraryFolders(list), songs.string() + ";" + other.string());
    // Reading the joined text back gives the two folders that could be written, in the same order.
    EXPECT_EQ(splitLibraryRoots(joinLibraryFolders(list)), (std::vector<fs::path>{songs, other}));
}

TEST(LibraryFolders, DetectsOwnFoldersFirstThenGameFoldersOnce) {
    TempDir dir;
    const fs::path home = dir.path / "home";
    const fs::path config = home / ".config";
    const fs::path share = home / ".local" / "share";
    const fs::path mine = dir.path / "aaa-mine";
    // Detection is expected to list folders that exist, so each candidate is made on disk first.
    // The one called mine is made last yet expected first, which shows that the result does not
    // follow creation order.
    for (const fs::path& folder :
         {home / "Songs", home / "osu!" / "Songs", config / "Etterna" / "Songs", share / "osu!" / "Songs",
          home / ".stepmania-5.1" / "Songs", home / ".itgmania" / "Songs",
          home / ".wine" / "drive_c" / "users" / "pat" / "AppData" / "Local" / "osu!" / "Songs", mine}) {
        fs::create_directories(folder);
    }
    fs::create_directories(home / "Etterna");  // a game folder without songs is not listed
    // The same folder reached twice enters once, at its first place.
    fs::create_directory_symlink(config / "Etterna" / "Songs", home / ".etterna");

    // The APPDATA and LOCALAPPDATA values lie inside the home folder, so the Windows-style
    // variables and the home layout meet in one tree. USER has to match the folder under
    // drive_c/users for the Wine path to be found.
    const FolderEnvironment environment = fakeEnvironment(
        dir.path,
        {{"HOME", home.string()}, {"APPDATA", config.string()}, {"LOCALAPPDATA", share.string()}, {"USER", "pat"}});
    // home/Songs is named in the text and also sits in the home folder. It is expected once, right
    // after mine, because folders from the text come first.
    const std::vector<fs::path> found = detectSongFolders(mine.string() + ";" + (home / "Songs").string(), environment);
    const std::vector<fs::path> expected = {
        mine,
        home / "Songs",
        home / "osu!" / "Songs",
        config / "Etterna" / "Songs",
        share / "osu!" / "Songs",
        home / ".stepmania-5.1" / "Songs",
        home / ".itgmania" / "Songs",
        home / ".wine" / "drive_c" / "users" / "pat" / "AppData" / "Local" / "osu!" / "Songs",
    };
    EXPECT_EQ(found, expected);

    // USERPROFILE wins over HOME even when empty; an empty home tries no home folder.
    const FolderEnvironment emptyProfile = fakeEnvironment(dir.path, {{"USERPROFILE", ""}, {"HOME", home.string()}});
    // HOME still points at a tree full of song folders, so an empty result proves that it was not
    // used as a fallback.
    EXPECT_TRUE(detectSongFolders("", emptyProfile).empty());
    // An empty APPDATA makes its candidates relative to the working folder.
    const FolderEnvironment relative = fakeEnvironment(config, {{"APPDATA", ""}});
    // With config as the working folder, the relative candidate Etterna/Songs is found there and
    // returned as the full path config/Etterna/Songs.
    EXPECT_EQ(detectSongFolders("", relative), (std::vector<fs::path>{config / "Etterna" / "Songs"}));
}

TEST(LibraryFolders, DetectTakesTheSettingsRecordsFolderText) {
    TempDir dir;
    Settings settings;
    settings.songLibraryPaths = dir.path.string();
    // This overload takes no environment, so song folders on the machine running the test may
    // follow. Only the first entry is certain, which is why the size is not compared.
    const std::vector<fs::path> found = detectSongFolders(settings);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], dir.path);
}

TEST(LibraryFolders, ScanOfNoFoldersChangesNothing) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const ImportResult result = scanLibraryFolders(library, {});
    EXPECT_EQ(result.message, "No Etterna, StepMania, or osu! song folders were found.");
    EXPECT_EQ(result.newCount + result.updatedCount + result.skippedCount, 0);
    // An empty folder list ends with the message alone and must not leave a map list on disk.
    EXPECT_FALSE(fs::exists(dir.path / "data" / "maps.tsv"));
}

TEST(LibraryFolders, ScanSumsEveryFolderIncludingEmptyAndVanishedOnes) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    const fs::path empty = dir.path / "empty";
    fs::create_directories(empty / "deeper");
    // The vanished folder still counts as a library, so the message says 2, and the two folders
    // together add one skip. Unlike the scan of no folders, this one writes maps.tsv even though
    // nothing new was found.
    const ImportResult result = scanLibraryFolders(library, {empty, dir.path / "vanished"});
    EXPECT_EQ(result.message, "Scanned 2 libraries: 0 new, 0 updated, 1 skipped.");
    EXPECT_TRUE(fs::exists(dir.path / "data" / "maps.tsv"));
}

}  // namespace
}  // namespace kestrove
