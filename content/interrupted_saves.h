// What a save cut short by a kill leaves in the data folder, cleaned up at
// start-up: the atomic write's temporary files beside the stores, and replay
// files written just before the kill but never listed in "replays.tsv".
#pragma once

#include <cstddef>
#include <filesystem>

#include "content/replay_store.h"

namespace kestrove {

// Removes every file named as the atomic write names its temporary files from
// the folders the game's own stores write: the data folder itself, "replays",
// "network_maps" with its package folders and their "assets", and the folder
// of the collection import markers. Song folders and imported packs are never
// entered, links are never followed and only regular files are removed. The
// number of files removed.
size_t removeInterruptedSaveFiles(const std::filesystem::path& dataDir);

// The start-up clean-up, once the replay store is open: the files above
// removed and every whole replay file the index misses listed.
void recoverInterruptedSaves(const std::filesystem::path& dataDir, ReplayStore& replays);

}  // namespace kestrove
