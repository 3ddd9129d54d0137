/*
 * Checks the text package that bundles charts with their audio and images: a header line, CHART
 * lines with a hex-coded snapshot, and ASSET lines with role, source path, file name and hex
 * bytes. Round-trip tests create real files in a TempDir, point a chart from chartIn at them,
 * write the package and read it back through parseOk. Reader tests feed hand-built text instead,
 * to pin which lines are dropped, which fail the whole package and with what sentence. The last
 * test mutates valid packages and checks what must hold for whatever the reader still accepts.
 */
#include "engine/chart_package.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/chart_limits.h"
#include "engine/chart_snapshot.h"
#include "test_support/temp_dir.h"
#include "test_support/text_mutation.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

// Parent folders come first because an ofstream does not create them. Binary mode keeps CR, LF and
// zero bytes as given, and the stream closes on return, so the packer sees the complete file.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Every byte value once, then the characters that matter to the text format: line ends, tab and
// percent. The counter is an int because an 8-bit one would wrap at 255 and never reach 256.
std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s + "\r\n\t%";
}

// One note is the least a readable snapshot needs. The folder of sourcePath decides which assets
// may be packed; the .osu file itself is not created, and packing works without it.
Chart chartIn(const fs::path& folder, const std::string& difficulty) {
    Chart chart;
    chart.title = "Song";
    chart.difficulty = difficulty;
    chart.sourcePath = folder / (difficulty + ".osu");
    Note note;
    note.id = 1;
    note.time = 2.5;
    note.beat = 1;
    chart.notes.push_back(note);
    return chart;
}

// The function returns a value, so gtest's ASSERT macros cannot be used here. A refused text is
// reported with the reader's own sentence, and the caller goes on with an empty package.
ChartPackage parseOk(const std::string& text) {
    std::string error;
    std::optional<ChartPackage> package = parseChartPackage(text, &error);
    EXPECT_TRUE(package.has_value()) << error;
    return package ? *package : ChartPackage();
}

TEST(ChartPackage, HexCoding) {
    // The explicit length matters: the literal starts with a zero byte, so a string built from the
    // bare pointer would be empty.
    EXPECT_EQ(hexEncode(std::string("\x00\x7f\xff\x0a", 4)), "007fff0a");
    EXPECT_EQ(hexEncode(""), "");
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"007fff0a", std::string("\x00\x7f\xff\x0a", 4)},
        {"00 7F FF 0A", std::nullopt},
        {"007FFF0A", std::string("\x00\x7f\xff\x0a", 4)},
        {"abc", std::nullopt},
        {"zz", std::nullopt},
        {"0g", std::nullopt},
    };
    // Both letter cases decode, while spaces, an odd digit count and non-hex letters give nullopt.
    // Empty text is valid and decodes to an empty string, which is not the same as nullopt.
    for (const auto& c : cases) EXPECT_EQ(hexDecode(c.text), c.bytes) << c.text;
    EXPECT_EQ(hexDecode(hexEncode(allBytes())), allBytes());
}

TEST(ChartPackage, RoundTripPacksEachFileOnce) {
    TempDir dir;
    const fs::path song = dir.path / "song";
    writeFile(song / "audio.mp3", allBytes());
    writeFile(song / "bg.jpg", "picture");
    // Tab separates the fields of an ASSET line, so this name survives only if the writer escapes
    // it and the reader undoes that.
    writeFile(song / "tab\tname.png", "banner");
    Chart easy = chartIn(song, "Easy");
    easy.musicPath = song / "audio.mp3";
    easy.bannerPath = song / "bg.jpg";
    easy.backgroundPath = song / "bg.jpg";
    Chart hard = chartIn(song, "Hard");
    hard.musicPath = song / "sub" / ".." / "audio.mp3";  // the same file, named differently
    hard.bannerPath = song / "tab\tname.png";
    // No such file exists: the path is skipped and the write still succeeds.
    hard.backgroundPath = song / "missing.jpg";

    const std::string text = writeChartPackage({easy, hard});
    // rfind with position 0 matches only at the start, so this is a prefix test: the first chart
    // follows the header directly.
    EXPECT_EQ(text.rfind("KESTROVE_PACKAGE\t1\nCHART\t" + hexEncode(writeChartSnapshot(easy)) + "\n", 0), 0u);
    // The tab before and the newline after show that the bytes are the last field of their line.
    EXPECT_NE(text.find("\t" + hexEncode(allBytes()) + "\n"), std::string::npos);

    const ChartPackage package = parseOk(text);
    ASSERT_EQ(package.charts.size(), 2u);
    EXPECT_EQ(package.charts[0].difficulty, "Easy");
    EXPECT_EQ(package.charts[1].difficulty, "Hard");
    EXPECT_EQ(package.charts[1].musicPath, hard.musicPath);  // charts keep their paths
    // Six paths are named across the two charts. One is missing and two repeat a file already
    // packed, which leaves three assets, in chart order and within a chart as music, then banner.
    ASSERT_EQ(package.assets.size(), 3u);
    EXPECT_EQ(package.assets[0].role, "music");
    // The asset carries the absolute, normalised path, unlike the chart above, which keeps its
    // ".." as written.
    EXPECT_EQ(package.assets[0].sourcePath, fs::absolute(song / "audio.mp3").lexically_normal());
    EXPECT_EQ(package.assets[0].fileName, "audio.mp3");
    EXPECT_EQ(package.assets[0].bytes, allBytes());
    // Banner and background name one file: packed once, as the banner.
    EXPECT_EQ(package.assets[1].role, "banner");
    EXPECT_EQ(package.assets[1].fileName, "bg.jpg");
    EXPECT_EQ(package.assets[1].bytes, "picture");
    EXPECT_EQ(package.assets[2].role, "banner");
    EXPECT_EQ(package.assets[2].fileName, "tab\tname.png");
    EXPECT_EQ(package.assets[2].bytes, "banner");
}

TEST(ChartPackage, BudgetLeavesOutFilesThatNoLongerFit) {
    TempDir dir;
    writeFile(dir.path / "music.ogg", std::string(40, 'm'));
    writeFile(dir.path / "banner.png", std::string(10, 'b'));
    writeFile(dir.path / "background.png", std::string(30, 'g'));
    writeFile(dir.path / "empty.ogg", "");
    fs::create_directories(dir.path / "folder.ogg");
    // The output, the set of packed files and the budget carry over from call to call, so the
    // order of the steps matters. The budget counts raw file bytes, not hex digits: 64 - 40 = 24,
    // then 24 - 10 = 14.
    std::string out;
    std::set<std::string> written;
    uint64_t budget = 64;
    const struct {
        const char* role;
        fs::path file;
        uint64_t budgetAfter;
    } steps[] = {
        {"music", dir.path / "music.ogg", 24},
        {"background", dir.path / "background.png", 24},  // 30 > 24: left out
        {"banner", dir.path / "banner.png", 14},          // a smaller one still fits
        {"music", dir.path / "music.ogg", 14},            // already packed
        {"music", dir.path / "empty.ogg", 14},
        {"music", dir.path / "missing.ogg", 14},
        {"music", dir.path / "folder.ogg", 14},
        {"music", fs::path(), 14},
    };
    for (const auto& step : steps) {
        writePackageAssets(out, written, step.role, step.file, dir.path, budget);
        EXPECT_EQ(budget, step.budgetAfter) << step.file;
    }
    // The calls above append only ASSET lines, and the reader refuses a text without a header and
    // a chart, so both are put in front.
    const ChartPackage package = parseOk("KESTROVE_PACKAGE\t1\nCHART\t" +
                                         hexEncode(writeChartSnapshot(chartIn(dir.path, "x"))) + "\n" + out);
    // Only the first music file and the banner remain; the empty file, the folder, the missing
    // file and the empty path yield no asset.
    ASSERT_EQ(package.assets.size(), 2u);
    EXPECT_EQ(package.assets[0].bytes, std::string(40, 'm'));
    EXPECT_EQ(package.assets[1].role, "banner");
    EXPECT_EQ(package.assets[1].bytes, std::string(10, 'b'));
}

TEST(ChartPackage, OnlyFilesInsideTheChartFolderArePacked) {
    TempDir dir;
    const fs::path song = dir.path / "song";
    writeFile(dir.path / "private" / "secret.txt", "secret");
    writeFile(song / "real.ogg", "music");
    // By its name this link lies inside the song folder, so comparing path text alone would let it
    // through; the target has to be resolved first.
    fs::create_symlink(dir.path / "private" / "secret.txt", song / "link.ogg");
    fs::create_symlink(song / "real.ogg", song / "inner.ogg");
    const struct {
        fs::path music;
        fs::path sourceFolder;
        bool packed;
    } cases[] = {
        {song / "real.ogg", song, true},
        {song / "inner.ogg", song, true},  // a link that stays inside
        {song / "link.ogg", song, false},  // a link that leads out
        {song / ".." / "private" / "secret.txt", song, false},
        {dir.path / "private" / "secret.txt", song, false},
        {"/etc/hostname", song, false},
        {song / "real.ogg", fs::path(), false},  // a chart with no file of its own
    };
    for (const auto& c : cases) {
        Chart chart = chartIn(c.sourceFolder, "x");
        // With an empty folder chartIn still sets sourcePath to "x.osu". Clearing it gives a chart
        // with no source at all, for which nothing is packed.
        if (c.sourceFolder.empty()) chart.sourcePath.clear();
        chart.musicPath = c.music;
        const ChartPackage package = parseOk(writeChartPackage({chart}));
        EXPECT_EQ(package.assets.size(), c.packed ? 1u : 0u) << c.music;
        // The size check above does not stop the test, so the list is checked again before it is
        // indexed.
        if (c.packed && !package.assets.empty()) {
            EXPECT_EQ(package.assets[0].bytes, "music");
        }
    }
}

TEST(ChartPackage, ReaderRules) {
    const std::string chartHex = hexEncode(writeChartSnapshot(chartIn("/songs", "x")));
    // A bare snapshot is a package of one chart.
    const ChartPackage bare = parseOk(writeChartSnapshot(chartIn("/songs", "x")));
    ASSERT_EQ(bare.charts.size(), 1u);
    EXPECT_TRUE(bare.assets.empty());

    // CR LF, upper-case hex, header after the charts, bad and short asset lines dropped.
    std::string upper = chartHex;
    // toupper is defined only for unsigned char values and EOF, hence the cast from a possibly
    // negative char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The CR has to be stripped before decoding, or it would count as a bad hex digit. Mixed-case
    // 6F6b gives "ok"; the line with empty hex yields no asset, the unknown line is ignored, and
    // the header counts with version 7 and in last place.
    const ChartPackage mixed = parseOk("CHART\t" + upper + "\r\n" +
                                       "ASSET\tmusic\t/a.ogg\ta.ogg\t6F6b\r\n"
                                       "ASSET\tmusic\t/b.ogg\tb.ogg\t6f6\r\n"
                                       "ASSET\tmusic\t/c.ogg\tc.ogg\r\n"
                                       "ASSET\tba%09nner\t/d%25.png\td%25.png\t\r\n"
                                       "OTHER\tline\r\n"
                                       "KESTROVE_PACKAGE\t7\r\n");
    ASSERT_EQ(mixed.charts.size(), 1u);
    EXPECT_EQ(mixed.charts[0].notes.size(), 1u);
    ASSERT_EQ(mixed.assets.size(), 1u);
    EXPECT_EQ(mixed.assets[0].bytes, "ok");
    EXPECT_EQ(mixed.assets[0].sourcePath, "/a.ogg");

    // Unlike a bad asset, a bad chart payload fails the package. A payload that is valid hex but
    // no good snapshot passes on the snapshot reader's sentence. CHART with no payload is merely
    // skipped, leaving no charts, and a text that starts as a bare snapshot is judged as one.
    const struct {
        std::string text;
        const char* error;
    } failures[] = {
        {"KESTROVE_PACKAGE\t1\nCHART\t" + chartHex + "0\n", "Package chart payload was not readable."},
        {"KESTROVE_PACKAGE\t1\nCHART\tzz\n", "Package chart payload was not readable."},
        {"KESTROVE_PACKAGE\t1\nCHART\t" + hexEncode("not a snapshot") + "\n", "Chart snapshot header missing."},
        {"KESTROVE_PACKAGE\t1\nCHART\t" + hexEncode("KESTROVE_CHART\t1\n") + "\n", "Chart snapshot had no notes."},
        {"CHART\t" + chartHex + "\n", "Chart package header missing."},
        {"KESTROVE_PACKAGE\t1\nCHART\n", "Chart package had no charts."},
        {"", "Chart package header missing."},
        {"KESTROVE_CHART", "Chart snapshot had no notes."},
    };
    for (const auto& c : failures) {
        std::string error;
        EXPECT_FALSE(parseChartPackage(c.text, &error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ChartPackage, CapsBoundWhatTheReaderBuilds) {
    const std::string chartLine = "CHART\t" + hexEncode(writeChartSnapshot(chartIn("/songs", "x"))) + "\n";
    std::string manyCharts = "KESTROVE_PACKAGE\t1\n";
    for (size_t i = 0; i < kPackageMaxCharts; ++i) manyCharts += chartLine;
    EXPECT_EQ(parseOk(manyCharts).charts.size(), kPackageMaxCharts);
    // One chart past the cap refuses the whole package, rather than cutting the list short.
    manyCharts += chartLine;
    std::string error;
    EXPECT_FALSE(parseChartPackage(manyCharts, &error).has_value());
    EXPECT_EQ(error, "Chart package is too large.");

    std::string manyAssets = "KESTROVE_PACKAGE\t1\n" + chartLine;
    // The loop runs to the cap inclusive, so it adds one line too many. Surplus assets are dropped
    // and the package is still read; identical lines each count, as the reader does not merge
    // them.
    for (size_t i = 0; i <= kPackageMaxAssets; ++i) manyAssets += "ASSET\tmusic\t/a\ta\t00\n";
    EXPECT_EQ(parseOk(manyAssets).assets.size(), kPackageMaxAssets);
}

TEST(ChartPackage, AssetNamesPastTheTextLimitDropTheAssetAndLongChartsFailThePackage) {
    const std::string head = "KESTROVE_PACKAGE\t1\nCHART\t" + hexEncode(writeChartSnapshot(chartIn("/songs", "x"))) + "\n";
    std::string tabs;  // 1,024 bytes once unescaped
    for (int i = 0; i < 1024; ++i) tabs += "%09";
    // Each text field may hold 1,024 bytes, counted after unescaping: the tabs take 3,072
    // characters in the line and still fit, but one more %09 makes 1,025. The slash counts too, so
    // 1,023 letters after it are the most.
    const struct {
        std::string line;
        bool kept;
    } cases[] = {
        {"ASSET\tmusic\t/" + std::string(1023, 'n') + "\t" + std::string(1024, 'a') + "\t00\n", true},
        {"ASSET\tmusic\t" + tabs + "\ta\t00\n", true},
        {"ASSET\tmusic\t/" + std::string(1024, 'n') + "\ta\t00\n", false},
        {"ASSET\tmusic\t/a\t" + std::string(1025, 'a') + "\t00\n", false},
        {"ASSET\t" + std::string(1025, 'r') + "\t/a\ta\t00\n", false},
        {"ASSET\tmusic\t" + tabs + "%09\ta\t00\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOk(head + c.line).assets.size(), c.kept ? 1u : 0u) << c.line.substr(0, 40);
    }

    // chartIn also builds sourcePath from the difficulty, so both texts are over the limit; either
    // gives the same sentence.
    Chart longDifficulty = chartIn("/songs", std::string(1025, 'd'));
    Chart lateNote = chartIn("/songs", "late");
    // 14,400 s, past the 10,800 s a chart may last.
    lateNote.notes[0].time = 4 * 60 * 60;
    for (const auto& [chart, sentence] : {std::pair{longDifficulty, kChartTextTooLongMessage},
                                          std::pair{lateNote, kChartTooLongMessage}}) {
        std::string error;
        // The head already holds a good chart, yet the bad second one still fails the package.
        EXPECT_FALSE(parseChartPackage(head + "CHART\t" + hexEncode(writeChartSnapshot(chart)) + "\n", &error));
        EXPECT_EQ(error, sentence);
    }
}

TEST(ChartPackage, MutatedPackagesNeverCrash) {
    TempDir dir;
    writeFile(dir.path / "a.ogg", "some music bytes");
    writeFile(dir.path / "b.png", allBytes());
    Chart one = chartIn(dir.path, "One");
    one.musicPath = dir.path / "a.ogg";
    one.bannerPath = dir.path / "b.png";
    Chart two = chartIn(dir.path, "Two");
    two.notes.push_back(two.notes[0]);
    two.notes[1].endTime = 4;
    // One seed is a full package and the other a bare snapshot, so mutations reach both forms the
    // reader takes.
    const std::vector<std::string> seeds = {writeChartPackage({one, two}), writeChartSnapshot(two)};
    const std::vector<std::string> tokens = {"\t", "\n", "\r", "0", "f", "G", "CHART\t", "ASSET\t",
                                             "KESTROVE_PACKAGE", "KESTROVE_CHART", "%", "4e4f5445"};
    int accepted = 0;
    runMutationLoop(seeds, tokens, 1114, 10000, [&](const std::string& text) {
        std::string error;
        const std::optional<ChartPackage> package = parseChartPackage(text, &error);
        if (!package) {
            EXPECT_FALSE(error.empty());
            return;
        }
        EXPECT_FALSE(package->charts.empty());
        for (const Chart& chart : package->charts) {
            for (const Note& note : chart.notes) {
                // A failed ASSERT leaves only this lambda, not the test, and that text is then not
                // counted as accepted.
                ASSERT_TRUE(std::isfinite(note.time) && std::isfinite(note.endTime));
            }
        }
        ++accepted;
    });
    // Without this, a reader that refused every text would pass the test.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kestrove
