/*
 * Exercises the client end of a local pipe against a real Unix socket that the test itself listens
 * on. The first test checks which paths are searched for a given environment; the second follows a
 * connection from a full queue through a timed wait to traffic in both directions and the peer's
 * close. Both change environment variables of the whole process, so a SearchEnvironment must live
 * for the length of each test.
 */
#include "platform/ipc/ipc_pipe.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace kestrove {
namespace {

// Saves the pipe-search variables, unsets them, and puts them back afterwards.
struct SearchEnvironment {
    static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"};
    // One entry per variable, in the order of kVariables. An empty optional means the variable was
    // unset, which is kept apart from set but empty.
    std::vector<std::optional<std::string>> saved;
    SearchEnvironment() {
        for (const char* variable : kVariables) {
            const char* value = std::getenv(variable);
            // The value is copied into a string before the variable is unset, since the pointer
            // from getenv need not stay valid after that.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(variable);
        }
    }
    ~SearchEnvironment() {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i]) ::setenv(kVariables[i], saved[i]->c_str(), 1);
            else ::unsetenv(kVariables[i]);
        }
    }
};

TEST(IpcPipe, CandidatesFollowTheEnvironmentAndSkipOverlongPaths) {
    SearchEnvironment environment;
    using Paths = std::vector<std::filesystem::path>;
    // With none of the variables set, the search falls back to /tmp.
    EXPECT_EQ(ipcPipeCandidates("discord-ipc-0"),
              (Paths{"/tmp/discord-ipc-0", "/tmp/app/com.discordapp.Discord/discord-ipc-0",
                     "/tmp/snap.discord/discord-ipc-0"}));
    ::setenv("TEMP", "/t4", 1);
    ::setenv("TMP", "", 1);  // empty counts as unset
    EXPECT_EQ(ipcPipeCandidates("p").front(), "/t4/p");
    ::setenv("TMPDIR", "/t2", 1);
    // TEMP is still set here, so this shows that TMPDIR goes before it.
    EXPECT_EQ(ipcPipeCandidates("p").front(), "/t2/p");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/5", 1);
    EXPECT_EQ(ipcPipeCandidates("p")[1], "/run/user/5/app/com.discordapp.Discord/p");

    ::setenv("XDG_RUNTIME_DIR", ("/" + std::string(200, 'd')).c_str(), 1);
    // A directory name of 200 letters does not fit in a socket address, so there is nothing to
    // connect to. That must count as a plain failure, not as a busy pipe worth waiting for.
    const IpcOpenResult result = ipcOpenPipe("discord-ipc-0");
    EXPECT_EQ(result.pipe, kNoIpcPipe);
    EXPECT_FALSE(result.busy);
}

TEST(IpcPipe, ABusySocketIsWaitedForBrieflyThenOpened) {
    SearchEnvironment environment;
    TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    // The socket sits at the second candidate path, and nothing is created at the first, so
    // opening has to carry on past a missing one.
    const std::string path = (dir.path / "app" / "com.discordapp.Discord" / "discord-ipc-4").string();
    std::filesystem::create_directories(dir.path / "app" / "com.discordapp.Discord");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the field, which keeps the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 0), 0);

    // The one queued connection fills a backlog of 0.
    const IpcOpenResult first = ipcOpenPipe("discord-ipc-4");
    ASSERT_NE(first.pipe, kNoIpcPipe);
    const IpcOpenResult busy = ipcOpenPipe("discord-ipc-4");
    EXPECT_EQ(busy.pipe, kNoIpcPipe);
    EXPECT_TRUE(busy.busy);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ipcWaitPipe("discord-ipc-4", 30), kNoIpcPipe);
    // Only a lower bound is checked, as a loaded machine may take longer than the 30 ms asked for.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));

    // Once the server takes the first one, the wait opens the pipe.
    const int accepted = ::accept(listening, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // The accept above freed the queue slot. This second connection stays queued and unaccepted,
    // so all traffic below runs between first.pipe and accepted.
    const IpcPipe second = ipcWaitPipe("discord-ipc-4", 1000);
    ASSERT_NE(second, kNoIpcPipe);

    // Bytes written arrive; the reader sees how many wait.
    EXPECT_EQ(ipcWrite(first.pipe, "ping"), 4);
    char buffer[8] = {};
    ASSERT_EQ(::read(accepted, buffer, sizeof buffer), 4);
    ASSERT_EQ(::write(accepted, "pong!", 5), 5);
    EXPECT_EQ(ipcBytesWaiting(first.pipe), std::optional<size_t>(5));
    EXPECT_EQ(ipcRead(first.pipe, buffer, sizeof buffer), 5);
    EXPECT_EQ(ipcBytesWaiting(first.pipe), std::optional<size_t>(0));
    EXPECT_EQ(ipcRead(first.pipe, buffer, sizeof buffer), -1);  // nothing waits: no blocking
    ::close(accepted);
    // After the peer closes, a read gives 0, which lets a caller tell an ended connection from the
    // -1 of one that is merely quiet.
    EXPECT_EQ(ipcRead(first.pipe, buffer, sizeof buffer), 0);
    EXPECT_EQ(ipcWrite(first.pipe, "late"), -1);  // no SIGPIPE
    ipcClose(first.pipe);
    ipcClose(second);
    ::close(listening);
}

}  // namespace
}  // namespace kestrove
