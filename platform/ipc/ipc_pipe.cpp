#include "platform/ipc/ipc_pipe.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace kestrove {

namespace {

std::filesystem::path baseFolder() {
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "/tmp";
}

enum class Attempt { Opened, Busy, Failed };

// The socket's peer must be this user's: another user's process could sit
// on the name in a shared temp folder.
bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::getuid();
}

Attempt tryOpen(const std::filesystem::path& path, IpcPipe& opened) {
    const std::string text = path.string();
    sockaddr_un address{};
    if (text.empty() || text.size() >= sizeof address.sun_path) return Attempt::Failed;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Attempt::Failed;
    int rc = 0;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EAGAIN;
        ::close(fd);
        return busy ? Attempt::Busy : Attempt::Failed;
    }
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return Attempt::Failed;
    }
    opened = fd;
    return Attempt::Opened;
}

}  // namespace

std::vector<std::filesystem::path> ipcPipeCandidates(std::string_view name) {
    const std::filesystem::path base = baseFolder();
    const std::filesystem::path file{std::string(name)};
    return {base / file, base / "app" / "com.discordapp.Discord" / file, base / "snap.discord" / file};
}

IpcOpenResult ipcOpenPipe(std::string_view name) {
    IpcOpenResult result;
    for (const std::filesystem::path& path : ipcPipeCandidates(name)) {
        const Attempt attempt = tryOpen(path, result.pipe);
        if (attempt == Attempt::Opened) {
            result.busy = false;
            return result;
        }
        if (attempt == Attempt::Busy) result.busy = true;
    }
    result.pipe = kNoIpcPipe;
    return result;
}

IpcPipe ipcWaitPipe(std::string_view name, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const IpcOpenResult result = ipcOpenPipe(name);
        if (result.pipe != kNoIpcPipe || !result.busy) return result.pipe;
        if (std::chrono::steady_clock::now() >= deadline) return kNoIpcPipe;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<size_t> ipcBytesWaiting(IpcPipe pipe) {
    int count = 0;
    if (pipe == kNoIpcPipe || ::ioctl(pipe, FIONREAD, &count) != 0 || count < 0) return std::nullopt;
    return static_cast<size_t>(count);
}

std::ptrdiff_t ipcRead(IpcPipe pipe, char* buffer, size_t size) {
    for (;;) {
        const ssize_t rc = ::recv(pipe, buffer, size, MSG_DONTWAIT);
        if (rc < 0 && errno == EINTR) continue;
        return rc < 0 ? -1 : static_cast<std::ptrdiff_t>(rc);
    }
}

std::ptrdiff_t ipcWrite(IpcPipe pipe, std::string_view bytes) {
    for (;;) {
        const ssize_t rc = ::send(pipe, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (rc < 0 && errno == EINTR) continue;
        return rc < 0 ? -1 : static_cast<std::ptrdiff_t>(rc);
    }
}

void ipcClose(IpcPipe pipe) {
    if (pipe != kNoIpcPipe) ::close(pipe);
}

uint32_t ipcProcessId() { return static_cast<uint32_t>(::getpid()); }

}  // namespace kestrove
