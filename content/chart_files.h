// Chart files as the library sees them: which files are charts, how their
// paths are stored, and which reader a file goes to.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/chart.h"

namespace kestrove {

// Absolute against the working folder and lexically normal; empty stays
// empty, and a path that cannot be made absolute comes back unchanged.
std::filesystem::path normalizeImportPath(const std::filesystem::path& path);

// True for the extensions ".sm", ".ssc", ".osu" and ".kvc", in any case.
bool isChartFile(const std::filesystem::path& path);

// Every chart the file yields, by its extension: StepMania, osu!mania or a
// chart snapshot (its format set to "Kestrove Transfer", its source to the
// normalised path). Empty with the reader's reason in `error`; an extension
// without a reader leaves `error` alone.
std::vector<Chart> loadChartsFromFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace kestrove
