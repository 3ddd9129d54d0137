// Waiting on a condition that another thread or a socket makes true: polled
// every millisecond, given up after a generous bound. Only for waits a thread
// makes unavoidable; never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kestrove {

inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kestrove
