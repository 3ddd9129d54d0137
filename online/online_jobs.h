// Background jobs: each runs one blocking exchange on its own pool thread and
// hands its OnlineResult to a completion handler that the main thread runs
// from pollOnlineJobs. Jobs are never cancelled by the game.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "online/online_reply.h"

namespace kestrove {

// Work captures copies of what it sends; completions capture references to
// the main thread's state and run only there.
using OnlineWork = std::function<OnlineResult()>;
using OnlineCompletion = std::function<void(OnlineResult)>;

struct OnlineJob {
    std::string name;
    std::future<OnlineResult> future;
    OnlineCompletion done;  // may be empty
};

// The one job list of the program, in start order. Destroying it (at exit)
// waits for every running job without running its completion; transfers
// still running are told to stop, so a trickling server cannot hold the exit.
struct OnlineJobList {
    std::vector<OnlineJob> jobs;
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);

    OnlineJobList() = default;
    ~OnlineJobList();
    OnlineJobList(const OnlineJobList&) = delete;
    OnlineJobList& operator=(const OnlineJobList&) = delete;
};

// Starts the work at once on a pool thread and appends the job. With `unique`
// set and a job of exactly that name still listed, starts nothing and returns
// false. A thread that cannot be started yields a job whose result is a
// failure, so its completion still reports it.
bool startOnlineJob(OnlineJobList& list, std::string name, OnlineWork work, OnlineCompletion done, bool unique);

// Completes, in list order and without waiting, every job whose result is
// ready: the job leaves the list first, then its completion runs (and may
// start new jobs, its own unique name included).
void pollOnlineJobs(OnlineJobList& list);

// A counted job name: the prefix and the counter's current value, after which
// the counter moves on ("score-upload-" and 3 give "score-upload-3").
std::string countedJobName(std::string_view prefix, int& counter);

// One periodic timer, advanced by the frame time while its condition holds:
// true when it reaches the period, and it restarts at 0.
bool advanceJobTimer(float& elapsedSeconds, float frameSeconds, float periodSeconds);

// Runs the work; an escaping exception becomes a failed result with
// "Online request failed: " and its text, or "Online request failed.".
OnlineResult runOnlineJobWork(const OnlineWork& work);

}  // namespace kestrove
