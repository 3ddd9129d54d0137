// One HTTPS exchange with the backend and the encoders that build its
// addresses, queries and form bodies. Requests block, so they run only inside
// background jobs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/online_reply.h"

namespace kestrove {

// Ordered (key, value) pairs; the order is the order on the wire.
using FormFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kOnlineUserAgent = "Kestrove Early Alpha";
// An encoded body longer than this gets the long request time-out.
inline constexpr size_t kLargeOnlineBodyBytes = 1048576;

// Time and size limits of requests and downloads. The defaults are the game's;
// tests shorten them.
struct OnlineLimits {
    int64_t connectTimeoutMs = 2500;
    int64_t requestTimeoutMs = 5000;
    int64_t largeRequestTimeoutMs = 45000;
    int64_t downloadConnectTimeoutMs = 10000;
    int64_t downloadLowSpeedBytesPerSecond = 1024;  // a download slower than this...
    int64_t downloadLowSpeedSeconds = 30;           // ...for this long is aborted
    uint64_t maxReplyBytes = 64ULL * 1024 * 1024;   // a larger reply body fails the request
};

// Letters, digits and "-._~" stay; every other byte becomes %XX (upper-case
// hex), space included.
std::string percentEncode(std::string_view text);

// key=encoded value; the key is a fixed identifier and is not encoded.
std::string queryParam(std::string_view key, std::string_view value);

// The application/x-www-form-urlencoded body: encoded pairs joined by '&'.
std::string encodeFormBody(const FormFields& fields);

// "https://" host, ":port" unless the port is 0 or 443, then the path as given.
std::string buildOnlineUrl(std::string_view host, uint16_t port, std::string_view path);

// Performs one request: method "GET", "POST" (fields as the form body) or any
// other word (sent as a custom request without body); the path carries a GET's
// encoded query. Transport failures, empty or oversized replies and refusals
// all come back as a result with `ok` false and a message.
OnlineResult onlineRequest(std::string_view host, uint16_t port, std::string_view method, std::string_view path,
                           const FormFields& fields, const OnlineLimits& limits = {});

}  // namespace kestrove
