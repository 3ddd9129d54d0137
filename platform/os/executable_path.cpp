#include "platform/os/executable_path.h"

#include <unistd.h>

#include <system_error>
#include <vector>

namespace kestrove {

std::filesystem::path executablePath() {
    constexpr size_t kBufferSize = 32768;
    std::vector<char> buffer(kBufferSize);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A full buffer may hold a cut-off name, so it counts as no answer.
    if (length <= 0 || static_cast<size_t>(length) >= kBufferSize) return {};
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(
        std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(length))), ec);
    if (ec) return {};
    return path;
}

}  // namespace kestrove
