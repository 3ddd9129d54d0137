// What the screens show of the LAN link: its role and state, without the
// connection itself (its thread and sockets).
#pragma once

#include <cstdint>

namespace kestrove {

enum class LanRole : int32_t { None = 0, Host = 1, Client = 2 };
enum class LanStatus : int32_t { Idle = 0, Listening = 1, Connecting = 2, Connected = 3, Error = 4 };

// "Listening", "Connecting", "Connected", "Error"; "Idle" for Idle and any other value.
const char* lanStatusName(LanStatus status);

}  // namespace kestrove
