// The lobby's shared chart: the host packs the picked song (every chart of
// it with its music and pictures) and locks it on the server; the other
// client finds it by id or imports the package the state carries.
#pragma once

#include <cstddef>
#include <optional>

#include "online/online_lobby.h"

namespace kestrove {

// The largest package text that may travel (150 MiB).
inline constexpr size_t kMaxLobbyChartBytes = 157286400;

bool fitsOnlineChartTransfer(size_t packageBytes);

// The host's pick on song select: refuses (message, error sound) outside a
// lobby, for a guest, for an unreadable chart or a package that is too large;
// otherwise starts "chart-lock" unique. True when the upload started.
bool lockLobbyChart(OnlineLobbyContext& context, const SongRecord& song);

// The library entry of the state's shared chart: found by id, else the
// payload (package text, or that text hex-coded) imported as a transferred
// package. Empty, with the reason on the status line, while none is usable.
std::optional<SongRecord> receiveLobbyChart(OnlineLobbyContext& context, const OnlineMatchState& state);

}  // namespace kestrove
