/*
 * Checks how the text of a base URL becomes a host and port, and how an environment variable
 * overrides a built-in address. The first test runs a table through parseServiceBaseUrl. The
 * second sets and clears KESTROVE_DOWNLOAD_URL between calls to serviceAddress, so it changes
 * process-wide state and relies on the variable being read again at each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/http/service_address.h"

namespace kestrove {
namespace {

TEST(ServiceAddress, BaseUrlGivesHostAndPortOverHttpsOnly) {
    struct Case {
        std::string text;
        bool valid;
        std::string host;
        uint16_t port = 443;
    };
    // The scheme may be missing or in capitals, a path or query is dropped, and an IPv6 host keeps
    // its brackets. A port must lie in 1 to 65535, so 0 and 65536 both fail.
    const std::vector<Case> cases = {
        {"https://127.0.0.1:8443", true, "127.0.0.1", 8443},
        {"https://api.example.org", true, "api.example.org", 443},
        {"HTTPS://api.example.org:9/", true, "api.example.org", 9},
        {"https://api.example.org/ignored/path?x=1", true, "api.example.org", 443},
        {"localhost:4443", true, "localhost", 4443},
        {"https://[::1]:8443", true, "[::1]", 8443},
        {"http://127.0.0.1:8080", false, ""},
        {"ftp://host", false, ""},
        {"https://", false, ""},
        {"https://host:", false, ""},
        {"https://host:0", false, ""},
        {"https://host:65536", false, ""},
        {"https://host:12ab", false, ""},
        {"https://user@host", false, ""},
        {"https://[::1", false, ""},
    };
    for (const Case& c : cases) {
        const auto address = parseServiceBaseUrl(c.text);
        ASSERT_EQ(address.has_value(), c.valid) << c.text;
        // Past the assertion, a missing address can only be a rejection the row expects.
        if (!address) continue;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

TEST(ServiceAddress, EnvironmentReplacesTheDefaultWhenWellFormed) {
    unsetenv("KESTROVE_DOWNLOAD_URL");
    // Taken while the variable is unset, so the check after the refused http address can compare
    // against it.
    const ServiceAddress fallback = serviceAddress(OnlineService::Download);
    EXPECT_FALSE(fallback.host.empty());
    EXPECT_EQ(fallback.port, 443);

    setenv("KESTROVE_DOWNLOAD_URL", "https://127.0.0.1:40123", 1);
    const ServiceAddress replaced = serviceAddress(OnlineService::Download);
    EXPECT_EQ(replaced.host, "127.0.0.1");
    EXPECT_EQ(replaced.port, 40123);

    // Plain http would carry the token in the clear: the default stays.
    setenv("KESTROVE_DOWNLOAD_URL", "http://127.0.0.1:40123", 1);
    EXPECT_EQ(serviceAddress(OnlineService::Download).host, fallback.host);
    unsetenv("KESTROVE_DOWNLOAD_URL");

    EXPECT_NE(serviceAddress(OnlineService::Backend).host, serviceAddress(OnlineService::Packs).host);
}

}  // namespace
}  // namespace kestrove
