// Charts received from another machine (a LAN peer's chart, an online
// lobby's package) get a file of their own under "network_maps" of the data
// folder, so they can be played now and after a restart. The imports
// themselves are ChartLibrary::importTransferredChart and
// ChartLibrary::importTransferredPackage (chart_library.h). A package file is
// stored as "assets/<index>-<name>": the last element of the sender's file
// name, "asset.bin" when empty, every byte other than an ASCII letter, digit,
// '-', '.' or '_' written as '_', so it never leaves its package's folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kestrove {

// For one package import: the sender's path of each written package file (in
// normalised and in original narrow form) to the written copy.
using PackagePathMap = std::map<std::string, std::filesystem::path>;

// Points a chart's music, banner or background path at the package's written
// copy; a path the package has no file for is cleared, since it names a file
// of the sender's machine. An empty path stays empty.
void remapPackagePath(std::filesystem::path& path, const PackagePathMap& written);

}  // namespace kestrove
