/*
 * An HTTPS server on loopback records what clients send and answers with replies chosen per path.
 * Each request is recorded and matched to a handler under the mutex, then the handler's reply is
 * sent whole, late, cut short, in chunks or as an endless trickle. Tests change handlers and read
 * requests from their own thread while server threads use the same containers, so both go through
 * that mutex. The later functions decode recorded requests into fields and register a set of game
 * endpoints on top of the same handler table.
 */
#include "online/test_backend.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "test_support/temp_dir.h"

namespace kestrove {

namespace {

namespace fs = std::filesystem;

// Throws on a non-zero exit. The tool's output is discarded, so the exception carries the full
// command to be run by hand.
void runOpenssl(const std::string& arguments) {
    const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
}

// Creates a small CA, a server certificate signed by it, and a self-signed stranger certificate. A
// client that accepts only this CA can verify the first server certificate and must reject the
// second.
TestCertificates makeCertificates(const fs::path& dir) {
    TestCertificates certs;
    certs.caFile = dir / "ca.pem";
    certs.serverCert = dir / "server.pem";
    certs.serverKey = dir / "server.key";
    certs.strangerCert = dir / "stranger.pem";
    certs.strangerKey = dir / "stranger.key";
    // The -nodes option leaves the keys unencrypted, so neither openssl nor the server asks for a
    // passphrase.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const fs::path caKey = dir / "ca.key";
    runOpenssl("req -x509 " + ec + " -keyout " + caKey.string() + " -out " + certs.caFile.string() +
               " -days 2 -subj /CN=Kestrove-Test-CA -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign");
    const fs::path csr = dir / "server.csr";
    runOpenssl("req " + ec + " -keyout " + certs.serverKey.string() + " -out " + csr.string() +
               " -subj /CN=127.0.0.1");
    // The extensions are given at the signing step through this file. Clients that connect by IP
    // address check it against the IP entry in subjectAltName, not against the common name.
    const fs::path extensions = dir / "server.ext";
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n";
    runOpenssl("x509 -req -in " + csr.string() + " -CA " + certs.caFile.string() + " -CAkey " + caKey.string() +
               " -CAcreateserial -out " + certs.serverCert.string() + " -days 2 -extfile " + extensions.string());
    // Subject and address match the server certificate, so a rejection is due to the issuer and
    // not to a wrong host name.
    runOpenssl("req -x509 " + ec + " -keyout " + certs.strangerKey.string() + " -out " +
               certs.strangerCert.string() + " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
    return certs;
}

CannedReply notFound(const RecordedRequest&) { return replyWith(404, "message=Not found\n"); }

}  // namespace

CannedReply replyWith(int status, std::string body) {
    CannedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Certificates are made once per process, on first use, and shared by all backends. The directory
// is declared first so that it exists before the files are written and is destroyed after the
// paths to them. The environment variable is set in the same initialiser, replacing any earlier
// value, so it is in place before the first backend is up.
const TestCertificates& testCertificates() {
    static TempDir dir;
    static const TestCertificates certs = [] {
        TestCertificates made = makeCertificates(dir.path);
        setenv("KESTROVE_CA_FILE", made.caFile.c_str(), 1);
        return made;
    }();
    return certs;
}

// Sets up the certificate, the routes, the port and the listening thread in that order, and
// returns once the server runs. Passing false picks the self-signed certificate.
TestBackend::TestBackend(bool trusted) {
    const TestCertificates& certs = testCertificates();
    const fs::path& cert = trusted ? certs.serverCert : certs.strangerCert;
    const fs::path& key = trusted ? certs.serverKey : certs.strangerKey;
    server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server->is_valid()) throw std::runtime_error("test backend could not load its certificate");
    // Idle connections are dropped after one second, which keeps them from holding up shutdown for
    // long.
    server->set_keep_alive_timeout(1);

    const auto serve = [this](const httplib::Request& req, httplib::Response& res, std::string body) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        // For "/online?x=1" the path becomes "/online" and the query "x=1". With no question mark,
        // substr takes the whole target as the path.
        const size_t question = req.target.find('?');
        recorded.path = req.target.substr(0, question);
        if (question != std::string::npos) recorded.query = req.target.substr(question + 1);
        recorded.body = std::move(body);
        recorded.userAgent = req.get_header_value("User-Agent");
        recorded.contentType = req.get_header_value("Content-Type");
        BackendHandler handler = notFound;
        {
            // The handler is copied under the lock but called after it is released. A handler may
            // itself call answer, as the avatar one does, and that locks the same non-recursive
            // mutex. The request is stored before any delay, so tests can see it while the reply
            // is still pending.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(recorded);
            if (auto found = handlers.find(recorded.path); found != handlers.end()) handler = found->second;
        }
        const CannedReply reply = handler(recorded);
        // Waits in slices of 10 ms, so 300 takes 30 slices and 25 is rounded up to 30 ms. Short
        // slices let the destructor interrupt a long delay.
        for (int waited = 0; waited < reply.delayMs && !stopping.load(); waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        // The body modes exclude each other: trickle wins over a cut, and a cut over chunked
        // sending.
        if (reply.trickle) {
            // Sends one byte about every 100 ms and never calls done, so the body has no end until
            // the client leaves or the backend stops.
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                if (stopping.load() || !sink.write("x", 1)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return !stopping.load();
            });
        } else if (reply.cutAfter != std::string::npos) {
            // The provider runs after this function has returned, so it needs its own copy of the
            // body; reply is gone by then.
            const std::string body = reply.body;
            const size_t cut = reply.cutAfter;
            // The full body size is announced, but sending stops at the cut and the provider then
            // reports failure. The client sees the connection end before the promised length.
            res.set_content_provider(body.size(), "text/plain",
                                     [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;
                                         sink.write(body.data() + offset, cut - offset);
                                         return true;
                                     });
        } else if (reply.chunked) {
            const std::string body = reply.body;
            // No length is announced in this mode; done marks the end. An empty body skips the
            // write and ends at once.
            res.set_chunked_content_provider("text/plain", [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body.size() && !sink.write(body.data() + offset, body.size() - offset)) return false;
                sink.done();
                return true;
            });
        } else {
            res.set_content(reply.body, "text/plain");
        }
    };
    server->Get(".*", [serve](const httplib::Request& req, httplib::Response& res) { serve(req, res, req.body); });
    // Bodies are read through a content reader, which has no size cap on
    // form bodies, so large uploads reach the handler whole.
    const auto withBody = [serve](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
        std::string body;
        // The body arrives in pieces that are joined here. Returning true asks for the next piece.
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        serve(req, res, std::move(body));
    };
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);
    server->Delete(".*", withBody);

    // The system picks a free port, so several backends can run side by side. Binding here, before
    // the thread starts, makes the port known when the constructor returns.
    const int bound = server->bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("test backend could not bind");
    port = static_cast<uint16_t>(bound);
    // Listening blocks, so it gets its own thread. The loop below waits until the server runs, so
    // a test cannot connect, or destroy the backend, too early.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: the flag first releases handlers that are delaying or trickling, then the
// server stops, and the join makes sure the listening thread is done before the members are
// destroyed.
TestBackend::~TestBackend() {
    stopping.store(true);
    server->stop();
    if (thread.joinable()) thread.join();
}

// The reply is stored by value and repeated for each request to the path until another handler
// replaces it.
void TestBackend::answer(const std::string& path, CannedReply reply) {
    handle(path, [reply](const RecordedRequest&) { return reply; });
}

void TestBackend::answer(const std::string& path, int status, std::string body) {
    answer(path, replyWith(status, std::move(body)));
}

// Replaces any earlier handler for the path. Requests that already copied the old one still finish
// with it.
void TestBackend::handle(const std::string& path, BackendHandler handler) {
    std::lock_guard<std::mutex> lock(mutex);
    handlers[path] = std::move(handler);
}

// Returns a copy, so the caller can go through it while new requests keep arriving.
std::vector<RecordedRequest> TestBackend::received() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

RecordedRequest TestBackend::lastRequest() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests.empty() ? RecordedRequest{} : requests.back();
}

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
// socket never listens and is closed again, so a connection to the returned port should be
// refused.
uint16_t closedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace kestrove

namespace kestrove {

namespace {

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // In form encoding a plus sign stands for a space; a real plus arrives as %2B.
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // Two characters must follow the percent sign: "%4b" becomes K, while a "%4" at the
            // very end is copied as it is. The loop's own increment then steps past the third
            // character.
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

using DecodedFields = std::vector<std::pair<std::string, std::string>>;

// Splits before decoding, so an encoded & or = inside a value does not break the pair. "a=1&b"
// gives a with 1 and b with an empty value, and repeated keys are kept in order.
void appendFields(std::string_view encoded, DecodedFields& fields) {
    size_t start = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find('&', start);
        if (end == std::string_view::npos) end = encoded.size();
        const std::string_view pair = encoded.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(percentDecode(pair.substr(0, equals)),
                            equals == std::string_view::npos ? "" : percentDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
}

// Query fields come before body fields, so a lookup finds the query's value first when both have
// the key. The content type must match exactly for the body to be decoded.
DecodedFields decodedFields(const RecordedRequest& request) {
    DecodedFields fields;
    appendFields(request.query, fields);
    if (request.contentType == "application/x-www-form-urlencoded") appendFields(request.body, fields);
    return fields;
}

// Masks the token in the decoded copy only; the recorded request keeps the real one for handlers
// that must check it.
LoggedRequest logEntry(const RecordedRequest& request) {
    LoggedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.fields = decodedFields(request);
    for (auto& [key, value] : entry.fields) {
        if (key == "token") value = kMaskedToken;
    }
    return entry;
}

std::string rawField(const RecordedRequest& request, const std::string& key) { return requestField(request, key); }

// Profile values shared by several replies, so after a login or a stored score the account should
// show level 3.
const std::string kProfileLines =
    "rating=1250\nelo=1040\nxp=300\nweightedPlayXp=20\nlevel=3\nlevelProgress=40\nnextLevelXp=500\n"
    "achievementCount=2\nachievementPoints=60\n";

// Accepts the token that the login handler gives out and answers 401 to any other, including a
// missing one.
CannedReply needsToken(const RecordedRequest& request, const std::string& body) {
    if (rawField(request, "token") != "tok-1") return replyWith(401, "ok=0\nmessage=Invalid token.\n");
    return replyWith(200, body);
}

}  // namespace

// The number is an HTTP status for Status, where 0 means 500, and a wait in milliseconds for
// Delay. The other kinds ignore it.
CannedReply failingReply(BackendFailure failure, int statusOrDelay) {
    switch (failure) {
        case BackendFailure::Status:
            return replyWith(statusOrDelay == 0 ? 500 : statusOrDelay, "ok=0\nmessage=Server error.\n");
        case BackendFailure::EmptyBody:
            return replyWith(200, "");
        case BackendFailure::Delay: {
            CannedReply reply = replyWith(200, "ok=1\nmessage=Late.\n");
            reply.delayMs = statusOrDelay;
            return reply;
        }
        case BackendFailure::Drop: {
            CannedReply reply = replyWith(200, "ok=1\nmessage=This reply never arrives whole.\n");
            // Just "ok=1" gets through, so the part that arrives looks like a success although the
            // reply is incomplete.
            reply.cutAfter = 4;
            return reply;
        }
    }
    return replyWith(500, "");
}

std::string requestField(const RecordedRequest& request, const std::string& key) {
    for (const auto& [k, v] : decodedFields(request)) {
        if (k == key) return v;
    }
    return {};
}

// A missing field and an empty one both give an empty string; has tells them apart.
std::string LoggedRequest::field(const std::string& key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) return v;
    }
    return {};
}

bool LoggedRequest::has(const std::string& key) const {
    for (const auto& entry : fields) {
        if (entry.first == key) return true;
    }
    return false;
}

// Works on the copy from received, so the decoding happens without holding the mutex.
std::vector<LoggedRequest> TestBackend::requestLog() const {
    std::vector<LoggedRequest> log;
    for (const RecordedRequest& request : received()) log.push_back(logEntry(request));
    return log;
}

// Keeps arrival order and compares the path without its query.
std::vector<LoggedRequest> TestBackend::requestsTo(const std::string& path) const {
    std::vector<LoggedRequest> matching;
    for (const LoggedRequest& entry : requestLog()) {
        if (entry.path == path) matching.push_back(entry);
    }
    return matching;
}

// Registers the normal answers for a logged-in game session. Calling it again puts these handlers
// back over any that a test replaced, and leaves other paths and the recorded requests untouched.
void TestBackend::serveGameEndpoints() {
    handle("/login", [](const RecordedRequest& request) {
        if (rawField(request, "password") != "secret") return replyWith(403, "ok=0\nmessage=Wrong password.\n");
        return replyWith(200, "ok=1\nmessage=Logged in.\ntoken=tok-1\nusername=" + rawField(request, "username") +
                                  "\n" + kProfileLines);
    });
    handle("/presence", [](const RecordedRequest& r) { return needsToken(r, "ok=1\nmessage=Online.\n" + kProfileLines); });
    answer("/online", 200,
           "ok=1\nmessage=2 online.\nuser=ana|1234|1010|x||DE|y|52.5|13.4||7|3\nuser=bo|50|990\n");
    answer("/rankings", 200, "ok=1\nmessage=Rankings.\nentry=1|bob|2550|1200|14|3\n");
    handle("/friends", [](const RecordedRequest& r) { return needsToken(r, "ok=1\nmessage=Friends.\nfriend=ana|online\n"); });
    handle("/achievements", [](const RecordedRequest& r) {
        return needsToken(r, "ok=1\nmessage=Achievements.\nachievement=a|First Clear|b|50|c|1|Bronze\n" + kProfileLines);
    });
    handle("/chat", [](const RecordedRequest& r) {
        // Returns one message with an id just above the one asked for: since=41 gives 42. A
        // missing field converts to 0 and gives 1.
        return needsToken(r, "ok=1\nmessage=Chat.\nchat=" + std::to_string(std::atoll(rawField(r, "since").c_str()) + 1) +
                                 "|ana|hi|t\n");
    });
    handle("/chat/send", [](const RecordedRequest& r) { return needsToken(r, "ok=1\nmessage=Sent.\n"); });
    // The second row repeats the requested chart id as the player name, so a test can see which
    // chart was asked for.
    handle("/leaderboard", [](const RecordedRequest& r) {
        return replyWith(200, "ok=1\nmessage=Scores.\nentry=1|ana|990000|99.50|x\nentry=2|" + rawField(r, "chartId") +
                                  "|800000|90.00|x\n");
    });
    handle("/account/avatar", [this](const RecordedRequest& r) {
        if (rawField(r, "token") != "tok-1") return replyWith(401, "ok=0\nmessage=Invalid token.\n");
        const std::string hex = rawField(r, "avatarHex");
        std::string bytes;
        // Turns pairs of hex digits back into bytes, so "4b4b" becomes two K characters. A single
        // digit left at the end is ignored.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // The decoded bytes are served from now on, so a test can upload a picture and download
        // the same content. This takes the mutex, which the caller has already released.
        answer("/avatars/uploaded.png", 200, bytes);
        // The returned address names another host and adds a query. Handlers are found by path
        // without the query, so a request for that path sent to this backend still gets the
        // picture.
        return replyWith(200, "ok=1\nmessage=Avatar updated.\navatarUrl=https://elsewhere.example/avatars/uploaded.png?v=2\n" +
                                  kProfileLines);
    });
    handle("/scores", [](const RecordedRequest& r) { return needsToken(r, "ok=1\nmessage=Score stored.\n" + kProfileLines); });
    answer("/deployment", 200, "ok=1\nmessage=Deployment ok.\n");
    answer("/health", 200, "ok=1\nmessage=Backend healthy.\n");
    // The artifact path named here is the one registered just below, so a client can follow the
    // version file to a download.
    answer("/latest.txt", 200, "version=1.0.3\nwindowsArtifact=/builds/game.zip\n");
    answer("/builds/game.zip", 200, "PK-build-bytes");
}

}  // namespace kestrove
