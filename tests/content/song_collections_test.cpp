/*
 * Tests how downloaded song collections are named, placed and unpacked. Names and folders are
 * derived from the collection table, extractZip judges an archive as a whole before it writes, and
 * unpackCollection builds on that to replace an older folder. Most tests build a real archive in a
 * temporary folder, try to unpack it, then compare both the error text and the complete file tree.
 * The tree matters as much as the error, because a refusal must leave no partial files and nothing
 * outside the destination.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/song_collections.h"
#include "core/text.h"
#include "platform/archive/zip_archive.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // content mismatch.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The unnamed stream is closed at the end of the statement, so the bytes are complete in the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

void makeZip(const fs::path& path, const std::vector<ZipWriteEntry>& entries) {
    std::string error;
    // A fatal gtest assertion needs a function returning void, and it ends only this helper, not
    // the calling test.
    ASSERT_TRUE(writeZipFile(path, entries, error)) << error;
}

// Every file and folder under `root`, as paths relative to it.
std::vector<std::string> listTree(const fs::path& root) {
    std::vector<std::string> found;
    // The root must exist, because the iterator throws otherwise. Calling this on a destination
    // after a refusal therefore also shows that the folder was created.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        found.push_back(fs::relative(entry.path(), root).generic_string());
    }
    // Directory order is unspecified; sorting makes the result comparable with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SongCollections, DownloadFileNameDecodesOnlySpaces) {
    struct Case {
        const char* urlPath;
        const char* name;
    };
    // The name is whatever follows the last slash, with "collection.zip" when that is empty. Only
    // %20 is decoded: %2B stays as text, and the cut-off "%2" is copied without reading past the
    // end.
    const Case cases[] = {
        {"/ranked/2013%20Animi%20Pack%20II.zip", "2013 Animi Pack II.zip"},
        {"packs/My%20Pack%2B.zip", "My Pack%2B.zip"},
        {"/ranked/", "collection.zip"},
        {"", "collection.zip"},
        {"plain.zip", "plain.zip"},
        {"/a/%20%20.zip", "  .zip"},
        {"/a/%2", "%2"},
    };
    for (const Case& c : cases) EXPECT_EQ(downloadFileName(c.urlPath), c.name) << c.urlPath;
}

TEST(SongCollections, BuiltInTableGivesSevenDistinctFilesAndFolders) {
    const std::vector<SongCollection>& table = builtInCollections();
    ASSERT_EQ(table.size(), 7u);
    const fs::path data = "/data";
    // The folder names are in table order and are compared by index, so reordering the table means
    // reordering this list. They keep only lower-case letters and digits, as in "2013animipackii"
    // for the file "2013 Animi Pack II.zip".
    const char* const folders[] = {"2013animipackii",
                                   "etternaonlinecommunitypack1",
                                   "acemegapack",
                                   "3guys1pack",
                                   "10dollardumpdumprevolutions2",
                                   "10dollardumpdumprevolutions3",
                                   "10dollardumpdumprevolutions4"};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_TRUE(startsWith(table[i].urlPath, "/ranked/")) << table[i].urlPath;
        EXPECT_EQ(collectionImportFolder(data, table[i]), data / "downloads/collections/imported" / folders[i]);
        EXPECT_EQ(collectionZipPath(data, table[i]),
                  data / "downloads/collections" / downloadFileName(table[i].urlPath));
    }
    // The loop's expected path uses downloadFileName itself, so one name is also checked against
    // plain text.
    EXPECT_EQ(collectionZipPath(data, table[4]).filename(), "10Dollar Dump Dump Revolutions 2.zip");
}

TEST(SongCollections, UnpacksNestedFoldersAndBackslashNamesInsideTheDestination) {
    TempDir temp;
    const fs::path zip = temp.path / "pack.zip";
    // A name ending in a slash makes an empty folder, backslashes separate folders just as slashes
    // do, and a leading "./" is dropped.
    makeZip(zip, {{"Pack/Song A/a.sm", "chart a"}, {"Pack\\Song B\\b.sm", "chart b"}, {"Pack/empty/", ""},
                  {"./top.txt", "top", false, true}});
    UnpackProgress progress;
    std::string error;
    ASSERT_TRUE(extractZip(zip, temp.path / "dest", &error, {}, &progress)) << error;
    EXPECT_EQ(readAll(temp.path / "dest/Pack/Song A/a.sm"), "chart a");
    EXPECT_EQ(readAll(temp.path / "dest/Pack/Song B/b.sm"), "chart b");
    EXPECT_TRUE(fs::is_directory(temp.path / "dest/Pack/empty"));
    EXPECT_EQ(readAll(temp.path / "dest/top.txt"), "top");
    // The folder counts as an entry but adds no bytes: 7 + 7 + 3 = 17.
    EXPECT_EQ(progress.entriesDone.load(), 4);
    EXPECT_EQ(progress.bytesWritten.load(), 17);
}

// Hostile archives are refused as a whole before anything is written, and
// nothing ever lands outside the destination.
TEST(SongCollections, HostileArchivesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::vector<ZipWriteEntry> entries;
        const char* expected;
        // The default lets most rows leave the limits out and run with the normal ones.
        UnpackLimits limits{};
    };
    // Eight MiB of zeros compress to almost nothing, so the entry is refused for how far it
    // expands and not for a name.
    const std::string zeros(8u << 20, '\0');
    UnpackLimits fewEntries;
    fewEntries.maxEntries = 2;
    UnpackLimits smallTotal;
    // Each of the two 80-byte entries fits under 100 on its own; only their sum of 160 goes over,
    // so the total has to be added up across entries.
    smallTotal.maxTotalBytes = 100;
    const std::vector<Case> cases = {
        {"zip slip", {{"ok.sm", "x"}, {"../evil.sm", "x"}}, "ZIP refused: entry '../evil.sm' has an unsafe name"},
        {"inner zip slip", {{"a/../../evil.sm", "x"}}, "has an unsafe name"},
        {"backslash slip", {{"a\\..\\..\\evil.sm", "x"}}, "has an unsafe name"},
        {"dot-dot inside", {{"a/../b.sm", "x"}}, "has an unsafe name"},
        {"absolute", {{"/tmp/evil.sm", "x"}}, "has an unsafe name"},
        {"backslash root", {{"\\evil.sm", "x"}}, "has an unsafe name"},
        {"drive letter", {{"C:/evil.sm", "x"}}, "has an unsafe name"},
        {"drive relative", {{"C:evil.sm", "x"}}, "has an unsafe name"},
        {"symlink", {{"link", "/etc/passwd", true}}, "ZIP refused: entry 'link' is a link"},
        {"bomb", {{"zeros.bin", zeros}}, "ZIP refused: entry 'zeros.bin' expands too far"},
        {"entry count", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "ZIP refused: more than 2 entries", fewEntries},
        {"total size", {{"a", std::string(80, 'a')}, {"b", std::string(80, 'b')}},
         "ZIP refused: more than 100 bytes unpacked", smallTotal},
    };
    for (const Case& c : cases) {
        TempDir temp;
        const fs::path zip = temp.path / "in.zip";
        makeZip(zip, c.entries);
        std::string error;
        // The destination lies two levels down so that an entry climbing out by one or two steps
        // would still land inside the temporary folder, where the tree listing shows it.
        EXPECT_FALSE(extractZip(zip, temp.path / "a/dest", &error, c.limits)) << c.what;
        // The "dot-dot inside" row would resolve to a place within the destination and is refused
        // all the same: the rule looks at the parts of the name, not at where they lead.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // The destination folder exists but is empty. In the first row even "ok.sm", which comes
        // before the bad entry, was not written, so all names are checked before the first write.
        EXPECT_EQ(listTree(temp.path), (std::vector<std::string>{"a", "a/dest", "in.zip"})) << c.what;
    }
}

TEST(SongCollections, ListingLargerThanTheFreeDiskLessTheMarginIsRefusedUnwritten) {
    const std::vector<ZipWriteEntry> entries = {{"pack/a.sm", std::string(3u << 20, 'a'), false, true},
                                                {"pack/b.sm", std::string(2u << 20, 'b'), false, true}};
    const uint64_t total = 5u << 20;
    struct Case {
        uint64_t freeBytes;
        bool fits;
    };
    const uint64_t margin = UnpackLimits{}.diskMarginBytes;
    // Free space of exactly margin plus total still fits, and one byte less does not. The last two
    // cases lie below the margin itself, where subtracting it from an unsigned number would wrap
    // round to a huge value and let everything through.
    const Case cases[] = {{margin + total, true}, {margin + total - 1, false}, {margin - 1, false}, {0, false}};
    for (const Case& c : cases) {
        TempDir temp;
        const fs::path zip = temp.path / "in.zip";
        makeZip(zip, entries);
        UnpackLimits limits;
        limits.freeBytes = c.freeBytes;
        std::string error;
        EXPECT_EQ(extractZip(zip, temp.path / "dest", &error, limits), c.fits) << c.freeBytes << ": " << error;
        if (c.fits) continue;
        EXPECT_EQ(listTree(temp.path), (std::vector<std::string>{"dest", "in.zip"})) << c.freeBytes;
        // rfind with position 0 can match only at the start, which makes this a prefix check.
        EXPECT_EQ(error.rfind("ZIP refused: it unpacks to 5.0 MiB, but the disk has only ", 0), 0u) << error;
        EXPECT_NE(error.find(" free and 1024.0 MiB must stay free"), std::string::npos) << error;
    }
    // The sizes are named as the player reads them.
    TempDir temp;
    makeZip(temp.path / "in.zip", entries);
    UnpackLimits limits;
    // 1 GiB plus 3 MiB is 1027 MiB. Keeping 1024 free leaves 3 MiB for the 5 MiB archive.
    limits.freeBytes = (1ULL << 30) + (3ULL << 20);
    std::string error;
    EXPECT_FALSE(extractZip(temp.path / "in.zip", temp.path / "dest", &error, limits));
    EXPECT_EQ(error, "ZIP refused: it unpacks to 5.0 MiB, but the disk has only 1027.0 MiB free and 1024.0 MiB must stay free");
}

TEST(SongCollections, DuplicateTruncatedAndForeignFilesAreRefused) {
    TempDir temp;
    const fs::path dest = temp.path / "dest";
    std::string error;

    // Two entries with one name: made by renaming the second in the bytes.
    const fs::path dup = temp.path / "dup.zip";
    makeZip(dup, {{"dupA.sm", "first"}, {"dupB.sm", "second"}});
    std::string bytes = readAll(dup);
    // A ZIP stores each name twice, beside the data and in the directory at the end, so the loop
    // changes every occurrence. The new name has the same length, which keeps the stored offsets
    // valid.
    for (size_t at = bytes.find("dupB"); at != std::string::npos; at = bytes.find("dupB", at)) bytes[at + 3] = 'A';
    writeAll(dup, bytes);
    EXPECT_FALSE(extractZip(dup, dest, &error));
    // Either the duplicate check or the archive reader may be the one to object, so both messages
    // are accepted.
    EXPECT_TRUE(error == "ZIP refused: entry 'dupA.sm' appears twice" || startsWith(error, "ZIP extraction failed: "))
        << error;
    EXPECT_TRUE(listTree(dest).empty());

    const fs::path cut = temp.path / "cut.zip";
    makeZip(cut, {{"a.sm", std::string(4000, 'a')}, {"b.sm", std::string(4000, 'b')}});
    const std::string whole = readAll(cut);
    // The ZIP directory sits at the end of the file, so cutting off the second half loses it.
    writeAll(cut, whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(extractZip(cut, dest, &error));
    EXPECT_TRUE(startsWith(error, "ZIP extraction failed: ")) << error;
    // Some reason must follow the prefix; the prefix alone would tell the player nothing.
    EXPECT_GT(error.size(), std::string("ZIP extraction failed: ").size());

    const fs::path text = temp.path / "text.zip";
    writeAll(text, "this is not an archive\n");
    EXPECT_FALSE(extractZip(text, dest, &error));
    EXPECT_TRUE(startsWith(error, "ZIP extraction failed: ")) << error;

    EXPECT_FALSE(extractZip(temp.path / "missing.zip", dest, &error));
    EXPECT_TRUE(startsWith(error, "ZIP extraction failed: ")) << error;
}

TEST(SongCollections, StopFlagEndsTheUnpack) {
    TempDir temp;
    const fs::path zip = temp.path / "pack.zip";
    makeZip(zip, {{"a.sm", "a"}, {"b.sm", "b"}});
    // The flag is set before the call, so the result does not depend on timing between threads.
    const std::atomic<bool> stop{true};
    std::string error;
    EXPECT_FALSE(extractZip(zip, temp.path / "dest", &error, {}, nullptr, &stop));
    // A stop is reported as the bare word, without the prefix used for failures, so a caller can
    // tell the two apart. Progress is optional and passed as null here.
    EXPECT_EQ(error, "stopped");
}

TEST(SongCollections, NewerCopyReplacesTheFolderOnlyWhenComplete) {
    TempDir temp;
    const fs::path folder = temp.path / "imported/pack";
    const fs::path marker = temp.path / "imported/pack.done";
    writeAll(folder / "old-only.sm", "old");
    writeAll(folder / "shared.sm", "old shared");
    // The marker lies beside the folder, not in it, so replacing the folder does not touch it by
    // itself.
    writeAll(marker, "");

    // A refused copy leaves the old folder and its marker as they were.
    const fs::path hostile = temp.path / "hostile.zip";
    makeZip(hostile, {{"shared.sm", "new"}, {"../escape.sm", "x"}});
    std::string error;
    // The bad entry comes second, after a valid "shared.sm". Had unpacking gone straight into the
    // old folder, that file could already have been overwritten.
    EXPECT_FALSE(unpackCollection(hostile, folder, marker, &error));
    EXPECT_EQ(listTree(temp.path / "imported"),
              (std::vector<std::string>{"pack", "pack.done", "pack/old-only.sm", "pack/shared.sm"}));

    const fs::path newer = temp.path / "newer.zip";
    makeZip(newer, {{"shared.sm", "new shared"}, {"added/new.sm", "new"}});
    ASSERT_TRUE(unpackCollection(newer, folder, marker, &error)) << error;
    // The folder is replaced and not merged, so "old-only.sm" is gone. The old marker is gone too
    // and this call writes no new one; no temporary folder is left beside the result.
    EXPECT_EQ(listTree(temp.path / "imported"),
              (std::vector<std::string>{"pack", "pack/added", "pack/added/new.sm", "pack/shared.sm"}));
    EXPECT_EQ(readAll(folder / "shared.sm"), "new shared");
}

}  // namespace
}  // namespace kestrove
