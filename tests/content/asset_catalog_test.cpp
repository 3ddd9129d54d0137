/*
 * Checks how asset packs are read, listed and installed, using real files in a temporary folder
 * that each test makes for itself. Text goes to disk through writeText or writePack, then either
 * the free readers parse a single manifest, or an AssetCatalog scans a data root and keeps what it
 * found in its packs. The catalog tests call rescan first, because importing needs a root; packs
 * written afterwards are unknown to the catalog until the next scan or import. Import tests
 * compare both the returned result and the folders left on disk, so failed or repeated copies are
 * covered too.
 */
#include "content/asset_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so tests can name nested paths directly. ASSERT_TRUE returns
// from this helper only: if a write fails, the calling test is marked failed but keeps running.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, text, error)) << error;
}

void writePack(const fs::path& folder, const std::string& manifest) { writeText(folder / "manifest.ini", manifest); }

// Keeps the order of packs, so comparing the result with a list checks sorting as well as content.
std::vector<std::string> namesOf(const std::vector<AssetPack>& packs) {
    std::vector<std::string> names;
    for (const AssetPack& pack : packs) names.push_back(pack.name);
    return names;
}

TEST(AssetIni, ReadsKeysCaseCommentsAndEqualsInsideValues) {
    TempDir dir;
    const fs::path file = dir.path / "manifest.ini";
    // Mixes both line endings and leaves the last line without one. Keys are lowercased and
    // trimmed while values keep their case, and the split is at the first equals sign, so "  Name
    // = A = B  " gives name and "A = B". A line with no value or no key is dropped, the section
    // header adds nothing to the keys, and the second id replaces the first.
    writeText(file,
              "# comment\r\n"
              "; another comment\n"
              "[pack]\n"
              "TYPE = noteskin\r\n"
              "  Name = A = B  \n"
              "color=\n"
              "=orphan\n"
              "id=first\n"
              "id=second\n"
              "Path=Sounds/Hit.WAV");
    const auto values = readIniFile(file);
    const std::map<std::string, std::string> expected = {
        {"type", "noteskin"}, {"name", "A = B"}, {"id", "second"}, {"path", "Sounds/Hit.WAV"}};
    EXPECT_EQ(values, expected);
    // A missing file reads as an empty map, the same as a file without usable lines.
    EXPECT_TRUE(readIniFile(dir.path / "missing.ini").empty());
}

// Files saved by editors that add a UTF-8 byte-order mark still read their
// first key.
TEST(AssetIni, ByteOrderMarkIsIgnored) {
    TempDir dir;
    // The escape \xBF ends at the "t" because that is not a hex digit. A first key starting with a
    // to f would be swallowed into the escape and break the literal.
    writePack(dir.path / "p", "\xEF\xBB\xBFtype=noteskin\nid=bom\nname=Bom Pack\n");
    const auto pack = readAssetManifest(dir.path / "p");
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->type, AssetType::Noteskin);
    EXPECT_EQ(pack->id, "bom");
}

TEST(AssetIdSlug, FollowsTheSlugRules) {
    // Letters are lowercased, each run of other characters becomes one hyphen, and hyphens at the
    // ends are dropped: " My Pack!! Deluxe " gives "my-pack-deluxe". Underscores survive, even at
    // the ends. The two bytes of the accented letter and the space after it form one run, hence
    // "caf-noir". Dots and slashes vanish the same way, so an id used as a folder name cannot
    // climb out of its parent. Text with nothing usable gives an empty slug.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" My Pack!! Deluxe ", "my-pack-deluxe"}, {"__x__", "__x__"},     {"Neon_Set 2", "neon_set-2"},
        {"!!!", ""},                              {"--a--b--", "a-b"},     {"caf\xC3\xA9 noir", "caf-noir"},
        {"", ""},                                 {"ABC-def", "abc-def"},  {"../../etc", "etc"},
    };
    for (const auto& [text, slug] : cases) EXPECT_EQ(assetIdSlug(text), slug) << text;
}

TEST(AssetType, WordsFoldersAndLabels) {
    // Case and outer spaces do not matter, but the inside of a word does: "board-skin" is accepted
    // while "board skin" is Unknown. Anyone adding an alias has to list its exact spelling.
    const std::vector<std::pair<std::string, AssetType>> words = {
        {"theme", AssetType::Theme},          {"Themes", AssetType::Theme},
        {"noteskin", AssetType::Noteskin},    {"note-skin", AssetType::Noteskin},
        {" NoteSkin Pack ", AssetType::Noteskin}, {"noteskins", AssetType::Noteskin},
        {"board", AssetType::BoardSkin},      {"board-skin", AssetType::BoardSkin},
        {"boardskin", AssetType::BoardSkin},  {"boards", AssetType::BoardSkin},
        {"sfx", AssetType::Sfx},              {"sound", AssetType::Sfx},
        {"sounds", AssetType::Sfx},           {"music", AssetType::Music},
        {"song", AssetType::Music},           {"songs", AssetType::Music},
        {"board skin", AssetType::Unknown},   {"", AssetType::Unknown},
    };
    for (const auto& [word, type] : words) EXPECT_EQ(parseAssetType(word), type) << word;
    EXPECT_EQ(assetTypeFolder(AssetType::BoardSkin), "boards");
    // A value outside the enumerators must still give a usable word, so the lookup cannot rely on
    // the number being in range.
    EXPECT_EQ(assetTypeFolder(static_cast<AssetType>(9)), "unknown");
    EXPECT_EQ(assetTypeLabel(AssetType::BoardSkin), "Board Skin");
    EXPECT_EQ(assetTypeLabel(AssetType::Sfx), "SFX");
}

TEST(AssetManifest, SplitsStyleKeysFromNamedFilesInKeyOrder) {
    TempDir dir;
    const fs::path folder = dir.path / "pack";
    // The preview has to exist on disk, since a missing one is left out of the pack. The two sound
    // files are deliberately not created: named files are listed without a check that they exist.
    writeText(folder / "preview.png", "png");
    // The manifest puts tick before hit and mixes both with shape, opacity and preset, so the
    // expectations below show the sorting by key and the split into style values and files.
    writePack(folder,
              "type=sfx\nid=My Sounds\nname= Clicky \nauthor= Someone \npreview=preview.png\n"
              "tick=sounds/tick.wav\nhit=hit.wav\nshape=circle\nopacity=50\npreset=soft\n");
    const auto pack = readAssetManifest(folder);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->type, AssetType::Sfx);
    EXPECT_EQ(pack->id, "my-sounds");
    EXPECT_EQ(pack->name, "Clicky");
    EXPECT_EQ(pack->author, "Someone");
    EXPECT_EQ(pack->folder, folder);
    EXPECT_EQ(pack->manifestPath, folder / "manifest.ini");
    EXPECT_EQ(pack->previewPath, folder / "preview.png");
    const std::map<std::string, std::string> style = {{"opacity", "50"}, {"preset", "soft"}, {"shape", "circle"}};
    EXPECT_EQ(pack->style, style);
    ASSERT_EQ(pack->files.size(), 2u);
    EXPECT_EQ(pack->files[0].key, "hit");
    EXPECT_EQ(pack->files[0].path, folder / "hit.wav");
    EXPECT_EQ(pack->files[1].key, "tick");
    EXPECT_EQ(pack->files[1].path, folder / "sounds" / "tick.wav");
}

TEST(AssetManifest, RejectsIncompleteOrInvalidManifests) {
    // In order: an empty file, no type, no id, no name, an unknown type, an id whose slug is
    // empty, and a file with just a section and a comment. Type, id and name are all required, and
    // an id counts as missing when nothing of it survives the slug rules.
    const std::vector<std::string> manifests = {
        "",
        "id=a\nname=A\n",
        "type=noteskin\nname=A\n",
        "type=noteskin\nid=a\n",
        "type=wallpaper\nid=a\nname=A\n",
        "type=noteskin\nid=!!!\nname=A\n",
        "[pack]\n# nothing\n",
    };
    for (const std::string& manifest : manifests) {
        TempDir dir;
        writePack(dir.path / "p", manifest);
        EXPECT_FALSE(readAssetManifest(dir.path / "p")) << manifest;
    }
    TempDir dir;
    // Here the folder exists but has no manifest.ini at all.
    EXPECT_FALSE(readAssetManifest(dir.path));
}

TEST(AssetManifest, MissingPreviewLeavesThePackValid) {
    TempDir dir;
    writePack(dir.path / "p", "type=board\nid=b\nname=B\npreview=nowhere.png\n");
    const auto pack = readAssetManifest(dir.path / "p");
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->previewPath.empty());
}

// Packs come from outside: nothing they name may point out of their folder.
TEST(AssetManifest, FilesOutsideThePackFolderAreIgnored) {
    TempDir dir;
    const fs::path folder = dir.path / "pack";
    // The outside files really exist, so a refusal below comes from where they are and not from
    // their absence.
    writeText(dir.path / "secret.wav", "outside");
    writeText(dir.path / "outside" / "x.wav", "outside");
    writeText(folder / "ok.wav", "inside");
    fs::create_directories(folder);
    // Both links sit inside the pack but lead out of it, so comparing path text is not enough to
    // refuse them; the links have to be resolved.
    fs::create_symlink(dir.path / "secret.wav", folder / "link.wav");
    fs::create_directory_symlink(dir.path / "outside", folder / "linkdir");
    // Keys a and b leave the folder by climbing and by an absolute path, c and d through the
    // links. Keys e and f use a backslash and a drive letter, which are refused even where the
    // file system treats them as plain characters. Key g is the one that stays inside: "sub" does
    // not exist, yet "sub/../ok.wav" is reduced to "ok.wav" and kept in that short form.
    writePack(folder,
              "type=sfx\nid=hostile\nname=Hostile\n"
              "preview=../secret.wav\n"
              "a=../../x\n"
              "b=" + (dir.path / "secret.wav").string() + "\n"
              "c=link.wav\n"
              "d=linkdir/x.wav\n"
              "e=..\\secret.wav\n"
              "f=C:/Windows/win.ini\n"
              "g=sub/../ok.wav\n");
    const auto pack = readAssetManifest(folder);
    ASSERT_TRUE(pack);
    EXPECT_TRUE(pack->previewPath.empty());
    ASSERT_EQ(pack->files.size(), 1u);
    EXPECT_EQ(pack->files[0].key, "g");
    EXPECT_EQ(pack->files[0].path, folder / "ok.wav");
}

TEST(AssetCatalog, RescanCreatesFoldersAndListsBuiltInsSorted) {
    TempDir dir;
    AssetCatalog catalog;
    // The root is empty, so the scan makes the type folders itself and the list below holds
    // built-in packs alone.
    catalog.rescan(dir.path);
    for (const char* folder : {"themes", "noteskins", "boards", "sfx", "music"}) {
        EXPECT_TRUE(fs::is_directory(dir.path / "assets" / folder)) << folder;
    }
    // Packs are sorted by type first and by name within a type, which is why "Wide Bars", a
    // noteskin, comes before "Arcade Stage", a board.
    EXPECT_EQ(namesOf(catalog.packs),
              (std::vector<std::string>{"Neon Arrows", "Sharp Diamonds", "Training Tabs", "Wide Bars", "Arcade Stage",
                                        "Clean Practice", "Midnight Grid", "Solid Stage", "Arcade Pulse",
                                        "Metallic Strike", "Soft Chime"}));
    const auto clean = catalog.findById("clean-practice");
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->author, "Kestrove");
    EXPECT_EQ(clean->style.at("lanedividers"), "0");
    // Built-in packs have no folder on disk, so code that builds paths from a pack must expect an
    // empty one.
    EXPECT_TRUE(clean->folder.empty());
    // The search text goes through the slug rules too: "Soft Chime" finds the id "soft-chime".
    EXPECT_EQ(catalog.findById("Soft Chime")->style.at("preset"), "soft");
}

TEST(AssetCatalog, RescanKeepsTypeFolderRulesAndDiscoveryOrder) {
    TempDir dir;
    const fs::path assets = dir.path / "assets";
    // The folder is called "mine" and the id is "wide-bars", so a pack's folder name need not
    // match its id. It takes the place of the built-in "Wide Bars".
    writePack(assets / "noteskins" / "mine", "type=noteskin\nid=wide-bars\nname=Zebra\n");
    // Same id but another type, so it stands beside the noteskin and hides nothing.
    writePack(assets / "boards" / "board-wide", "type=board\nid=wide-bars\nname=Also Wide\n");
    // A pack whose declared type does not match the folder it lies in is skipped, and its id
    // cannot be found either.
    writePack(assets / "boards" / "wrong-folder", "type=noteskin\nid=lost\nname=Lost\n");
    writePack(assets / "boards" / "twin-a", "type=board\nid=twin\nname=Twin\nauthor=first\n");
    // Stands for a copy that was cut short. The manifest is complete, so it is the folder name
    // that keeps it out of the list.
    writePack(assets / "boards" / ".kestrove-import-x", "type=board\nid=x\nname=Half Copied\n");
    writeText(assets / "boards" / "stray.txt", "not a folder");
    AssetCatalog catalog;
    catalog.rescan(dir.path);

    // The installed noteskin hides the built-in of its type and id only.
    const auto noteskins = namesOf(catalog.packsOfType(AssetType::Noteskin));
    EXPECT_EQ(noteskins, (std::vector<std::string>{"Neon Arrows", "Sharp Diamonds", "Training Tabs", "Zebra"}));
    const auto boards = namesOf(catalog.packsOfType(AssetType::BoardSkin));
    EXPECT_EQ(boards, (std::vector<std::string>{"Also Wide", "Arcade Stage", "Clean Practice", "Midnight Grid",
                                                "Solid Stage", "Twin"}));
    EXPECT_FALSE(catalog.findById("lost"));
    EXPECT_FALSE(catalog.findById("x"));
    EXPECT_TRUE(catalog.packsOfType(AssetType::Unknown).empty());
    EXPECT_TRUE(catalog.packsOfType(AssetType::Theme).empty());
    // Both texts have an empty slug, which must match no pack.
    EXPECT_FALSE(catalog.findById(""));
    EXPECT_FALSE(catalog.findById("!!!"));
    // findById looks across types; the noteskin sorts first.
    EXPECT_EQ(catalog.findById(" Wide Bars ")->name, "Zebra");
}

// Hiding by type and id applies to built-ins. Two installed packs that share type, id and name are
// both listed, so an id is not a unique key within packs.
TEST(AssetCatalog, PacksOfEqualNameBothStay) {
    TempDir dir;
    const fs::path boards = dir.path / "assets" / "boards";
    writePack(boards / "a", "type=board\nid=twin\nname=Twin\nauthor=A\n");
    writePack(boards / "b", "type=board\nid=twin\nname=Twin\nauthor=B\n");
    AssetCatalog catalog;
    catalog.rescan(dir.path);
    int twins = 0;
    for (const AssetPack& pack : catalog.packs) twins += pack.name == "Twin";
    EXPECT_EQ(twins, 2);
}

TEST(AssetImport, RefusesWhatIsNoPack) {
    TempDir dir;
    AssetCatalog catalog;
    // Before the first rescan the catalog has no root to install into, so it refuses without
    // looking at the folder.
    EXPECT_EQ(catalog.importFolder(dir.path).message, "Asset catalog is not loaded.");
    catalog.rescan(dir.path / "data");
    writeText(dir.path / "file.txt", "x");
    fs::create_directories(dir.path / "empty");
    // A plain file and a path that does not exist get the same message; a real folder gets as far
    // as the manifest check.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir.path / "file.txt", "Dropped asset path is not a folder."},
        {dir.path / "nowhere", "Dropped asset path is not a folder."},
        {dir.path / "empty", "No asset manifest found."},
    };
    for (const auto& [path, message] : cases) {
        const AssetImportResult result = catalog.importFolder(path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, message);
        EXPECT_FALSE(result.pack);
    }
}

TEST(AssetImport, InstallsIntoTheFolderOfItsOwnTypeAndReplacesOlderVersions) {
    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path / "data");
    // The dropped folder is "Night Pack" and the id "Night Grid". The installed folder takes its
    // name from the slug of the id, "night-grid".
    const fs::path drop = dir.path / "Downloads" / "Night Pack";
    writePack(drop, "type=board\nid=Night Grid\nname=Midnight Grid\nframe=f.png\n");
    writeText(drop / "f.png", "v1");
    // Present in the first version only, to show later whether an update replaces the folder or
    // merges into it.
    writeText(drop / "old-only.png", "old");

    AssetImportResult result = catalog.importFolder(drop);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Imported Board Skin: Midnight Grid");
    const fs::path installed = dir.path / "data" / "assets" / "boards" / "night-grid";
    ASSERT_TRUE(result.pack);
    EXPECT_EQ(result.pack->folder, installed);
    EXPECT_EQ(*readWholeFile(installed / "f.png"), "v1");
    // No rescan is called here: a successful import updates the catalog by itself.
    ASSERT_TRUE(catalog.findById("night-grid"));

    fs::remove(drop / "old-only.png");
    writeText(drop / "f.png", "v2");
    result = catalog.importFolder(drop);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(*readWholeFile(installed / "f.png"), "v2");
    // A merge would have left this file behind. The new version must replace the whole folder.
    EXPECT_FALSE(fs::exists(installed / "old-only.png"));
    // Nothing but the pack may remain beside it, neither a temporary copy nor a set-aside older
    // version.
    for (const auto& entry : fs::directory_iterator(installed.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "night-grid");
    }
}

TEST(AssetImport, CopiesRegularFilesOnlyAndFollowsNoLinks) {
    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path / "data");
    const fs::path drop = dir.path / "drop";
    writePack(drop, "type=sfx\nid=clicks\nname=Clicks\nhit=sounds/hit.wav\n");
    writeText(drop / "sounds" / "hit.wav", "wav");
    writeText(dir.path / "private" / "key.txt", "secret");
    // One link to a file and one to a folder, because a recursive copy meets them in different
    // ways.
    fs::create_symlink(dir.path / "private" / "key.txt", drop / "key-link.txt");
    fs::create_directory_symlink(dir.path / "private", drop / "private-link");

    const AssetImportResult result = catalog.importFolder(drop);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(result.pack);
    EXPECT_EQ(result.pack->type, AssetType::Sfx);
    const fs::path installed = dir.path / "data" / "assets" / "sfx" / "clicks";
    EXPECT_TRUE(fs::is_regular_file(installed / "sounds" / "hit.wav"));
    // symlink_status looks at the entry itself and does not follow it, so this catches a copied
    // link as well as copied content, even a link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(installed / "key-link.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(installed / "private-link")));
    ASSERT_EQ(result.pack->files.size(), 1u);
    // The result is read from the installed place, so its paths stay valid after the dropped
    // folder is deleted.
    EXPECT_EQ(result.pack->files[0].path, installed / "sounds" / "hit.wav");
}

// Packs of different types may share an id; the result names the pack that
// was just installed, not whichever sorts first.
TEST(AssetImport, ResultIsTheInstalledPackOfItsOwnType) {
    TempDir dir;
    writePack(dir.path / "assets" / "noteskins" / "clicks", "type=noteskin\nid=clicks\nname=Clicks\n");
    AssetCatalog catalog;
    catalog.rescan(dir.path);
    // The word "sound" is an alias, so the pack goes into the "sfx" folder and is reported as
    // "SFX".
    writePack(dir.path / "drop", "type=sound\nid=clicks\nname=Clicks\n");
    const AssetImportResult result = catalog.importFolder(dir.path / "drop");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Imported SFX: Clicks");
    ASSERT_TRUE(result.pack);
    EXPECT_EQ(result.pack->type, AssetType::Sfx);
    EXPECT_EQ(result.pack->folder, dir.path / "assets" / "sfx" / "clicks");
    // Lookup by id alone still returns the noteskin, which sorts first. That makes it unfit for
    // finding a pack that was just installed.
    EXPECT_EQ(catalog.findById("clicks")->type, AssetType::Noteskin);
}

TEST(AssetImport, DroppingTheInstalledFolderCopiesNothing) {
    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path);
    const fs::path installed = dir.path / "assets" / "noteskins" / "dots";
    // Written after the rescan, so the catalog does not know this pack yet when it is dropped.
    writePack(installed, "type=noteskin\nid=dots\nname=Dots\n");
    writeText(installed / "a.png", "a");
    const auto before = fs::last_write_time(installed / "a.png");

    // The second path names the same folder through ".." and a trailing separator. Comparing the
    // two as text would miss that, and replacing the folder with a copy of itself could destroy
    // it.
    for (const fs::path& drop : {installed, installed / ".." / "dots" / ""}) {
        const AssetImportResult result = catalog.importFolder(drop);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, "Asset pack already installed: Dots");
        ASSERT_TRUE(result.pack);
        EXPECT_EQ(result.pack->id, "dots");
    }
    EXPECT_EQ(fs::last_write_time(installed / "a.png"), before);
    // The pack is listed now although nothing was copied, so this path refreshes the catalog too.
    EXPECT_TRUE(catalog.findById("dots"));
}

// A folder that holds the asset folder would be copied into itself.
TEST(AssetImport, RefusesAFolderHoldingItsOwnDestination) {
    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path / "data");
    // The source is the parent of the data root, so the destination
    // data/assets/noteskins/everything lies inside the tree to be copied.
    writePack(dir.path, "type=noteskin\nid=everything\nname=Everything\n");
    const AssetImportResult result = catalog.importFolder(dir.path);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.starts_with("Could not import asset pack: ")) << result.message;
    EXPECT_FALSE(fs::exists(dir.path / "data" / "assets" / "noteskins" / "everything"));
}

// The copy fails here because the installed place is too deep for the file
// system's path limit; the pack that was there must survive.
TEST(AssetImport, FailedCopyKeepsTheInstalledPack) {
    TempDir dir;
    const std::string longName(200, 'd');
    // Three names of 200 characters add 603 to the path with their separators. Each stays under
    // the usual limit of 255 for a single name, so only the total length matters.
    const fs::path dataRoot = dir.path / longName / longName / longName;
    AssetCatalog catalog;
    catalog.rescan(dataRoot);
    const fs::path installed = dataRoot / "assets" / "boards" / "deep";
    writePack(installed, "type=board\nid=deep\nname=Deep\n");
    writeText(installed / "keep.png", "old");

    // The short name keeps the source path within the limit, so the drop can be created and read.
    const fs::path drop = dir.path / "s";
    writePack(drop, "type=board\nid=deep\nname=Deep\n");
    fs::path nested = drop;
    // Eighteen levels of 201 characters make 3618. That fits under the Linux limit of 4096 at the
    // source, but with the 603 of the data root it reaches 4221 and the copy cannot finish.
    for (int i = 0; i < 18; ++i) nested /= std::string(200, 'n');
    fs::create_directories(nested);

    const AssetImportResult result = catalog.importFolder(drop);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.starts_with("Could not import asset pack: ")) << result.message;
    EXPECT_FALSE(result.pack);
    // Matches the system's own error text, to be sure the import failed for this reason and not an
    // earlier one.
    EXPECT_NE(result.message.find("too long"), std::string::npos) << result.message;
    EXPECT_EQ(*readWholeFile(installed / "keep.png"), "old");
    // The unfinished copy has to be cleaned up as well, leaving the old pack as the sole entry.
    for (const auto& entry : fs::directory_iterator(installed.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "deep");
    }
}

}  // namespace
}  // namespace kestrove
