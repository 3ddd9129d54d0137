// One blocking HTTPS transfer over libcurl's easy interface. Certificate and
// host-name checks always stay on; KESTROVE_CA_FILE, when set, names the
// certificate authority file to trust instead of the system's bundle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

struct HttpsTransferOptions {
    std::string url;                   // must be https://
    std::string method = "GET";        // "GET", "POST" (sends body), or any other word as a custom request
    std::string body;                  // sent with POST only
    std::vector<std::string> headers;  // extra "Name: value" lines
    std::string userAgent;
    bool followRedirects = false;      // followed to https addresses only, at most 30
    int64_t connectTimeoutMs = 0;      // 0: libcurl's default
    int64_t totalTimeoutMs = 0;        // 0: no total limit
    int64_t lowSpeedBytesPerSecond = 0;  // with lowSpeedSeconds: abort when slower for that long
    int64_t lowSpeedSeconds = 0;
    uint64_t maxBodyBytes = 0;         // a reply body above this stops the transfer; 0: no cap
};

struct HttpsTransferResult {
    bool started = false;       // an easy handle was made and the transfer attempted
    bool completed = false;     // libcurl reported success
    bool bodyTooLarge = false;  // stopped because the body passed maxBodyBytes
    std::string errorText;      // libcurl's text for the error when not completed
    int32_t status = 0;         // HTTP response code, 0 when none arrived
};

// Receives the reply body in arrival order; returning false aborts the
// transfer with libcurl's write error.
using HttpsBodySink = std::function<bool(std::string_view chunk)>;

// Runs one transfer on the calling thread. libcurl's global set-up happens once
// per process, on the first call from any thread, with cleanup at exit.
// Never throws for network trouble: everything is in the result.
HttpsTransferResult runHttpsTransfer(const HttpsTransferOptions& options, const HttpsBodySink& sink);

// While alive, transfers on this thread abort soon after *flag becomes true
// (libcurl's progress callback looks at it), so shutdown never waits on a
// trickling server. A null flag means no abort.
struct HttpsAbortScope {
    explicit HttpsAbortScope(const std::atomic<bool>* flag);
    ~HttpsAbortScope();
    HttpsAbortScope(const HttpsAbortScope&) = delete;
    HttpsAbortScope& operator=(const HttpsAbortScope&) = delete;

    const std::atomic<bool>* previous = nullptr;
};

}  // namespace kestrove
