#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/process/run_program.h"
#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

TEST(RunProgram, GivesTheExitStatusOrMinusOne) {
    EXPECT_EQ(runProgram({"true"}), 0);
    EXPECT_EQ(runProgram({"false"}), 1);
    EXPECT_EQ(runProgram({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(runProgram({"kestrove-no-such-program"}), -1);
    EXPECT_EQ(runProgram({}), -1);
}

TEST(RunProgram, StopFlagEndsARunningProgram) {
    const std::atomic<bool> stop{true};
    EXPECT_EQ(runProgram({"sleep", "60"}, &stop), -1);  // returns at once, not after a minute
}

// Arguments reach the program as they are: no shell reads them, and an
// address that looks like an option stays an address.
TEST(RunProgram, ArgumentsAreNeverInterpreted) {
    TempDir temp;
    const std::filesystem::path marker = temp.path / "made-by-shell";
    EXPECT_NE(runProgram({"ls", "; touch " + marker.string()}), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));

    const std::filesystem::path evil = temp.path / "evil";
    EXPECT_NE(runDownloadProgram("--output=" + evil.string(), temp.path / "out", 1000, 1, 5, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(evil));
    EXPECT_NE(runDownloadProgram("http://127.0.0.1:1/plain", temp.path / "out", 1000, 1, 5, nullptr), 0);
}

}  // namespace
}  // namespace kestrove
