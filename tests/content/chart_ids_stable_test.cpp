// Chart ids and "maps.tsv" rows are stored by scores, replays, transferred
// charts and peers: the values below were taken from the library before its
// import and fingerprint were made faster, and must never change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "content/chart_files.h"
#include "content/chart_fingerprint.h"
#include "content/chart_library.h"
#include "core/atomic_file.h"
#include "core/hash.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(KESTROVE_CORPUS_DIR);

// maps.tsv with the corpus folder written as "<corpus>", so the text does not
// depend on where the corpus lies.
std::string portableMapsText(const ChartLibrary& library) {
    std::string text = *readWholeFile(library.mapsPath);
    const std::string root = normalizeImportPath(kCorpus).string();
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
        text.replace(at, root.size(), "<corpus>");
    }
    return text;
}

// Every chart file of the corpus in name order: a folder walk follows the
// file system's order, which decides the source of a chart found in two files.
std::vector<fs::path> corpusChartFiles() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kCorpus)) {
        if (entry.is_regular_file() && isChartFile(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ChartIdsStable, CorpusChartsKeepTheirIds) {
    struct Case {
        const char* file;
        int32_t chartIndex;
        const char* id;
    };
    const Case cases[] = {
        {"reamber/osu/MAGiCVLGiRL_ZVPH.osu", 0, "e8204117310e0d78"},
        {"reamber/osu/LNDan15.osu", 0, "fcd75e3eaa729e5e"},  // long notes
        {"reamber/osu/Boogie.osu", 0, "df6bf5c0095a402"},     // 15 digits: no leading zero
        {"osu-tests/4869637.osu", 0, "b8b485226dec6dcf"},
        {"reamber/sm/Escapes.sm", 1, "cd36ce0fea797ce"},
        {"stepmania/Goin' Under/Goin' Under.ssc", 4, "d6bdeba1cb177fd9"},
        {"stepmania/SDF/test.sm", 5, "3947865b53f4f699"},
        {"simfile-testdata/L9/L9.ssc", 0, "d95d256227b6ebf"},
        {"simfile-testdata/nekonabe/nekonabe.sm", 3, "b4c0acacb49fe678"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::vector<Chart> charts = loadChartsFromFile(kCorpus / c.file, &error);
        const auto chart = std::find_if(charts.begin(), charts.end(),
                                        [&c](const Chart& each) { return each.chartIndex == c.chartIndex; });
        ASSERT_NE(chart, charts.end()) << c.file << ": " << error;
        EXPECT_EQ(chartFingerprint(*chart), c.id) << c.file << " chart " << c.chartIndex;
    }
}

TEST(ChartIdsStable, CorpusImportWritesTheSameMapsFile) {
    TempDir dir;
    ChartLibrary library;
    library.open(dir.path / "data");
    ImportResult total;
    for (const fs::path& file : corpusChartFiles()) {
        const ImportResult result = library.importPath(file);
        total.newCount += result.newCount;
        total.updatedCount += result.updatedCount;
        total.skippedCount += result.skippedCount;
    }
    EXPECT_EQ(total.newCount, 59);
    EXPECT_EQ(total.updatedCount, 6);
    EXPECT_EQ(total.skippedCount, 44);

    const std::string text = portableMapsText(library);
    const std::string rows[] = {
        "\"fcd75e3eaa729e5e\"\t\"4K LN Dan Courses v2 - FINAL -\"\t\"Various Artists\"\t\"15th Dan - Yume (Marathon)\"\t9\t"
        "\"osu!mania\"\t\"<corpus>/reamber/osu/LNDan15.osu\"\t\"<corpus>/reamber/osu/15.mp3\"\t"
        "\"<corpus>/reamber/osu/4KLNV2_FNLVL15.jpg\"\t\"<corpus>/reamber/osu/4KLNV2_FNLVL15.jpg\"\t379.615\t12\t0\t199\t"
        "367.5\r\n",
        "\"cd36ce0fea797ce\"\t\"Escapes\"\t\"Draw the Emotional x Foreground Eclipse\"\t\"Challenge\"\t16\t\"StepMania\"\t"
        "\"<corpus>/reamber/sm/Escapes.sm\"\t\"<corpus>/reamber/sm/Escapes.mp3\"\t\"<corpus>/reamber/sm/Escapes - bn.png\"\t"
        "\"<corpus>/reamber/sm/Escapes - bg.jpg\"\t68.502\t26\t1\t145\t175\r\n",
    };
    for (const std::string& row : rows) EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_EQ(text.size(), 15180u);
    EXPECT_EQ(fnv1aHex16(text), "c0a69b8517b06556");

    // Loading and saving again keeps every byte.
    const std::string written = *readWholeFile(library.mapsPath);
    ChartLibrary reopened;
    reopened.open(dir.path / "data");
    ASSERT_TRUE(reopened.save());
    EXPECT_EQ(*readWholeFile(reopened.mapsPath), written);
}

}  // namespace
}  // namespace kestrove
