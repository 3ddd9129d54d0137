// What every background job that talks to a server copies when it starts:
// the request limits, the two service addresses and the identity the account
// requests carry. The shell fills one at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "online/online_client.h"
#include "platform/http/service_address.h"

namespace kestrove {

// Sent as clientVersion and compared with the update manifest's version.
inline constexpr std::string_view kClientVersion = "1.0.2";

struct OnlineServices {
    OnlineClient client;
    ServiceAddress backend;
    ServiceAddress download;
    std::string clientHash;  // build fingerprint
    std::string deviceId;
    std::filesystem::path dataFolder;
};

// The addresses from the environment (or the built-in defaults), the given
// identity and data folder, the game's request limits.
OnlineServices makeOnlineServices(const std::filesystem::path& dataFolder, std::string clientHash,
                                  std::string deviceId);

}  // namespace kestrove
