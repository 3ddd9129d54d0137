// The lobby's shared chart on the receiving side: a package whose chart is
// past the limits every chart reader shares is refused with the reader's
// sentence and leaves the library as it was.
#include <gtest/gtest.h>

#include "engine/chart_limits.h"
#include "engine/chart_package.h"
#include "online/lobby_chart.h"
#include "online/lobby_client_fixture.h"
#include "test_support/note_fixtures.h"

namespace kestrove {
namespace {

Chart sharedChart(const std::string& title, double lastTime) {
    Chart chart;
    chart.title = title;
    chart.artist = "Lobby";
    chart.difficulty = "Hard";
    chart.notes = {makeNote(1, 0, 0, 2.0), makeNote(2, 1, 1, lastTime)};
    chart.sortNotes();
    return chart;
}

TEST(LobbyChart, PackagesPastTheChartLimitsAreRefusedWithTheSentence) {
    TestBackend backend;
    LobbyClient client{backend};
    OnlineLobbyContext ctx = client.context();
    const struct {
        Chart chart;
        const char* status;
    } cases[] = {
        {sharedChart(std::string(1025, 't'), 3.0), kChartTextTooLongMessage},
        {sharedChart("Late", 4 * 60 * 60), kChartTooLongMessage},
    };
    for (const auto& c : cases) {
        const std::string package = writeChartPackage({c.chart});
        for (const std::string& payload : {package, hexEncode(package)}) {
            OnlineMatchState state;
            state.chartId = "unknown";
            state.chartPayload = payload;
            EXPECT_FALSE(receiveLobbyChart(ctx, state));
            EXPECT_EQ(client.status, c.status);
        }
    }
    EXPECT_TRUE(client.library.entries.empty());
    EXPECT_EQ(client.libraryChanges, 0);

    // Within the limits the same chart imports.
    OnlineMatchState state;
    state.chartPayload = writeChartPackage({sharedChart(std::string(1024, 't'), 3.0)});
    const std::optional<SongRecord> entry = receiveLobbyChart(ctx, state);
    ASSERT_TRUE(entry) << client.status;
    EXPECT_EQ(entry->title, std::string(1024, 't'));
}

}  // namespace
}  // namespace kestrove
