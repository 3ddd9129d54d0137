/*
 * Carries the shared chart of an online match in both directions. For the host, lockLobbyChart
 * packs the song into text and hands the upload to a job, whose completion onChartLockDone folds
 * the server's reply back into the lobby. For the other player, receiveLobbyChart turns a match
 * state into a library entry, importing the package when the library does not know the id.
 * Problems end as text in context.statusLine, and refuse adds the error sound on the host's path.
 */
#include "online/lobby_chart.h"

#include <string>
#include <utility>
#include <vector>

#include "content/chart_display_name.h"
#include "engine/chart_package.h"

namespace kestrove {

namespace {

constexpr std::string_view kPackagePrefix = "KESTROVE_";

void refuse(OnlineLobbyContext& context, std::string message) {
    context.statusLine = std::move(message);
    if (context.shell.errorSound) context.shell.errorSound();
}

// The upload may end after the player has left the lobby; an empty matchId then drops the reply,
// so it cannot bring the old match back.
void onChartLockDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (context.lobby.matchId.empty()) return;
    if (!result.ok) {
        refuse(context, result.message);
        return;
    }
    const OnlineMatchState state = parseMatchState(result);
    applyMatchState(context, state);
    // The own package is not to be imported back by the next poll.
    context.lobby.lastChartPayload = state.chartPayload;
    // The status is written after the screen switch, so it replaces whatever show may have put
    // there.
    if (context.shell.show) context.shell.show(LobbyView::OnlineLobby);
    context.statusLine = result.message + " Both players must ready before host starts.";
}

}  // namespace

bool fitsOnlineChartTransfer(size_t packageBytes) { return packageBytes <= kMaxLobbyChartBytes; }

bool lockLobbyChart(OnlineLobbyContext& context, const SongRecord& song) {
    if (!context.account.loggedIn || context.lobby.matchId.empty()) {
        refuse(context, "Join an online lobby before picking a shared chart.");
        return false;
    }
    if (!isOnlineLobbyHost(context.lobby, context.account)) {
        refuse(context, "Only the online lobby host can pick the shared chart.");
        return false;
    }
    std::string error;
    // This load proves the picked chart readable and supplies the error text. The song's full set
    // is loaded next, and if that comes back empty the picked chart travels alone.
    const std::optional<Chart> chart = context.library.loadChartForEntry(song, &error);
    if (!chart) {
        refuse(context, error.empty() ? "Could not load selected chart." : error);
        return false;
    }
    std::vector<Chart> charts = context.library.loadSongCharts(song);
    if (charts.empty()) charts.push_back(*chart);
    std::string payload = writeChartPackage(charts);
    if (!fitsOnlineChartTransfer(payload.size())) {
        refuse(context, "That song package is too large for online transfer. Use a smaller audio file or lighter pack.");
        return false;
    }
    // The work holds copies, so it does not depend on the lobby or account while it runs. The
    // payload is moved because it can be close to 150 MiB.
    const bool started = startOnlineJob(
        context.jobs, "chart-lock",
        [client = context.services.client, backend = context.services.backend, token = context.account.token,
         chartId = song.id, title = chartDisplayName(song), payload = std::move(payload)] {
            return client.postMatchQueue(backend.host, backend.port, token, chartId, title, payload);
        },
        lobbyCompletion(context, onChartLockDone), true);
    context.statusLine = started ? "Uploading online lobby chart..." : "Online chart upload is already running.";
    return started;
}

std::optional<SongRecord> receiveLobbyChart(OnlineLobbyContext& context, const OnlineMatchState& state) {
    if (!state.chartId.empty()) {
        if (std::optional<SongRecord> known = context.library.findById(state.chartId)) return known;
    }
    if (state.chartPayload.empty()) {
        context.statusLine = "Waiting for the selected online map transfer.";
        return std::nullopt;
    }
    std::string text;
    // The two forms cannot be confused: plain text starts with "K", which is no hex digit, while
    // the same text hex-coded starts with "4b45".
    if (state.chartPayload.size() >= kPackagePrefix.size() && state.chartPayload.starts_with(kPackagePrefix)) {
        text = state.chartPayload;
    } else if (std::optional<std::string> decoded = hexDecode(state.chartPayload)) {
        text = std::move(*decoded);
    } else {
        context.statusLine = "Online map transfer was not readable.";
        return std::nullopt;
    }
    std::string error;
    const std::optional<ChartPackage> package = parseChartPackage(text, &error);
    if (!package) {
        context.statusLine = error.empty() ? "Online map transfer failed." : error;
        return std::nullopt;
    }
    ImportResult imported;
    std::optional<SongRecord> entry = context.library.importTransferredPackage(*package, state.chartId, &imported);
    if (context.shell.libraryChanged) context.shell.libraryChanged();
    if (!entry) context.statusLine = imported.message;
    return entry;
}

}  // namespace kestrove
