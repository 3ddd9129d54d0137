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

void runOpenssl(const std::string& arguments) {
    const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
}

TestCertificates makeCertificates(const fs::path& dir) {
    TestCertificates certs;
    certs.caFile = dir / "ca.pem";
    certs.serverCert = dir / "server.pem";
    certs.serverKey = dir / "server.key";
    certs.strangerCert = dir / "stranger.pem";
    certs.strangerKey = dir / "stranger.key";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const fs::path caKey = dir / "ca.key";
    runOpenssl("req -x509 " + ec + " -keyout " + caKey.string() + " -out " + certs.caFile.string() +
               " -days 2 -subj /CN=Kestrove-Test-CA -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign");
    const fs::path csr = dir / "server.csr";
    runOpenssl("req " + ec + " -keyout " + certs.serverKey.string() + " -out " + csr.string() +
               " -subj /CN=127.0.0.1");
    const fs::path extensions = dir / "server.ext";
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n";
    runOpenssl("x509 -req -in " + csr.string() + " -CA " + certs.caFile.string() + " -CAkey " + caKey.string() +
               " -CAcreateserial -out " + certs.serverCert.string() + " -days 2 -extfile " + extensions.string());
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

const TestCertificates& testCertificates() {
    static TempDir dir;
    static const TestCertificates certs = [] {
        TestCertificates made = makeCertificates(dir.path);
        setenv("KESTROVE_CA_FILE", made.caFile.c_str(), 1);
        return made;
    }();
    return certs;
}

TestBackend::TestBackend(bool trusted) {
    const TestCertificates& certs = testCertificates();
    const fs::path& cert = trusted ? certs.serverCert : certs.strangerCert;
    const fs::path& key = trusted ? certs.serverKey : certs.strangerKey;
    server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server->is_valid()) throw std::runtime_error("test backend could not load its certificate");
    server->set_keep_alive_timeout(1);

    const auto serve = [this](const httplib::Request& req, httplib::Response& res, std::string body) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        const size_t question = req.target.find('?');
        recorded.path = req.target.substr(0, question);
        if (question != std::string::npos) recorded.query = req.target.substr(question + 1);
        recorded.body = std::move(body);
        recorded.userAgent = req.get_header_value("User-Agent");
        recorded.contentType = req.get_header_value("Content-Type");
        BackendHandler handler = notFound;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(recorded);
            if (auto found = handlers.find(recorded.path); found != handlers.end()) handler = found->second;
        }
        const CannedReply reply = handler(recorded);
        for (int waited = 0; waited < reply.delayMs && !stopping.load(); waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        if (reply.trickle) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                if (stopping.load() || !sink.write("x", 1)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return !stopping.load();
            });
        } else if (reply.cutAfter != std::string::npos) {
            const std::string body = reply.body;
            const size_t cut = reply.cutAfter;
            res.set_content_provider(body.size(), "text/plain",
                                     [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;
                                         sink.write(body.data() + offset, cut - offset);
                                         return true;
                                     });
        } else if (reply.chunked) {
            const std::string body = reply.body;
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

    const int bound = server->bind_to_any_port(host);
    if (bound <= 0) throw std::runtime_error("test backend could not bind");
    port = static_cast<uint16_t>(bound);
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestBackend::~TestBackend() {
    stopping.store(true);
    server->stop();
    if (thread.joinable()) thread.join();
}

void TestBackend::answer(const std::string& path, CannedReply reply) {
    handle(path, [reply](const RecordedRequest&) { return reply; });
}

void TestBackend::answer(const std::string& path, int status, std::string body) {
    answer(path, replyWith(status, std::move(body)));
}

void TestBackend::handle(const std::string& path, BackendHandler handler) {
    std::lock_guard<std::mutex> lock(mutex);
    handlers[path] = std::move(handler);
}

std::vector<RecordedRequest> TestBackend::received() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

RecordedRequest TestBackend::lastRequest() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requests.empty() ? RecordedRequest{} : requests.back();
}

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
