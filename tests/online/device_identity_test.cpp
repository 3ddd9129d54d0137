/*
 * Checks the device id kept in a data folder and the MD5 that identifies the running build, both
 * against real files in temporary folders. The id tests write or block the file named device-id,
 * call loadOrCreateDeviceId, then compare the returned id with what is on disk. The build tests
 * follow one chain: buildHashPath picks a file, md5OfFile hashes it, and computeClientHash gives
 * the result for the process itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/hash.h"
#include "online/device_identity.h"
#include "platform/os/executable_path.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

bool isLowerHexId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DeviceId, MissingFileGetsANewIdStoredAsOneLine) {
    TempDir dir;
    const fs::path dataFolder = dir.path / "data" / "Kestrove";
    const std::string id = loadOrCreateDeviceId(dataFolder);
    EXPECT_TRUE(isLowerHexId(id)) << id;
    EXPECT_EQ(readWholeFile(dataFolder / "device-id"), id + "\n");
    EXPECT_EQ(loadOrCreateDeviceId(dataFolder), id);

    // A second empty folder has to give another id, which shows the id is not a constant derived
    // from the machine.
    TempDir other;
    EXPECT_NE(loadOrCreateDeviceId(other.path), id);
}

// The first line alone decides. Upper-case digits come back in lower case although the file keeps
// its upper-case text. A carriage return counts as a 33rd character, so that file is replaced, as
// are those with 31 or 33 digits.
TEST(DeviceId, StoredIdIsKeptOnlyWhenItIsExactly32HexDigits) {
    struct Case {
        std::string content;
        std::string kept;  // empty: replaced by a new id
    };
    const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
    const std::string lower = "abcdef0123456789abcdef0123456789";
    const std::vector<Case> cases = {
        {upper + "\n", lower},
        {lower, lower},
        {lower + "\nsecond line\n", lower},
        {lower + "\r\n", ""},
        {lower.substr(1) + "\n", ""},
        {lower + "0\n", ""},
        {"g" + lower.substr(1) + "\n", ""},
        {" " + lower.substr(1) + "\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeText(dir.path / "device-id", c.content);
        const std::string id = loadOrCreateDeviceId(dir.path);
        if (!c.kept.empty()) {
            EXPECT_EQ(id, c.kept) << c.content;
            EXPECT_EQ(readWholeFile(dir.path / "device-id"), c.content) << "file must stay unchanged";
        } else {
            EXPECT_TRUE(isLowerHexId(id)) << c.content;
            // Rules out a repaired id: the damaged text must not be trimmed or padded back into
            // the old value.
            EXPECT_NE(id, lower) << c.content;
            EXPECT_EQ(readWholeFile(dir.path / "device-id"), id + "\n") << c.content;
        }
    }
}

TEST(DeviceId, UnwritableDataFolderStillGivesAnIdForThisRun) {
    TempDir dir;
    // A plain file where the folder should be: the folder cannot be made.
    writeText(dir.path / "not-a-folder", "x");
    const fs::path blocked = dir.path / "not-a-folder" / "data";
    const std::string first = loadOrCreateDeviceId(blocked);
    EXPECT_TRUE(isLowerHexId(first));
    // Nothing could be stored, so a second call has no id to find and makes a different one.
    EXPECT_NE(loadOrCreateDeviceId(blocked), first);
    EXPECT_EQ(readWholeFile(dir.path / "not-a-folder"), "x");

    // A folder named device-id: nothing to read and nothing can replace it.
    TempDir occupied;
    // The inner folder keeps device-id from being empty, so a rename cannot replace it.
    fs::create_directories(occupied.path / "device-id" / "inside");
    EXPECT_TRUE(isLowerHexId(loadOrCreateDeviceId(occupied.path)));
    EXPECT_TRUE(fs::is_directory(occupied.path / "device-id" / "inside"));
    // Lists the folder to show that the failed write left no temporary file beside device-id.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(occupied.path)) leftovers.push_back(entry.path().filename());
    EXPECT_EQ(leftovers, (std::vector<fs::path>{"device-id"}));
}

TEST(BuildFingerprint, IsTheMd5OfTheRunningExecutable) {
    const fs::path self = executablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute());
    const auto bytes = readWholeFile("/proc/self/exe");
    ASSERT_TRUE(bytes.has_value());
    const char* argv[] = {"ignored-name", nullptr};
    EXPECT_EQ(computeClientHash(1, argv), md5Hex(*bytes));
}

TEST(BuildFingerprint, FallsBackToTheFirstArgumentResolvedAgainstTheWorkingFolder) {
    TempDir dir;
    fs::create_directories(dir.path / "bin");
    writeText(dir.path / "bin" / "game", "abc");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    // Read back after the change because the system may report the temporary folder under a
    // resolved path, and the joined result is built from that form.
    const fs::path here = fs::current_path();
    const char* relative[] = {"./bin/../bin/game", nullptr};
    const fs::path chosen = buildHashPath(1, relative, {});
    const char* missing[] = {"bin/none", nullptr};
    // Neither the given path nor the argument exists here, so the result is the plain join with
    // the working folder.
    const fs::path joined = buildHashPath(1, missing, dir.path / "gone");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes away.
    fs::current_path(previous);

    EXPECT_EQ(chosen, fs::canonical(dir.path / "bin" / "game"));
    EXPECT_EQ(md5OfFile(chosen), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(joined, here / "bin/none");
    EXPECT_EQ(md5OfFile(joined), std::nullopt);

    const fs::path known = dir.path / "bin" / "game";
    // An existing known path wins, even though the argument names something else.
    EXPECT_EQ(buildHashPath(1, missing, known), known);
    const char* empty[] = {"", nullptr};
    EXPECT_EQ(buildHashPath(1, empty, {}), fs::path());
    EXPECT_EQ(buildHashPath(0, nullptr, {}), fs::path());
    EXPECT_EQ(md5OfFile(dir.path), std::nullopt);
}

}  // namespace
}  // namespace kestrove
