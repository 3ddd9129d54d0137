/*
 * Maps each LAN link state to a string literal, so the returned pointer stays valid and needs no
 * freeing.
 */
#include "lan/lan_status.h"

namespace kestrove {

const char* lanStatusName(LanStatus status) {
    switch (status) {
        case LanStatus::Listening: return "Listening";
        case LanStatus::Connecting: return "Connecting";
        case LanStatus::Connected: return "Connected";
        case LanStatus::Error: return "Error";
        default: return "Idle";
    }
}

}  // namespace kestrove
