// The running program's own file, as the operating system reports it.
#pragma once

#include <filesystem>

namespace kestrove {

// Full, weakly canonical path of the running executable (from /proc/self/exe);
// an empty path when the system does not say or the answer is too long.
std::filesystem::path executablePath();

}  // namespace kestrove
