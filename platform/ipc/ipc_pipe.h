// Local IPC pipes of the Discord desktop client: on Linux, Unix domain stream
// sockets named discord-ipc-0 to discord-ipc-9 in the user's runtime or temp
// folder. Every operation returns at once: a pipe never blocks the frame loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrove {

// An open pipe; kNoIpcPipe means none.
using IpcPipe = int;
inline constexpr IpcPipe kNoIpcPipe = -1;

struct IpcOpenResult {
    IpcPipe pipe = kNoIpcPipe;
    bool busy = false;  // a socket of that name exists but takes no connection now
};

// Where a pipe of that name may lie, in the order tried: in the first of
// $XDG_RUNTIME_DIR, $TMPDIR, $TMP, $TEMP that is set and not empty (else
// /tmp), then in its app/com.discordapp.Discord and snap.discord folders.
std::vector<std::filesystem::path> ipcPipeCandidates(std::string_view name);

// Connects to the first candidate that accepts and whose peer runs as this
// user. Candidates too long for a socket address are skipped.
IpcOpenResult ipcOpenPipe(std::string_view name);

// While the pipe is busy, tries again every few milliseconds for up to waitMs;
// the opened pipe, or kNoIpcPipe.
IpcPipe ipcWaitPipe(std::string_view name, int waitMs);

// How many bytes can be read without waiting; empty when the call fails.
std::optional<size_t> ipcBytesWaiting(IpcPipe pipe);

// Reads what is there, up to `size` bytes: the count, 0 at the end of the
// stream, -1 on an error or when nothing waits.
std::ptrdiff_t ipcRead(IpcPipe pipe, char* buffer, size_t size);

// Writes as much as fits without waiting: the count, or -1 (nothing fits,
// or the peer has gone).
std::ptrdiff_t ipcWrite(IpcPipe pipe, std::string_view bytes);

void ipcClose(IpcPipe pipe);

// This process's id.
uint32_t ipcProcessId();

}  // namespace kestrove
