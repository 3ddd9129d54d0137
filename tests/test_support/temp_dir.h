// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kestrove {

struct TempDir {
    std::filesystem::path path;

    TempDir() {
        static std::atomic<int> counter{0};
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders made within one clock tick.
        path = std::filesystem::temp_directory_path() /
               ("kestrove-test-" + std::to_string(getpid()) + "-" + std::to_string(ticks) + "-" +
                std::to_string(counter.fetch_add(1)));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights are added first so a folder a test made read-only can still be emptied; ec
        // keeps failures from throwing.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    // A copy's destructor would remove the folder while the other still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

}  // namespace kestrove
