#include "platform/http/service_address.h"

#include <cstdlib>

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

namespace {

struct ServiceDefault {
    const char* variable;
    const char* host;
};

constexpr ServiceDefault kServiceDefaults[] = {
    {"KESTROVE_BACKEND_URL", "api.kestrove.net"},
    {"KESTROVE_DOWNLOAD_URL", "download.kestrove.net"},
    {"KESTROVE_PACKS_URL", "downloads.etternaonline.com"},
};

}  // namespace

std::optional<ServiceAddress> parseServiceBaseUrl(std::string_view text) {
    std::string_view rest = text;
    const size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string_view::npos) {
        if (toLower(rest.substr(0, schemeEnd)) != "https") return std::nullopt;
        rest.remove_prefix(schemeEnd + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    ServiceAddress address;
    std::string_view portText;
    if (startsWith(rest, "[")) {
        // A bracketed IPv6 literal keeps its brackets, as a URL needs them.
        const size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        address.host = std::string(rest.substr(0, close + 1));
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portText = after.substr(1);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        const size_t colon = rest.find(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
    }
    if (address.host.empty() || address.host.find_first_of(" \t@") != std::string::npos) return std::nullopt;
    if (!portText.empty()) {
        size_t used = 0;
        const auto port = readInteger(portText, kLeadingIntegerGrammar, &used);
        if (!port || used != portText.size() || *port < 1 || *port > 65535) return std::nullopt;
        address.port = static_cast<uint16_t>(*port);
    }
    return address;
}

ServiceAddress serviceAddress(OnlineService service) {
    const ServiceDefault& entry = kServiceDefaults[static_cast<int>(service)];
    if (const char* value = std::getenv(entry.variable); value != nullptr && value[0] != '\0') {
        if (auto parsed = parseServiceBaseUrl(value)) return *parsed;
    }
    return ServiceAddress{entry.host, 443};
}

}  // namespace kestrove
