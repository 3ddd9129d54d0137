/*
 * Runs blocking requests on threads of their own and brings the results back to the thread that
 * polls. startOnlineJob launches the work and lists its future; pollOnlineJobs takes finished jobs
 * off the list and runs their completions. The list has no lock, so starting, polling and
 * destroying belong to one thread; only the stopping flag is shared with the workers.
 */
#include "online/online_jobs.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/http/https_transfer.h"

namespace kestrove {

OnlineJobList::~OnlineJobList() {
    // Set before the wait, so that transfers under way can see it; each task holds its own
    // reference to the flag.
    stopping->store(true);
    // Each future of a running task waits for it here.
    jobs.clear();
}

OnlineResult runOnlineJobWork(const OnlineWork& work) {
    try {
        if (!work) return failedOnlineResult("Online request failed.");
        return work();
    } catch (const std::exception& error) {
        return failedOnlineResult(std::string("Online request failed: ") + error.what());
    } catch (...) {
        return failedOnlineResult("Online request failed.");
    }
}

bool startOnlineJob(OnlineJobList& list, std::string name, OnlineWork work, OnlineCompletion done, bool unique) {
    if (unique) {
        // A finished job still counts until pollOnlineJobs has taken it off the list.
        for (const OnlineJob& job : list.jobs) {
            if (job.name == name) return false;
        }
    }
    OnlineJob job;
    job.name = std::move(name);
    job.done = std::move(done);
    try {
        job.future = std::async(std::launch::async, [work = std::move(work), stopping = list.stopping] {
            const HttpsAbortScope abortOnExit(stopping.get());
            return runOnlineJobWork(work);
        });
    } catch (const std::system_error& error) {
        std::promise<OnlineResult> refused;
        refused.set_value(failedOnlineResult(std::string("Online request failed: ") + error.what()));
        job.future = refused.get_future();
    }
    list.jobs.push_back(std::move(job));
    return true;
}

std::string countedJobName(std::string_view prefix, int& counter) {
    std::string name(prefix);
    name += std::to_string(counter);
    ++counter;
    return name;
}

bool advanceJobTimer(float& elapsedSeconds, float frameSeconds, float periodSeconds) {
    elapsedSeconds += frameSeconds;
    if (elapsedSeconds < periodSeconds) return false;
    // The overshoot is dropped: with a period of 3, 2.9 plus 0.2 restarts at 0, not 0.1.
    elapsedSeconds = 0.0f;
    return true;
}

void pollOnlineJobs(OnlineJobList& list) {
    size_t i = 0;
    while (i < list.jobs.size()) {
        if (list.jobs[i].future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        // Moved out first because the completion may append jobs and so reallocate the vector. The
        // index stays, as the next job now sits there.
        OnlineJob job = std::move(list.jobs[i]);
        list.jobs.erase(list.jobs.begin() + static_cast<std::ptrdiff_t>(i));
        OnlineResult result = job.future.get();
        if (job.done) job.done(std::move(result));
    }
}

}  // namespace kestrove
