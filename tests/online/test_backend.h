// A loopback HTTPS backend for the online tests: it serves canned or computed
// replies on 127.0.0.1 at a port of its own choosing and records every
// request exactly as it arrived, so tests can check the wire form.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrove {

// A certificate authority and two server certificates for 127.0.0.1, made
// with the openssl command once per test process. The client trusts `caFile`
// (KESTROVE_CA_FILE is set to it); the stranger's certificate is self-signed
// and so never trusted.
struct TestCertificates {
    std::filesystem::path caFile;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
    std::filesystem::path strangerCert;
    std::filesystem::path strangerKey;
};

const TestCertificates& testCertificates();

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;    // target up to '?'
    std::string query;   // target after '?', still encoded
    std::string body;
    std::string userAgent;
    std::string contentType;
};

struct CannedReply {
    int status = 200;
    std::string body;
    std::string location;  // sent as a Location header when not empty
    int delayMs = 0;       // wait this long before answering
    bool trickle = false;  // send one byte every 100 ms until the client or the backend gives up
    size_t cutAfter = std::string::npos;  // announce the whole body, send this many bytes, then close
    bool chunked = false;  // send the body chunked, without announcing its length
};

CannedReply replyWith(int status, std::string body);

// A query or form field of the request, decoded, the token unmasked; empty when absent.
std::string requestField(const RecordedRequest& request, const std::string& key);

// The ways a test tells an endpoint to fail.
enum class BackendFailure { Status, EmptyBody, Delay, Drop };
// Status: 500 with a message; EmptyBody: 200 with nothing; Delay: an ok
// reply after delayMs; Drop: the reply cut off after a few bytes.
CannedReply failingReply(BackendFailure failure, int statusOrDelay = 0);

// One request as the request log keeps it: query and form fields decoded, in
// order, the token's value masked so the log can be shown.
struct LoggedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string field(const std::string& key) const;  // empty when absent
    bool has(const std::string& key) const;
};
inline const std::string kMaskedToken = "<token>";

using BackendHandler = std::function<CannedReply(const RecordedRequest&)>;

struct TestBackend {
    // Starts serving at once; `trusted` chooses the certificate the client trusts.
    explicit TestBackend(bool trusted = true);
    ~TestBackend();
    TestBackend(const TestBackend&) = delete;
    TestBackend& operator=(const TestBackend&) = delete;

    // Answers requests for `path` (any method, query ignored). Unknown paths
    // get 404 with "message=Not found".
    void answer(const std::string& path, CannedReply reply);
    void answer(const std::string& path, int status, std::string body);
    void handle(const std::string& path, BackendHandler handler);

    // Answers every endpoint of the game's backend and download host with
    // replies of their documented form (see test_backend.cpp); the password
    // "secret" logs in with token "tok-1". Tests override single paths after.
    void serveGameEndpoints();

    std::vector<RecordedRequest> received() const;
    std::vector<LoggedRequest> requestLog() const;
    // The logged requests of one path.
    std::vector<LoggedRequest> requestsTo(const std::string& path) const;
    RecordedRequest lastRequest() const;  // empty record when none arrived

    std::string host = "127.0.0.1";
    uint16_t port = 0;

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, BackendHandler> handlers;
    std::vector<RecordedRequest> requests;
    std::atomic<bool> stopping{false};
};

// A port on 127.0.0.1 where nothing listens (bound and released at once).
uint16_t closedLoopbackPort();

}  // namespace kestrove
