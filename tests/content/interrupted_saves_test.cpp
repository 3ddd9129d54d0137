/*
 * Checks which files removeInterruptedSaveFiles deletes from a data folder and which it must leave
 * alone. The main test plants leftover temporary files beside near misses, runs the cleanup once,
 * and compares both the returned count and what remains on disk. A second run must then find
 * nothing.
 */
#include "content/interrupted_saves.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// The unnamed stream is destroyed at the end of its statement, so the file is written and closed
// before its path is returned.
fs::path plant(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "left over";
    return path;
}

TEST(InterruptedSaves, TemporaryFilesGoOnlyFromTheStoreFolders) {
    TempDir temp;
    const fs::path data = temp.path / "data";
    const fs::path outside = temp.path / "elsewhere";
    // Each name ends in ".tmp-", a number, "-" and another number. The first number may be
    // negative: "settings.ini.tmp--5-3" reads as -5 and 3.
    const std::vector<fs::path> leftovers = {
        plant(data / "maps.tsv.tmp-81234567-0"),
        plant(data / "settings.ini.tmp--5-3"),
        plant(data / "replays" / "1f2e.kvr.tmp-99-12"),
        plant(data / "network_maps" / "abc.kvc.tmp-7-1"),
        plant(data / "network_maps" / "9d0c" / "abc.kvc.tmp-7-2"),
        plant(data / "network_maps" / "9d0c" / "assets" / "000-bg.png.tmp-7-3"),
        plant(data / "downloads" / "collections" / "imported" / "pack.done.tmp-7-4"),
        // The name a real write makes.
        plant(atomicWriteTemporaryPath(data / "scores.tsv")),
    };
    // The first few fail on the name: "maps.tsv.tmp-12" has one number, ".bak" follows the second
    // number, and ".tmp-1-2" has nothing before the marker. The later ones have a matching name in
    // the wrong place.
    const std::vector<fs::path> kept = {
        plant(data / "maps.tsv"),
        plant(data / "notes.tmp"),
        plant(data / "maps.tsv.tmp-12"),
        plant(data / "maps.tsv.tmp-1-2.bak"),
        plant(data / ".tmp-1-2"),
        plant(data / "updates" / "build.zip.tmp-1-2"),                                    // no store of ours
        plant(data / "replays" / "old" / "a.kvr.tmp-1-2"),                                // below a store folder
        plant(data / "downloads" / "collections" / "imported" / "pack" / "a.sm.tmp-1-2"),  // inside an imported pack
        plant(data / "network_maps" / "9d0c" / "assets" / "sub" / "b.png.tmp-1-2"),
        plant(outside / "x.kvc.tmp-1-2"),
        plant(outside / "assets" / "y.png.tmp-1-2"),
    };
    fs::create_directories(data / "replays" / "d.kvr.tmp-1-2");  // a folder, not a file
    // Following this link would reach the matching names planted in outside, so the cleanup must
    // not descend through it.
    fs::create_directory_symlink(outside, data / "network_maps" / "linked");
    fs::create_symlink(outside / "x.kvc.tmp-1-2", data / "link.tmp-1-2");

    EXPECT_EQ(removeInterruptedSaveFiles(data), leftovers.size());
    for (const fs::path& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(data / "replays" / "d.kvr.tmp-1-2"));
    EXPECT_TRUE(fs::is_symlink(data / "link.tmp-1-2"));
    EXPECT_EQ(removeInterruptedSaveFiles(data), 0u);
}

TEST(InterruptedSaves, AMissingDataFolderIsNoError) {
    TempDir temp;
    EXPECT_EQ(removeInterruptedSaveFiles(temp.path / "never-made"), 0u);
}

}  // namespace
}  // namespace kestrove
