/*
 * Produces the two values that identify an installation: a stored random device id and the MD5 of
 * the running program. A stored id is checked before use and replaced if malformed, while the hash
 * is worked out from the file on each call.
 */
#include "online/device_identity.h"

#include <chrono>
#include <fstream>
#include <random>
#include <system_error>

#include "core/atomic_file.h"
#include "core/hash.h"
#include "core/number_text.h"
#include "core/text.h"
#include "platform/os/executable_path.h"

namespace kestrove {

namespace {

bool isDeviceIdLine(const std::string& line) {
    if (line.size() != 32) return false;
    for (const char c : line) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The MD5 text has the 32 hex digits that isDeviceIdLine accepts, so a stored id passes on the
// next start.
std::string newDeviceId() {
    std::random_device random;
    const int64_t ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const uint32_t first = random();
    const uint32_t second = random();
    return md5Hex("kestrove-device-v1|" + formatInt(ticks) + "|" + formatInt(first) + "|" + formatInt(second));
}

}  // namespace

std::string loadOrCreateDeviceId(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / "device-id";
    std::string line;
    {
        // The block closes the file before it may be replaced below; some systems refuse to
        // replace an open file.
        std::ifstream in(file, std::ios::binary);
        if (in) std::getline(in, line);
    }
    if (isDeviceIdLine(line)) return toLower(line);

    const std::string id = newDeviceId();
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    if (!ec) {
        std::string error;
        // If this fails, the next call finds no valid id and makes a different one.
        writeFileAtomically(file, id + "\n", error);
    }
    return id;
}

std::filesystem::path buildHashPath(int argc, const char* const* argv, const std::filesystem::path& executable) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!executable.empty() && fs::exists(executable, ec)) return executable;
    if (argc <= 0 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return {};
    fs::path joined = argv[0];
    if (!joined.is_absolute()) {
        const fs::path cwd = fs::current_path(ec);
        if (ec) return {};
        // With the working directory "/games", an argument "bin/game" becomes "/games/bin/game".
        joined = cwd / joined;
    }
    const fs::path canonical = fs::weakly_canonical(joined, ec);
    if (!ec && fs::exists(canonical, ec)) return canonical;
    // Also reached when nothing exists there; computeClientHash then turns the failed read into an
    // empty hash.
    return joined;
}

std::string computeClientHash(int argc, const char* const* argv) {
    const std::filesystem::path path = buildHashPath(argc, argv, executablePath());
    if (path.empty()) return {};
    return md5OfFile(path).value_or("");
}

std::optional<std::string> md5OfFile(const std::filesystem::path& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return md5Hex(*bytes);
}

}  // namespace kestrove
