// What the end-to-end online tests share: services aimed at the loopback
// backend with short limits, and a wait for the job list to run empty.
#pragma once

#include <chrono>
#include <filesystem>

#include "online/online_jobs.h"
#include "online/online_services.h"
#include "online/test_backend.h"

namespace kestrove {

inline OnlineServices servicesFor(const TestBackend& backend, const std::filesystem::path& dataFolder) {
    OnlineServices services;
    services.client.limits.connectTimeoutMs = 2000;
    services.client.limits.requestTimeoutMs = 3000;
    services.client.limits.downloadConnectTimeoutMs = 2000;
    services.client.limits.downloadLowSpeedSeconds = 3;
    services.backend = {backend.host, backend.port};
    services.download = {backend.host, backend.port};
    services.clientHash = "0123456789abcdef0123456789abcdef";
    services.deviceId = "fedcba9876543210fedcba9876543210";
    services.dataFolder = dataFolder;
    return services;
}

// Runs the main thread's job poll until the list is empty, waiting on the
// oldest job's own result between polls; the bound only ends a hung test.
inline bool finishOnlineJobs(OnlineJobList& jobs, int maxPolls = 3000) {
    for (int poll = 0; poll < maxPolls; ++poll) {
        pollOnlineJobs(jobs);
        if (jobs.jobs.empty()) return true;
        jobs.jobs.front().future.wait_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace kestrove
