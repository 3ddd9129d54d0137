// Whole-file writes that never leave a half-written file: the bytes go to a
// temporary file in the same folder, every write and the close are checked,
// and only then is it renamed over the old file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrove {

// Writes `bytes` to `path` atomically. On failure returns false, fills `error`
// with a short reason, removes the temporary file and leaves the old file as
// it was. The parent folder must exist (callers create it).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The temporary file a write of `path` goes through: `path` + ".tmp-" + a
// clock count + "-" + a counter, beside the target. A process killed between
// its create and its rename leaves it behind.
std::filesystem::path atomicWriteTemporaryPath(const std::filesystem::path& path);
// True for a file name of exactly that form: a name, ".tmp-", an optionally
// negative decimal number, "-", a decimal number.
bool isAtomicWriteTemporaryName(std::string_view fileName);

// Reads a whole file; empty when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace kestrove
