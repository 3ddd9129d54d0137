/*
 * Checks the helpers that write files atomically, recognise their temporary names, keep paths
 * inside a folder and format the local time. The write tests work in a temporary folder and read
 * the result back, while the name and path checks use tables of fixed strings. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/atomic_file.h"
#include "core/local_time.h"
#include "core/path_safety.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, WritesAndReplacesWholeFiles) {
    TempDir dir;
    const fs::path file = dir.path / "store.tsv";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "old", error)) << error;
    ASSERT_TRUE(writeFileAtomically(file, "new contents", error)) << error;
    EXPECT_EQ(readWholeFile(file), "new contents");
    // No temporary file is left beside it.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST(AtomicFile, FailureInReadOnlyFolderKeepsOldFile) {
    if (geteuid() == 0) {
        // Root ignores folder permissions; a missing folder fails the same way.
        std::string error;
        EXPECT_FALSE(writeFileAtomically("/nonexistent-folder/x.tsv", "data", error));
        EXPECT_FALSE(error.empty());
        return;
    }
    TempDir dir;
    const fs::path file = dir.path / "store.tsv";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "old", error));
    // Mode 0555 forbids new files in the folder, but the old file itself stays writable. A write
    // that overwrote it directly would succeed here and fail the test.
    chmod(dir.path.c_str(), 0555);
    EXPECT_FALSE(writeFileAtomically(file, "new", error));
    // Write permission comes back before the checks, so the folder's contents can be deleted
    // again.
    chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(readWholeFile(file), "old");
}

// A temporary name is a non-empty target name, ".tmp-", a count that may be negative, a dash and a
// second number that ends the name. So "a.png.tmp--5-12" reads as -5 and 12, while
// "maps.tsv.tmp--12" lacks the second number.
TEST(AtomicFile, TemporaryNamesAreRecognisedByTheirExactPattern) {
    // The names a write really makes, for two different targets.
    for (const char* target : {"/data/maps.tsv", "/data/replays/1f2e.kvr"}) {
        const fs::path tmp = atomicWriteTemporaryPath(target);
        EXPECT_EQ(tmp.parent_path(), fs::path(target).parent_path());
        EXPECT_TRUE(isAtomicWriteTemporaryName(tmp.filename().string())) << tmp;
    }
    struct Case {
        const char* name;
        bool temporary;
    };
    const Case cases[] = {
        {"maps.tsv.tmp-81234567-0", true},
        {"a.png.tmp--5-12", true},  // a negative clock count
        {"x.tmp-1-2.tmp-3-4", true},
        {"maps.tsv", false},
        {".tmp-1-2", false},  // no target name
        {"maps.tsv.tmp-", false},
        {"maps.tsv.tmp-12", false},
        {"maps.tsv.tmp-12-", false},
        {"maps.tsv.tmp--12", false},
        {"maps.tsv.tmp-1x-2", false},
        {"maps.tsv.tmp-1-2-3", false},
        {"maps.tsv.tmp-1-2.bak", false},
        {"notes.tmp", false},
        {"song.part", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAtomicWriteTemporaryName(c.name), c.temporary) << c.name;
}

// Both slash kinds separate parts, and absolute, network and drive-letter forms are refused on
// every platform. A ".." is fine while the path stays inside: "./a/../b.png" ends at b.png,
// "a/../../x" leaves the folder. Names that mean the folder itself are refused too.
TEST(PathSafety, ResolveInsideFolderRefusesEscapes) {
    const fs::path folder = "/data/songs/pack";
    struct Case { const char* name; bool accepted; };
    const Case cases[] = {
        {"song.ogg", true}, {"sub/song.ogg", true}, {"sub\\song.ogg", true}, {"./a/../b.png", true},
        {"../x.ogg", false}, {"a/../../x", false}, {"/etc/passwd", false}, {"\\\\server\\share\\x", false},
        {"C:\\x.ogg", false}, {"c:x.ogg", false}, {"", false}, {"..", false}, {".", false},
    };
    for (const Case& c : cases) {
        const auto resolved = resolveInsideFolder(folder, c.name);
        EXPECT_EQ(resolved.has_value(), c.accepted) << c.name;
        if (resolved) {
            EXPECT_TRUE(isPathInside(*resolved, folder)) << c.name;
        }
    }
}

// Whole path parts are compared, not text, so "/a/bc" is not inside "/a/b". Dots are resolved
// first, which turns "/a/b/../x" into "/a/x". The folder itself counts as inside only with the
// third argument.
TEST(PathSafety, IsPathInside) {
    EXPECT_TRUE(isPathInside("/a/b/c", "/a/b"));
    EXPECT_TRUE(isPathInside("/a/b/c", "/a/b/"));
    EXPECT_FALSE(isPathInside("/a/bc", "/a/b"));
    EXPECT_FALSE(isPathInside("/a/b", "/a/b"));
    EXPECT_TRUE(isPathInside("/a/b", "/a/b", true));
    EXPECT_FALSE(isPathInside("/a/b/../x", "/a/b"));
}

TEST(LocalTime, TimestampShape) {
    const std::string stamp = localTimestamp();
    // A date of 10 characters, a space and a time of 8 make 19. A wrong length stops the test
    // before the indexing below.
    ASSERT_EQ(stamp.size(), 19u);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[13], ':');
}

}  // namespace
}  // namespace kestrove
