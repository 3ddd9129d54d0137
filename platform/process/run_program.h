// Outside programs started directly with an argument vector (never through a
// shell) and waited for; only their exit status is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrove {

// Runs argv[0], looked up on PATH, with its output discarded, and waits for it.
// Its exit status; -1 when it could not be started, ended by a signal, or was
// ended because *stop became true while it ran.
int runProgram(const std::vector<std::string>& argv, const std::atomic<bool>* stop = nullptr);

// The command-line HTTPS download: fetches `url` (https only, redirects to
// https only, KESTROVE_CA_FILE trusted when set, at most maxBytes, given up
// when slower than lowSpeedBytesPerSecond for lowSpeedSeconds) into `outFile`.
// The program's exit status as runProgram gives it; 0 means the file arrived.
int runDownloadProgram(const std::string& url, const std::filesystem::path& outFile, uint64_t maxBytes,
                       int64_t lowSpeedBytesPerSecond, int64_t lowSpeedSeconds, const std::atomic<bool>* stop);

}  // namespace kestrove
