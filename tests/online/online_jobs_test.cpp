/*
 * Pins down the background job list: work runs on other threads, while completions run inside
 * pollOnlineJobs on the thread that calls it. The tests start jobs, hold them back with promises
 * where order matters, wait for their futures and then poll, so results do not depend on thread
 * timing. The last test destroys a list with work still running, using a real transfer against the
 * local backend.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "online/online_jobs.h"
#include "online/online_request.h"
#include "online/test_backend.h"

namespace kestrove {
namespace {

OnlineResult okResult(const std::string& message) {
    OnlineResult result;
    result.ok = true;
    result.message = message;
    return result;
}

// Waits for the work only; completions have not run and the jobs stay listed until the next poll.
// A gate that holds jobs back must be opened first, or this never returns.
void waitForAll(OnlineJobList& list) {
    for (OnlineJob& job : list.jobs) job.future.wait();
}

TEST(OnlineJobs, UniqueNameIsRefusedWhileAJobOfThatNameIsListed) {
    OnlineJobList list;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // Atomic because the jobs increment it from their own threads. The list of completed names
    // needs no lock, as completions run on the polling thread.
    std::atomic<int> runs{0};
    std::vector<std::string> completed;
    // The shared future is captured by copy, so each job waits on its own handle to the same gate.
    const auto blockedWork = [&runs, opened] {
        ++runs;
        opened.wait();
        return okResult("done");
    };
    const auto record = [&completed](const std::string& name) {
        return [&completed, name](OnlineResult) { completed.push_back(name); };
    };
    // The gate keeps the first job unfinished, so its name is certain to be taken at the second
    // start. Names are case-sensitive, which lets "Presence" in, and a start that does not ask for
    // uniqueness may repeat a listed name.
    EXPECT_TRUE(startOnlineJob(list, "presence", blockedWork, record("presence"), true));
    EXPECT_FALSE(startOnlineJob(list, "presence", blockedWork, record("refused"), true));
    EXPECT_TRUE(startOnlineJob(list, "Presence", blockedWork, record("Presence"), true));
    EXPECT_TRUE(startOnlineJob(list, "score-upload-3", blockedWork, record("score-upload-3"), false));
    EXPECT_TRUE(startOnlineJob(list, "score-upload-4", blockedWork, record("score-upload-4"), false));
    EXPECT_TRUE(startOnlineJob(list, "score-upload-4", blockedWork, record("score-upload-4 again"), false));
    ASSERT_EQ(list.jobs.size(), 5u);

    // Nothing is ready yet: polling returns at once and keeps every job.
    pollOnlineJobs(list);
    EXPECT_EQ(list.jobs.size(), 5u);
    EXPECT_TRUE(completed.empty());

    gate.set_value();
    waitForAll(list);
    pollOnlineJobs(list);
    EXPECT_TRUE(list.jobs.empty());
    // Six starts but five runs: the refused work was never executed, and its completion was not
    // called either.
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(completed, (std::vector<std::string>{"presence", "Presence", "score-upload-3", "score-upload-4",
                                                   "score-upload-4 again"}));
}

// The first job waits for the second, so the work finishes in the reverse of the start order.
// Completions must still follow the start order. The jobs have to run at the same time, otherwise
// the first would block forever.
TEST(OnlineJobs, CompletionsRunOnThePollingThreadInStartOrder) {
    OnlineJobList list;
    std::promise<void> secondFinished;
    std::shared_future<void> secondDone = secondFinished.get_future().share();
    std::vector<std::string> finishOrder;
    // Both workers append to finishOrder, so it needs the lock. The completion vectors are touched
    // only by the polling thread.
    std::mutex finishMutex;
    const auto finished = [&](const std::string& name) {
        std::lock_guard<std::mutex> lock(finishMutex);
        finishOrder.push_back(name);
    };
    std::vector<std::string> completionOrder;
    std::vector<std::thread::id> completionThreads;
    const auto complete = [&](OnlineResult result) {
        completionOrder.push_back(result.message);
        completionThreads.push_back(std::this_thread::get_id());
    };
    startOnlineJob(
        list, "first",
        [&, secondDone] {
            secondDone.wait();
            finished("first");
            return okResult("first");
        },
        complete, false);
    startOnlineJob(
        list, "second",
        [&] {
            // Recorded before the promise is set; the other way round, the first job could wake
            // and add its name ahead of this one.
            finished("second");
            secondFinished.set_value();
            return okResult("second");
        },
        complete, false);
    waitForAll(list);
    pollOnlineJobs(list);
    EXPECT_EQ(finishOrder, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(completionOrder, (std::vector<std::string>{"first", "second"}));
    for (const std::thread::id& id : completionThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(OnlineJobs, CompletionMayRestartItsOwnUniqueNameAndEmptyHandlersAreDropped) {
    OnlineJobList list;
    int restarts = 0;
    // Held in a named std::function captured by reference, so that the handler can pass itself to
    // the next start. It has to outlive the polls that call it.
    std::function<void(OnlineResult)> again = [&](OnlineResult) {
        if (restarts++ == 0) {
            // The unique start succeeds only if the finished job has given up its name before its
            // completion runs. The counter lets this happen once: the first completion restarts
            // the job, the second just raises the count to 2.
            EXPECT_TRUE(startOnlineJob(list, "lobby-poll", [] { return okResult("b"); }, again, true));
        }
    };
    startOnlineJob(list, "lobby-poll", [] { return okResult("a"); }, again, true);
    // A job may have no handler; polling removes it without calling anything.
    startOnlineJob(list, "no-handler", [] { return okResult("c"); }, nullptr, true);
    waitForAll(list);
    pollOnlineJobs(list);
    // The restarted job is in the list; it is looked at in the same pass, so
    // it may already be complete.
    waitForAll(list);
    pollOnlineJobs(list);
    EXPECT_EQ(restarts, 2);
    EXPECT_TRUE(list.jobs.empty());
}

// An exception in the work must reach the completion as a failed result, not escape from the poll.
// The text of a std::exception is appended to the message, while other thrown types, such as the
// int here, get the message without details.
TEST(OnlineJobs, EscapingExceptionBecomesAFailedResult) {
    OnlineJobList list;
    std::vector<OnlineResult> results;
    const auto keep = [&results](OnlineResult result) { results.push_back(std::move(result)); };
    startOnlineJob(list, "std", []() -> OnlineResult { throw std::runtime_error("boom"); }, keep, false);
    startOnlineJob(list, "other", []() -> OnlineResult { throw 42; }, keep, false);
    waitForAll(list);
    pollOnlineJobs(list);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].message, "Online request failed: boom");
    // The failed result still carries starting values for the level fields and no lines.
    EXPECT_EQ(results[0].level, 1);
    EXPECT_EQ(results[0].nextLevelXp, 120);
    EXPECT_TRUE(results[0].lines.empty());
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].message, "Online request failed.");
}

// The number is used first and then advanced. Both prefixes draw on the same counter, so they get
// 3 and 4 and leave it at 5.
TEST(OnlineJobs, CountedNamesTakeTheCounterAndMoveItOn) {
    int counter = 3;
    EXPECT_EQ(countedJobName("score-upload-", counter), "score-upload-3");
    EXPECT_EQ(countedJobName("input-", counter), "input-4");
    EXPECT_EQ(counter, 5);
}

// Reaching the period exactly counts as firing. 0.25 and 0.5 are exact in binary, so eight frames
// give exactly four firings and the comparison with zero holds.
TEST(OnlineJobs, TimerFiresWhenItReachesItsPeriodAndRestartsAtZero) {
    float presence = 0.0f;
    int fired = 0;
    // 0.25 s frames: a 0.5 s period fires on every second frame.
    for (int frame = 0; frame < 8; ++frame) fired += advanceJobTimer(presence, 0.25f, 0.5f);
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(presence, 0.0f);
    EXPECT_FALSE(advanceJobTimer(presence, 0.1f, 0.5f));
    // From 0.1 s a 5 s step passes the 0.5 s period many times over, yet it fires once. The
    // surplus is dropped and not carried over, so a long stall does not cause a burst of firings.
    EXPECT_TRUE(advanceJobTimer(presence, 5.0f, 0.5f));
    EXPECT_EQ(presence, 0.0f);
}

TEST(OnlineJobs, DestroyingTheListStopsTransfersAndWaitsForOtherWork) {
    TestBackend backend;
    CannedReply trickle;
    trickle.trickle = true;
    backend.answer("/scores", trickle);
    std::atomic<bool> handlerRan{false};
    std::atomic<bool> computeFinished{false};
    std::string transferOutcome;
    std::chrono::steady_clock::duration shutdownTime{};
    {
        // The optional lets the test destroy the list at a chosen point and time it, while the
        // variables the jobs write to live on in the outer scope.
        std::optional<OnlineJobList> list;
        list.emplace();
        const std::string host = backend.host;
        const uint16_t port = backend.port;
        startOnlineJob(
            *list, "score-upload-0",
            [host, port, &transferOutcome] {
                // The long request timeout rules out that the transfer ends by itself within the
                // 10 s bound checked below.
                OnlineLimits patient;
                patient.requestTimeoutMs = 60000;
                OnlineResult result = onlineRequest(host, port, "POST", "/scores", {{"score", "1"}}, patient);
                transferOutcome = result.message;
                return result;
            },
            [&handlerRan](OnlineResult) { handlerRan = true; }, false);
        startOnlineJob(
            *list, "compute",
            [&computeFinished] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                computeFinished = true;
                return okResult("computed");
            },
            [&handlerRan](OnlineResult) { handlerRan = true; }, false);
        while (backend.received().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The clock starts only after the backend has seen the request, so the transfer is truly
        // under way when the list is destroyed.
        const auto start = std::chrono::steady_clock::now();
        // Destruction aborts the transfer but cannot interrupt the sleeping job, so it waits for
        // that one. Since both jobs have ended afterwards, transferOutcome can be read below
        // without a lock.
        list.reset();
        shutdownTime = std::chrono::steady_clock::now() - start;
    }
    // Unfinished jobs are dropped without their completions, which might otherwise touch state
    // that is already being torn down.
    EXPECT_FALSE(handlerRan.load());
    EXPECT_TRUE(computeFinished.load());
    // The second half is libcurl's text for a transfer stopped from a callback, which shows that
    // the upload was cancelled and did not time out.
    EXPECT_EQ(transferOutcome, "Online HTTPS failed: Operation was aborted by an application callback");
    // The trickle would have kept the upload going for a minute.
    EXPECT_LT(shutdownTime, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kestrove
