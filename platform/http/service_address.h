// Where the outside services live: a compiled-in default address per service,
// replaced (scheme, host and port) by an environment variable when one is set,
// so that tests and staging can point the game at other servers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrove {

enum class OnlineService { Backend = 0, Download = 1, Packs = 2 };

struct ServiceAddress {
    std::string host;     // host name or address, without scheme
    uint16_t port = 443;
};

// "https://host", "https://host:port" or the same without the scheme; a path
// after the host is ignored. Empty for another scheme (only https is spoken),
// an empty host or a port outside 1..65535.
std::optional<ServiceAddress> parseServiceBaseUrl(std::string_view text);

// KESTROVE_BACKEND_URL, KESTROVE_DOWNLOAD_URL or KESTROVE_PACKS_URL when set
// and well formed, else the compiled-in default on port 443.
ServiceAddress serviceAddress(OnlineService service);

}  // namespace kestrove
