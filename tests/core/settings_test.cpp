/*
 * Saves, loads and re-saves settings.ini in temporary folders and compares whole files against one
 * canonical text. kDefaultFile is the shared reference: defaultFileWith derives altered versions
 * from it, and loadAndSave sends a given file through a fresh Settings, so an unwanted change to
 * an unrelated key fails as well. The row tests hold the published settings table to the same key
 * order and to its limits. The last test makes saving fail in three ways and requires the old file
 * to survive. A new setting has to enter the canonical text at its place in the file.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/tsv_fields.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

// What a fresh record saves: every key in file order, then the key lines.
const std::string kDefaultFile =
    "noteSpeed=1\nspeedMode=1\nxMod=1\ncMod=650\n"
    "mMod=650\nscrollDirection=0\nmini=0\nhidden=0\n"
    "sudden=0\ndark=0\nplaybackRate=1\nchartOffsetMs=0\n"
    "laneMod=0\nchartFilter=0\npatternDensity=1\nautoplay=0\n"
    "noFail=0\nbattleJunkEnabled=1\nbotSkill=0.76\nbotPersonality=0\n"
    "controllerLayout=0\nvisualFeedback=1\ntheme=0\nnoteShape=0\n"
    "lanePalette=0\nlaneGlow=1\nbackgroundGrid=1\nbeatPulse=1\n"
    "showProgressBar=1\nshowSongTimer=1\nshowModBadges=1\nshowLaneLabels=0\n"
    "showTargetLine=1\ncomboColors=1\nshowKpsMeter=1\nshowInputEcho=1\n"
    "showPerformanceOverlay=0\nsongSelectMiniMap=1\nsongSelectDifficultyChips=1\nsongSelectLeaderboard=1\n"
    "songSelectReplayPanel=1\nboardOpacity=0.92\njudgementScale=1\ngameplayHudScale=1\n"
    "gameplayHeaderOffsetX=0\ngameplayHeaderOffsetY=0\nnotefieldOffsetX=0\nnotefieldOffsetY=0\n"
    "healthHudOffsetX=0\nhealthHudOffsetY=0\nscoreHudOffsetX=0\nscoreHudOffsetY=0\n"
    "sideHudOffsetX=0\nsideHudOffsetY=0\nburstHudOffsetX=0\nburstHudOffsetY=0\n"
    "judgementHudOffsetX=0\njudgementHudOffsetY=0\njudgementRatingOffsetX=0\njudgementRatingOffsetY=0\n"
    "judgementComboOffsetX=0\njudgementComboOffsetY=0\njudgementAccuracyOffsetX=0\njudgementAccuracyOffsetY=0\n"
    "judgementTimingTextOffsetX=0\njudgementTimingTextOffsetY=0\njudgementTimingBarOffsetX=0\njudgementTimingBarOffsetY=0\n"
    "judgementCountsOffsetX=0\njudgementCountsOffsetY=0\nplayerMessageOffsetX=0\nplayerMessageOffsetY=0\n"
    "botMessageOffsetX=0\nbotMessageOffsetY=0\njunkLabelOffsetX=0\njunkLabelOffsetY=0\n"
    "showHealthHud=1\nshowScoreHud=1\nshowSideHud=1\nshowBurstHud=1\n"
    "showJudgementHud=1\nshowJudgementRating=1\nshowJudgementCombo=1\nshowJudgementAccuracy=1\n"
    "showJudgementTimingText=0\nshowTimingBar=1\nshowJudgementCounts=0\nshowLaneFlash=1\n"
    "showGameplayHeader=1\nshowBoardFrame=1\nshowLaneDividers=1\nshowReceptors=1\n"
    "showPlayerMessages=1\nshowJunkLabels=1\nsetupComplete=0\nautoScanLibraries=1\n"
    "songLibraryPaths=\nactiveNoteskinPack=\nactiveBoardSkinPack=\nactiveSfxPack=\n"
    "username=player\nnetworkHost=127.0.0.1\nnetworkPort=27015\nonlineInputDelayMs=45\n"
    "metronomeEnabled=0\nmuteMusic=0\nmuteSfx=0\nmuteJudgement=0\n"
    "musicVolume=0.62\nsfxVolume=1\njudgementVolume=0.35\nkey.menu_up=265\n"
    "key.menu_down=264\nkey.menu_left=263\nkey.menu_right=262\nkey.menu_select=257\n"
    "key.menu_back=256\nkey.p1_dance_left=263\nkey.p1_dance_down=264\nkey.p1_dance_up=265\n"
    "key.p1_dance_right=262\nkey.p1_attack_left=65\nkey.p1_attack_down=83\nkey.p1_attack_up=87\n"
    "key.p1_attack_right=68\nkey.p1_defense_left=263\nkey.p1_defense_down=264\nkey.p1_defense_up=265\n"
    "key.p1_defense_right=262\nkey.p1_burst=32\nkey.p2_attack_left=74\nkey.p2_attack_down=75\n"
    "key.p2_attack_up=73\nkey.p2_attack_right=76\nkey.p2_defense_left=324\nkey.p2_defense_down=322\n"
    "key.p2_defense_up=328\nkey.p2_defense_right=326\nkey.p2_burst=344\nkey.restart=82\n"
    "key.replay_selected=80\nkey.skip_intro=258\n";

using Lines = std::vector<std::pair<std::string, std::string>>;

// The default file with the given keys' values replaced.
std::string defaultFileWith(const Lines& changes) {
    std::string out;
    for (std::string_view line : splitFileLines(kDefaultFile)) {
        const std::string key(line.substr(0, line.find('=')));
        std::string value(line.substr(line.find('=') + 1));
        // A key missing from the default file is passed over without an error, so spelling matters
        // in the change lists. When a key is listed twice the later value wins.
        for (const auto& [changedKey, changedValue] : changes) {
            if (changedKey == key) value = changedValue;
        }
        out += key + "=" + value + "\n";
    }
    return out;
}

std::string loadAndSave(const std::string& fileText, bool* loaded = nullptr) {
    // The file is written, loaded over defaults and saved to the same path, so the returned text
    // is the full canonical form of the input. EXPECT is used because a failing ASSERT returns
    // without a value, which a function returning a string does not allow.
    TempDir dir;
    const auto path = dir.path / "settings.ini";
    std::string error;
    EXPECT_TRUE(writeFileAtomically(path, fileText, error)) << error;
    Settings settings;
    const bool ok = settings.load(path);
    if (loaded) *loaded = ok;
    EXPECT_TRUE(settings.save(path, error)) << error;
    // A file that cannot be read gives empty text, which then fails the comparison with the
    // canonical file.
    return readWholeFile(path).value_or("");
}

TEST(SettingsFile, DefaultsSaveAsTheCanonicalFile) {
    TempDir dir;
    const auto path = dir.path / "settings.ini";
    ASSERT_TRUE(Settings().save(path));
    const std::string text = readWholeFile(path).value_or("");
    EXPECT_EQ(text, kDefaultFile);
    // 111 settings and 31 key bindings make 142; the line break at the end adds no empty line.
    EXPECT_EQ(splitFileLines(text).size(), 142u);
}

TEST(SettingsFile, MessyFilesLoadAndSaveBackCanonically) {
    struct Case {
        const char* name;
        std::string file;
        // Keys not listed must come back at their defaults, so an empty list means that the input
        // had no lasting effect.
        Lines expected;  // changes against the default file after load + save
    };
    // Refusing and clamping differ. A value that cannot be read keeps the previous one:
    // speedMode=+2 stays 1, and chartOffsetMs=-1e300 does not fit a float and stays 0. A value
    // that can be read is brought into range: networkPort=80 becomes 1024 and mMod=1e30 becomes
    // 1400. Fractions are cut for whole-number keys, so laneMod=4.9 becomes 4.
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"comments, blanks, no '=', leading '=', wrong case, unknown keys",
         "# cMod=700\n   # cMod=700\n\n  \t \ncMod 700\n=700\nNoteSpeed=2\nfavouriteColour=blue\n", {}},
        {"surrounding blanks and CR LF endings", "  cMod =  700 \r\nxMod=2\r\n", {{"cMod", "700"}, {"xMod", "2"}}},
        {"a byte-order mark hides the first key", "\xEF\xBB\xBF" "cMod=700\nmMod=800\n", {{"mMod", "800"}}},
        {"the last of duplicate keys wins", "cMod=700\ncMod=800\nkey.menu_up=1\nkey.menu_up=2\n",
         {{"cMod", "800"}, {"key.menu_up", "2"}}},
        {"float parsing: trailing bytes ignored, garbage kept", "xMod=2.5x\ncMod=abc\nmMod=\nchartOffsetMs=0.00001\n",
         {{"xMod", "2.5"}, {"chartOffsetMs", "1e-05"}}},
        {"NaN and infinity keep the previous value",
         "cMod=nan\nxMod=inf\nmini=-inf\nbotSkill=NaN\nsfxVolume=infinity\nnotefieldOffsetX=nan\n", {}},
        {"beyond float range keeps, inside it clamps", "cMod=1e39\nmMod=1e30\nchartOffsetMs=-1e300\nxMod=1e400\n",
         {{"mMod", "1400"}}},
        {"integers: sign, fraction, overflow", "speedMode=+2\nlaneMod=4.9\nnetworkPort=99999999999\ntheme=-0\n",
         {{"laneMod", "4"}}},
        {"integer clamps", "networkPort=80\nonlineInputDelayMs=9000\n",
         {{"networkPort", "1024"}, {"onlineInputDelayMs", "250"}}},
        {"networkPort above range", "networkPort=70000\n", {{"networkPort", "65535"}}},
        {"bool words", "autoplay=yes\nnoFail=True\nbattleJunkEnabled=FALSE\nlaneGlow=false\nmuteSfx=  TRUE \nmuteMusic=1\n",
         {{"battleJunkEnabled", "0"}, {"laneGlow", "0"}, {"muteSfx", "1"}, {"muteMusic", "1"}}},
        {"texts: empty name and host keep, empty pack clears, '=' inside a value",
         "username=\nnetworkHost=\nactiveSfxPack=pop\nactiveSfxPack=\nactiveNoteskinPack=a=b\nsongLibraryPaths= C:/a;D:/b \n",
         {{"activeNoteskinPack", "a=b"}, {"songLibraryPaths", "C:/a;D:/b"}}},
        {"texts: non-empty name and host", "username=Rin\nnetworkHost=10.0.0.2\n",
         {{"username", "Rin"}, {"networkHost", "10.0.0.2"}}},
        {"key lines: unbind, odd codes, unknown ids, garbage",
         "key.menu_up=0\nkey.menu_down=-7\nkey.skip_intro=600\nkey.jump=5\nkey.=5\nkey.restart=abc\nkey.MENU_BACK=1\n"
         "key.p1_burst=99999999999\n key.p2_burst = 65 \n",
         {{"key.menu_up", "0"}, {"key.menu_down", "-7"}, {"key.skip_intro", "600"}, {"key.p2_burst", "65"}}},
        {"judgement counts alone are turned off", "showJudgementCounts=1\n", {}},
        {"a judgement text key keeps the counts", "showJudgementCounts=1\nshowJudgementCombo=1\n",
         {{"showJudgementCounts", "1"}}},
        {"any judgement text key counts, whatever its value", "showJudgementTimingText=1x\nshowJudgementCounts=1\n",
         {{"showJudgementCounts", "1"}}},
        {"offsets clamp to 2400", "notefieldOffsetX=5000\nnotefieldOffsetY=-12.5\njunkLabelOffsetY=-99999\n",
         {{"notefieldOffsetX", "2400"}, {"notefieldOffsetY", "-12.5"}, {"junkLabelOffsetY", "-2400"}}},
    };
    // In the judgement cases, showJudgementCounts=1 survives when the file also names another
    // judgement text key, even one whose value is refused, such as 1x. A file with the counts
    // alone saves them as 0.
    for (const Case& c : cases) {
        bool loaded = false;
        EXPECT_EQ(loadAndSave(c.file, &loaded), defaultFileWith(c.expected)) << c.name;
        // load reports that the file was read, not that its lines were valid; an empty file and
        // one full of garbage both succeed.
        EXPECT_TRUE(loaded) << c.name;
    }
}

TEST(SettingsFile, RangedValuesClampAtBothEnds) {
    struct Range {
        const char* key;
        const char* low;
        const char* high;
    };
    // The limits are written as the saved file shows them, so they can go straight into the
    // expected text.
    std::vector<Range> ranges = {
        {"noteSpeed", "0.5", "5"},
        {"speedMode", "0", "2"},
        {"xMod", "0.25", "10"},
        {"cMod", "100", "1400"},
        {"mMod", "100", "1400"},
        {"scrollDirection", "0", "1"},
        {"mini", "0", "1"},
        {"hidden", "0", "1"},
        {"sudden", "0", "1"},
        {"dark", "0", "1"},
        {"playbackRate", "0.5", "2"},
        {"chartOffsetMs", "-250", "250"},
        {"laneMod", "0", "5"},
        {"chartFilter", "0", "3"},
        {"patternDensity", "0.35", "1.75"},
        {"botSkill", "0.1", "1"},
        {"botPersonality", "0", "3"},
        {"controllerLayout", "0", "3"},
        {"theme", "0", "3"},
        {"noteShape", "0", "3"},
        {"lanePalette", "0", "3"},
        {"boardOpacity", "0.35", "1"},
        {"judgementScale", "0.65", "1.6"},
        {"gameplayHudScale", "0.65", "1.6"},
        {"networkPort", "1024", "65535"},
        {"onlineInputDelayMs", "0", "250"},
        {"musicVolume", "0", "1"},
        {"sfxVolume", "0", "1"},
        {"judgementVolume", "0", "1"},
    };
    std::vector<std::string> offsetKeys;
    for (std::string_view line : splitFileLines(kDefaultFile)) {
        const std::string key(line.substr(0, line.find('=')));
        // chartOffsetMs is left out because it has its own range of -250 to 250; the 32 others are
        // X and Y pairs sharing a limit of 2400.
        if (key.find("Offset") != std::string::npos && key != "chartOffsetMs") offsetKeys.push_back(key);
    }
    ASSERT_EQ(offsetKeys.size(), 32u);
    // The ranges hold pointers into offsetKeys, so that vector must be complete before this loop
    // and stay unchanged for as long as the ranges are used.
    for (const std::string& key : offsetKeys) ranges.push_back({key.c_str(), "-2400", "2400"});

    std::string below;
    std::string above;
    Lines lows;
    Lines highs;
    for (const Range& r : ranges) {
        // A thousand million fits in 32 bits, so whole-number keys are clamped; a number past that
        // size would be refused and keep the default instead.
        below += std::string(r.key) + "=-1000000000\n";
        above += std::string(r.key) + "=1000000000\n";
        lows.push_back({r.key, r.low});
        highs.push_back({r.key, r.high});
    }
    EXPECT_EQ(loadAndSave(below), defaultFileWith(lows));
    EXPECT_EQ(loadAndSave(above), defaultFileWith(highs));
}

TEST(SettingsRows, PublishedRowsAreTheFileKeysWithTheMenuSteps) {
    std::vector<std::string> fileKeys;
    for (std::string_view line : splitFileLines(kDefaultFile)) {
        // Key bindings are no settings rows, so their lines are left out. The comparison below
        // covers the order too.
        if (line.substr(0, 4) != "key.") fileKeys.emplace_back(line.substr(0, line.find('=')));
    }
    std::vector<std::string> rowKeys;
    for (const SettingsRow& row : settingsRows()) rowKeys.emplace_back(row.key);
    EXPECT_EQ(rowKeys, fileKeys);
    // Lookup is case-sensitive, in line with the loader ignoring NoteSpeed=2.
    EXPECT_EQ(findSettingsRow("NoteSpeed"), nullptr);

    struct Case {
        const char* key;
        SettingsKind kind;
        double low, high, step;
        const OptionNames* options;
    };
    // Limits and step are independent: judgementHudOffsetY and notefieldOffsetX share -2400 to
    // 2400 but have steps of 8 and 0. The zeros in the Bool and text rows are no range.
    const Case cases[] = {
        {"xMod", SettingsKind::Float, 0.25, 10, 0.25, nullptr},
        {"cMod", SettingsKind::Float, 100, 1400, 25, nullptr},
        {"chartOffsetMs", SettingsKind::Float, -250, 250, 5, nullptr},
        {"judgementHudOffsetY", SettingsKind::Float, -2400, 2400, 8, nullptr},
        {"notefieldOffsetX", SettingsKind::Float, -2400, 2400, 0, nullptr},
        {"noteSpeed", SettingsKind::Float, 0.5, 5, 0, nullptr},
        {"speedMode", SettingsKind::Int, 0, 2, 1, &kSpeedModeOptions},
        {"laneMod", SettingsKind::Int, 0, 5, 1, &kLaneModOptions},
        {"botPersonality", SettingsKind::Int, 0, 3, 1, &kBotPersonalityOptions},
        {"networkPort", SettingsKind::Int, 1024, 65535, 0, nullptr},
        {"autoplay", SettingsKind::Bool, 0, 0, 0, nullptr},
        {"username", SettingsKind::NonEmptyText, 0, 0, 0, nullptr},
        {"activeSfxPack", SettingsKind::Text, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const SettingsRow* row = findSettingsRow(c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->low, c.low);
        EXPECT_EQ(row->high, c.high);
        EXPECT_EQ(row->step, c.step);
        // Compared by address, so the row must point at this very list and not at an equal copy.
        EXPECT_EQ(row->options, c.options);
    }
    // Every enumerated row clamps to exactly its names.
    int optionRows = 0;
    for (const SettingsRow& row : settingsRows()) {
        if (!row.options) continue;
        ++optionRows;
        // laneMod has six names and a high of 5. A higher limit would let through a saved number
        // that has no name, and a lower one would put the last name out of reach.
        EXPECT_EQ(row.high, row.options->count() - 1) << row.key;
    }
    // Without the count the loop would also pass if no row had options.
    EXPECT_EQ(optionRows, 9);
}

TEST(SettingsFile, MissingFileFailsKeepsValuesAndResetsBindings) {
    TempDir dir;
    Settings settings;
    settings.cMod = 700;
    settings.setKey(InputAction::MenuUp, 5);
    // The failed load keeps cMod at 700 yet puts the bindings back to their defaults, so custom
    // bindings do not survive even a missing file.
    EXPECT_FALSE(settings.load(dir.path / "missing.ini"));
    EXPECT_EQ(settings.cMod, 700);
    EXPECT_EQ(settings.keyFor(InputAction::MenuUp), 265);
    EXPECT_FALSE(settings.load(dir.path));  // a folder is no file either
}

TEST(SettingsFile, LoadReadsOverCurrentValues) {
    TempDir dir;
    const auto path = dir.path / "settings.ini";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "xMod=3\ncMod=junk\n", error));
    Settings settings;
    settings.cMod = 700;
    settings.username = "Rin";
    ASSERT_TRUE(settings.load(path));
    EXPECT_EQ(settings.xMod, 3);
    // The unreadable value leaves the current 700, not the default 650; a key the file does not
    // name stays as it was too.
    EXPECT_EQ(settings.cMod, 700);
    EXPECT_EQ(settings.username, "Rin");
}

TEST(SettingsFile, TextValuesAreSavedOnOneLine) {
    TempDir dir;
    const auto path = dir.path / "settings.ini";
    Settings settings;
    // Written as they are, these breaks would start new lines, and the next load would take
    // cMod=100 and key.menu_up=0 as settings. They are removed without a blank in their place,
    // giving RincMod=100.
    settings.username = "Rin\ncMod=100\r";
    settings.networkHost = "\r\nkey.menu_up=0";
    settings.songLibraryPaths = "C:/a\n;D:/b";
    ASSERT_TRUE(settings.save(path));
    const std::string text = readWholeFile(path).value_or("");
    EXPECT_EQ(text, defaultFileWith({{"username", "RincMod=100"},
                                     {"networkHost", "key.menu_up=0"},
                                     {"songLibraryPaths", "C:/a;D:/b"}}));
    // A fresh object starts from the defaults, so 100 or 0 here would mean that part of a text was
    // read as a line of its own.
    Settings reloaded;
    ASSERT_TRUE(reloaded.load(path));
    EXPECT_EQ(reloaded.cMod, 650);
    EXPECT_EQ(reloaded.keyFor(InputAction::MenuUp), 265);
}

TEST(SettingsFile, SaveCreatesMissingFolders) {
    TempDir dir;
    const auto path = dir.path / "a" / "b" / "settings.ini";
    std::string error;
    ASSERT_TRUE(Settings().save(path, error)) << error;
    EXPECT_EQ(readWholeFile(path).value_or(""), kDefaultFile);
}

// Runs `save` while the process may write no file larger than a few bytes,
// a write failure that also holds for root.
bool saveUnderFileSizeLimit(const Settings& settings, const std::filesystem::path& path, std::string& error) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Just the soft limit is lowered; the copied hard limit lets the process raise it again
    // without special rights.
    rlimit tight = old;
    tight.rlim_cur = 64;
    // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error that save can report, so this has to come before the
    // limit is set.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    const bool ok = settings.save(path, error);
    // The limit is lifted before the handler is put back. Both apply to the whole process, so
    // nothing may return early between setting and restoring them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return ok;
}

bool folderRefusesWrites(const std::filesystem::path& folder) {
    const auto probe = folder / "probe";
    // Creating a real file is the test, because permission bits say little for root, who may write
    // in spite of them.
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) return true;
    std::fclose(file);
    std::filesystem::remove(probe);
    return false;
}

TEST(SettingsFile, FailedSaveReportsAndLeavesTheOldFileWhole) {
    const std::string oldText = "cMod=700\n";
    Settings changed;
    changed.cMod = 900;

    {  // The write itself fails half way.
        TempDir dir;
        const auto path = dir.path / "settings.ini";
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, oldText, error));
        // The canonical text is far longer than 64 bytes, so it cannot be written in full.
        EXPECT_FALSE(saveUnderFileSizeLimit(changed, path, error));
        EXPECT_NE(error.find("settings"), std::string::npos) << error;
        EXPECT_EQ(readWholeFile(path).value_or(""), oldText);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator{}), 1) << "temporary file left";
    }
    {  // The folder cannot be made: its parent is a regular file.
        TempDir dir;
        std::string error;
        ASSERT_TRUE(writeFileAtomically(dir.path / "plain", oldText, error));
        // A folder named plain cannot be created where a regular file has that name, and the file
        // must not be replaced to make room.
        EXPECT_FALSE(changed.save(dir.path / "plain" / "settings.ini", error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(readWholeFile(dir.path / "plain").value_or(""), oldText);
    }
    {  // A read-only folder; skipped where permissions do not stop writes (root).
        TempDir dir;
        const auto path = dir.path / "settings.ini";
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, oldText, error));
        // Read and execute rights still allow listing the folder and opening its files, so the old
        // text can be checked, while new files cannot be created.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (folderRefusesWrites(dir.path)) {
            EXPECT_FALSE(changed.save(path, error));
            EXPECT_EQ(readWholeFile(path).value_or(""), oldText);
        }
    }
}

}  // namespace
}  // namespace kestrove
