/*
 * Checks how the text values of a pack turn into typed settings. Word and number parsers refuse
 * what they do not know, the style readers look up each setting under several key names and use
 * those parsers, and the apply functions copy what was found into Settings. Cycling is separate:
 * it moves a stored pack id through the catalog's packs of one type, with the empty id as the
 * default choice. Most packs here are built in memory, while tests that need the built-in packs
 * rescan an empty temporary folder.
 */
#include "content/asset_styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

// The style is a map, so the order in which a test writes the keys is lost. Which alias wins can
// depend only on the reader.
AssetPack packWithStyle(std::map<std::string, std::string> style, AssetType type = AssetType::Noteskin) {
    AssetPack pack;
    pack.type = type;
    pack.id = "p";
    pack.name = "P";
    pack.style = std::move(style);
    return pack;
}

TEST(AssetStyles, WordParsers) {
    // Case is ignored but spaces are not: " bar" is refused, though parseAssetType would trim its
    // word. "Wide" is another word for bars.
    const std::vector<std::pair<std::string, std::optional<NoteShape>>> shapes = {
        {"arrow", NoteShape::Arrows}, {"Arrows", NoteShape::Arrows},     {"bar", NoteShape::Bars},
        {"BARS", NoteShape::Bars},    {"Wide", NoteShape::Bars},         {"diamond", NoteShape::Diamonds},
        {"diamonds", NoteShape::Diamonds}, {"circle", NoteShape::Circles}, {"circles", NoteShape::Circles},
        {"square", std::nullopt},     {" bar", std::nullopt},            {"tab", std::nullopt},
    };
    for (const auto& [word, shape] : shapes) EXPECT_EQ(parseNoteShape(word), shape) << word;
    // The two halves of "high contrast" may be joined directly, by a hyphen or by an underscore,
    // but not by a space.
    const std::vector<std::pair<std::string, std::optional<LanePalette>>> palettes = {
        {"action", LanePalette::Action},           {"Classic", LanePalette::Classic},
        {"highcontrast", LanePalette::HighContrast}, {"High-Contrast", LanePalette::HighContrast},
        {"high_contrast", LanePalette::HighContrast}, {"soft", LanePalette::Soft},
        {"high contrast", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& [word, palette] : palettes) EXPECT_EQ(parseLanePalette(word), palette) << word;
}

TEST(AssetStyles, OpacityIsAFractionOrAPercentClampedToTheVisibleRange) {
    // Values above 1 are percents, others are fractions, and the result is clamped to 0.35 through
    // 1. So "84" gives 0.84 and "1" is fully opaque, but "1.5" means 1.5 percent, or 0.015, and is
    // raised to 0.35. Numbers out of range are clamped, while trailing text, infinities, NaN and
    // values too large for a float are refused.
    const std::vector<std::pair<std::string, std::optional<float>>> cases = {
        {"84", 0.84f},  {"0.84", 0.84f}, {"100", 1.0f},          {"150", 1.0f},          {"0.2", 0.35f},
        {"1.5", 0.35f}, {"1", 1.0f},     {"-3", 0.35f},          {"84%", std::nullopt},  {"abc", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e40", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        const std::optional<float> got = parseBoardOpacity(text);
        // Stops the test on a mismatch, since reading an empty optional below would be undefined.
        ASSERT_EQ(got.has_value(), value.has_value()) << text;
        if (value) {
            EXPECT_FLOAT_EQ(*got, *value) << text;
        }
    }
}

TEST(AssetStyles, NoteskinKeysAndTheirAliasesInLookupOrder) {
    // Both shape keys are valid here and disagree; "noteshape" is looked up before "shape", so the
    // diamond wins.
    NoteskinStyle style = readNoteskinStyle(packWithStyle({{"shape", "circle"}, {"noteshape", "diamond"},
                                                           {"palette", "classic"}, {"lane_glow", "yes"},
                                                           {"receptors", "off"}}));
    EXPECT_EQ(style.noteShape, NoteShape::Diamonds);
    EXPECT_EQ(style.lanePalette, LanePalette::Classic);
    EXPECT_EQ(style.laneGlow, true);
    // Compares an optional with false, which fails when the setting is absent. It proves that
    // "off" was read as a real value.
    EXPECT_EQ(style.showReceptors, false);

    // A refused value leaves only its own setting alone.
    style = readNoteskinStyle(packWithStyle({{"note-shape", "square"}, {"lane-palette", "soft"}, {"laneglow", "2"}}));
    // EXPECT_FALSE on an optional asks whether it is empty, not whether its value is false. Use
    // EXPECT_EQ with false to check a setting that is switched off.
    EXPECT_FALSE(style.noteShape);
    EXPECT_EQ(style.lanePalette, LanePalette::Soft);
    EXPECT_FALSE(style.laneGlow);
    EXPECT_FALSE(style.showReceptors);
    // The first listed key that is present wins even when its value is refused.
    style = readNoteskinStyle(packWithStyle({{"noteshape", "square"}, {"shape", "bar"}}));
    EXPECT_FALSE(style.noteShape);
}

TEST(AssetStyles, BoardKeysAndTheirAliases) {
    BoardSkinStyle style = readBoardSkinStyle(packWithStyle(
        {{"opacity", "84"}, {"board-frame", "0"}, {"lane_dividers", "true"}, {"target-line", "no"}},
        AssetType::BoardSkin));
    ASSERT_TRUE(style.boardOpacity);
    EXPECT_FLOAT_EQ(*style.boardOpacity, 0.84f);
    EXPECT_EQ(style.showBoardFrame, false);
    EXPECT_EQ(style.showLaneDividers, true);
    EXPECT_EQ(style.showTargetLine, false);

    // A percent sign and an unknown word are both refused, so each field stays empty and applying
    // the style would leave those settings alone.
    style = readBoardSkinStyle(packWithStyle({{"board_opacity", "84%"}, {"boardframe", "maybe"}}));
    EXPECT_FALSE(style.boardOpacity);
    EXPECT_FALSE(style.showBoardFrame);

    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path);
    // Runs a real built-in pack through the reader, so a typing slip in the built-in style values
    // shows up here.
    style = readBoardSkinStyle(*catalog.findById("clean-practice"));
    EXPECT_FLOAT_EQ(*style.boardOpacity, 0.95f);
    EXPECT_EQ(style.showLaneDividers, false);
    // Every built-in noteskin names a shape the reader knows.
    for (const AssetPack& pack : catalog.packsOfType(AssetType::Noteskin)) {
        EXPECT_TRUE(readNoteskinStyle(pack).noteShape) << pack.id;
    }
}

TEST(AssetStyles, FirstStyleValueTakesTheFirstListedKeyPresent) {
    // The map itself would give "b" before "c". Getting "3" shows that the caller's list sets the
    // order, and that the absent "a" is passed over.
    const AssetPack pack = packWithStyle({{"b", "2"}, {"c", "3"}});
    EXPECT_EQ(firstStyleValue(pack, {"a", "c", "b"}), "3");
    EXPECT_FALSE(firstStyleValue(pack, {"a"}));
}

// Fills the catalog's packs directly, with no scan and no files, so that the cycling tests do not
// depend on which packs are built in.
class CycleAssetPack : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"C", "A", "B"}) {
            AssetPack pack;
            pack.type = AssetType::Theme;
            pack.id = std::string("id-") + name;
            pack.name = name;
            catalog.packs.push_back(pack);
        }
        // Cycling follows the order of the packs as stored. The names go in as C, A, B and are
        // sorted here the way a scan leaves packs of one type.
        std::stable_sort(catalog.packs.begin(), catalog.packs.end(),
                         [](const AssetPack& a, const AssetPack& b) { return a.name < b.name; });
    }
    AssetCatalog catalog;
};

// The default is a stop of its own between the last pack and the first. Three packs make a ring of
// four, so the fifth step lands where the first did, in either direction.
TEST_F(CycleAssetPack, StepsBothWaysWithWrapAround) {
    std::string setting;
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i) {
        cycleAssetPack(setting, catalog, AssetType::Theme, +1);
        forward.push_back(setting);
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"id-A", "id-B", "id-C", "", "id-A"}));
    setting.clear();
    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i) {
        cycleAssetPack(setting, catalog, AssetType::Theme, -1);
        backward.push_back(setting);
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"id-C", "id-B", "id-A", "", "id-C"}));
}

TEST_F(CycleAssetPack, RemovedPackCountsAsDefaultAndNoPacksGivesDefault) {
    // An id that no longer exists counts as the default, so a step forward gives the first pack
    // and a step back gives the last.
    std::string setting = "gone";
    cycleAssetPack(setting, catalog, AssetType::Theme, +1);
    EXPECT_EQ(setting, "id-A");
    setting = "gone";
    cycleAssetPack(setting, catalog, AssetType::Theme, -1);
    EXPECT_EQ(setting, "id-C");
    setting = "id-A";
    // The current id belongs to a theme, but no music pack exists, so the setting is cleared
    // rather than kept.
    cycleAssetPack(setting, catalog, AssetType::Music, +1);
    EXPECT_EQ(setting, "");
    cycleAssetPack(setting, AssetCatalog{}, AssetType::Theme, -1);
    EXPECT_EQ(setting, "");
}

TEST(AssetStyles, ApplyingWritesOnlyWhatThePackSupplies) {
    TempDir dir;
    AssetCatalog catalog;
    catalog.rescan(dir.path);
    Settings settings;
    // Both start as false so that the true values below can only come from the pack.
    settings.laneGlow = false;
    settings.showReceptors = false;
    applyNoteskinStyle(settings, catalog.findById("sharp-diamonds"));
    // Settings stores these choices as plain integers, so the enumerators' numbers matter and are
    // compared through a cast.
    EXPECT_EQ(settings.noteShape, static_cast<int32_t>(NoteShape::Diamonds));
    EXPECT_EQ(settings.lanePalette, static_cast<int32_t>(LanePalette::HighContrast));
    EXPECT_TRUE(settings.laneGlow);
    EXPECT_TRUE(settings.showReceptors);

    applyBoardSkinStyle(settings, catalog.findById("clean-practice"));
    EXPECT_FLOAT_EQ(settings.boardOpacity, 0.95f);
    EXPECT_FALSE(settings.showLaneDividers);
    EXPECT_TRUE(settings.showBoardFrame);
    EXPECT_TRUE(settings.showTargetLine);

    // Choosing the default keeps the last pack's values.
    const Settings before = settings;
    settings.activeBoardSkinPack = "clean-practice";
    cycleBoardSkinPack(settings, catalog, -1);
    EXPECT_EQ(settings.activeBoardSkinPack, "arcade-stage");
    cycleBoardSkinPack(settings, catalog, -1);
    EXPECT_EQ(settings.activeBoardSkinPack, "");
    // No pack can arrive as an explicit nullopt or as a failed lookup of the empty id; both must
    // leave the settings as they are.
    applyNoteskinStyle(settings, std::nullopt);
    applyBoardSkinStyle(settings, catalog.findById(""));
    EXPECT_EQ(settings.noteShape, before.noteShape);
    EXPECT_FLOAT_EQ(settings.boardOpacity, before.boardOpacity);
    EXPECT_EQ(settings.showLaneDividers, before.showLaneDividers);

    // No noteskin or sound pack was chosen before, so these start from the default: one step
    // forward reaches the first noteskin and one step back the last sound pack.
    cycleNoteskinPack(settings, catalog, +1);
    EXPECT_EQ(settings.activeNoteskinPack, "neon-arrows");
    cycleSfxPack(settings, catalog, -1);
    EXPECT_EQ(settings.activeSfxPack, "soft-chime");
}

}  // namespace
}  // namespace kestrove
