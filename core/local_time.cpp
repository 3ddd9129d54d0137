#include "core/local_time.h"

#include <ctime>

namespace kestrove {

namespace {

// The stamp of a given moment.
std::string localTimestampAt(std::time_t moment) {
    std::tm parts{};
    localtime_r(&moment, &parts);
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(buffer, n);
}

}  // namespace

std::string localTimestamp() { return localTimestampAt(std::time(nullptr)); }

}  // namespace kestrove
