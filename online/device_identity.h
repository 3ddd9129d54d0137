// The two identity values the account requests carry: the device id kept in
// the data folder's "device-id" file, and the build fingerprint, the MD5 of
// the running executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrove {

// The 32 lower-case hex digits stored in dataFolder/"device-id" (read in
// either case). A missing or malformed file (a CR, extra or missing digits)
// gets a new random id, written atomically as the id and a line feed; when it
// cannot be stored the new id is still returned. Never fails.
std::string loadOrCreateDeviceId(const std::filesystem::path& dataFolder);

// The file whose MD5 is the fingerprint: `executable` when something exists
// there, else the first argument made absolute against the working directory
// (canonical when that exists), else an empty path.
std::filesystem::path buildHashPath(int argc, const char* const* argv, const std::filesystem::path& executable);

// md5Hex of the file buildHashPath picks for the running executable; empty
// when there is no readable file.
std::string computeClientHash(int argc, const char* const* argv);

// MD5 of a whole file as 32 lower-case hex digits; empty when it cannot be read.
std::optional<std::string> md5OfFile(const std::filesystem::path& path);

}  // namespace kestrove
