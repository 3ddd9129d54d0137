// A stand-in for the desktop client's IPC pipe, for tests of rich presence:
// a Unix socket in a runtime folder of the test's own that records every
// frame it is sent and answers the handshake.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"

namespace kestrove {

// Points the pipe search at a folder of the test's own; restores on exit.
struct RuntimeDir {
    TempDir dir;
    // Empty means the variable was not set, which the destructor restores by unsetting it. The
    // value is copied because setenv may invalidate the pointer from getenv.
    std::optional<std::string> saved;
    RuntimeDir() {
        if (const char* value = std::getenv("XDG_RUNTIME_DIR")) saved = value;
        ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    }
    ~RuntimeDir() {
        if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
};

// The connection number starts at 1 for the first client accepted. The payload excludes the 8-byte
// header.
struct Frame {
    int connection = 0;
    uint32_t opcode = 0;
    std::string payload;
};

// A stand-in for the desktop client on a Unix socket: records every frame,
// answers a handshake, and can close after it or never read at all.
struct FakeIpcServer {
    enum class Mode { Normal, CloseAfterHandshake, NeverRead };
    Mode mode = Mode::Normal;
    int listening = -1;
    std::thread thread;
    std::atomic<bool> quit{false};
    // Guards the frames and the three counters, which run writes on its own thread while the test
    // reads them.
    std::mutex mutex;
    std::vector<Frame> frames;
    int connections = 0;
    int closedByServer = 0;
    int endedByClient = 0;  // connections whose end of stream was read: all they sent is in `frames`

    FakeIpcServer(const std::filesystem::path& path, Mode how) : mode(how) {
        std::filesystem::create_directories(path.parent_path());
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed, so copying one byte less than the array holds keeps the path
        // terminated. A longer path would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(::listen(listening, 4), 0);
        // Started last, when the socket is listening and every member exists: quit and mutex are
        // declared after thread, so starting it in the initialiser list would be too early.
        // Clients that connect before the first accept wait in the listen queue.
        thread = std::thread([this] { run(); });
    }
    ~FakeIpcServer() {
        // run sees the flag after at most one poll timeout of 5 ms when idle. The join comes
        // before the close because run still uses the listening socket.
        quit = true;
        thread.join();
        ::close(listening);
    }

    std::vector<Frame> snapshot() {
        std::lock_guard lock(mutex);
        return frames;
    }
    int connectionCount() {
        std::lock_guard lock(mutex);
        return connections;
    }
    int endedCount() {
        std::lock_guard lock(mutex);
        return endedByClient;
    }

    // Serves one client at a time: a new connection closes the one before it, which is then not
    // counted in endedByClient.
    void run() {
        int client = -1;
        int index = 0;
        std::string buffer;
        while (!quit) {
            pollfd entries[2] = {{listening, POLLIN, 0}, {client, POLLIN, 0}};
            const bool reading = client >= 0 && mode != Mode::NeverRead;
            // The short timeout keeps the loop checking quit. In NeverRead mode only the listening
            // socket is watched, so sent data stays in the kernel's buffer.
            if (::poll(entries, reading ? 2 : 1, 5) <= 0) continue;
            if (entries[0].revents & POLLIN) {
                const int accepted = ::accept(listening, nullptr, nullptr);
                if (accepted >= 0) {
                    if (client >= 0) ::close(client);
                    client = accepted;
                    buffer.clear();
                    std::lock_guard lock(mutex);
                    index = ++connections;
                }
                // The second entry still describes the previous client, which may just have been
                // closed, so poll again before reading.
                continue;
            }
            // A hang-up may come without readable data; it still goes to read, which then reports
            // the end of the stream.
            if (!reading || !(entries[1].revents & (POLLIN | POLLHUP))) continue;
            char block[65536];
            const ssize_t got = ::read(client, block, sizeof block);
            if (got <= 0) {
                ::close(client);
                client = -1;
                std::lock_guard lock(mutex);
                ++endedByClient;
                continue;
            }
            buffer.append(block, static_cast<size_t>(got));
            // A stream has no message boundaries: one read may bring part of a frame or several.
            // Each frame is a 4-byte opcode and a 4-byte payload length, both low byte first, then
            // the payload.
            while (buffer.size() >= 8) {
                uint32_t opcode = 0;
                uint32_t length = 0;
                // Goes from the highest byte down, so 02 00 00 00 gives 2. The cast stops bytes
                // above 0x7F from being sign-extended.
                for (int i = 3; i >= 0; --i) {
                    opcode = opcode << 8 | static_cast<unsigned char>(buffer[i]);
                    length = length << 8 | static_cast<unsigned char>(buffer[4 + i]);
                }
                // The rest of the payload has not come yet: keep the bytes for the next read.
                if (buffer.size() < 8 + length) break;
                {
                    // The inner block releases the mutex before the close branch below locks it
                    // again; it is not recursive, so holding it would deadlock.
                    std::lock_guard lock(mutex);
                    frames.push_back({index, opcode, buffer.substr(8, length)});
                }
                buffer.erase(0, 8 + length);
                if (opcode == 0) {
                    if (mode == Mode::CloseAfterHandshake) {
                        ::close(client);
                        client = -1;
                        buffer.clear();
                        std::lock_guard lock(mutex);
                        ++closedByServer;
                        break;
                    }
                    const std::string reply = "{\"cmd\":\"DISPATCH\",\"evt\":\"READY\"}";
                    // The explicit length keeps the three zero bytes of the opcode, here 1.
                    std::string frame("\x01\0\0\0", 4);
                    const auto size = static_cast<uint32_t>(reply.size());
                    for (int i = 0; i < 4; ++i) frame += static_cast<char>(size >> (8 * i) & 0xFF);
                    frame += reply;
                    (void)::write(client, frame.data(), frame.size());
                }
            }
        }
        if (client >= 0) ::close(client);
    }
};

// Connects, sends a handshake frame and waits (with a generous bound) for the
// server's answer.
inline bool handshakeAnswered(const std::filesystem::path& path) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool answered = false;
    if (::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // Opcode 0, length 2 and the payload {}: 8 + 2 = 10 bytes, with the length given because
        // of the zeros.
        const std::string frame("\0\0\0\0\x02\0\0\0{}", 10);
        if (::write(probe, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) {
            pollfd entry{probe, POLLIN, 0};
            char byte = 0;
            // One byte is proof enough of an answer. If the server closes without replying, poll
            // still reports the socket, but read gives 0 and the result is false.
            answered = ::poll(&entry, 1, 5000) == 1 && ::read(probe, &byte, 1) == 1;
        }
    }
    ::close(probe);
    return answered;
}

}  // namespace kestrove
