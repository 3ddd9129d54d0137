/*
 * Builds the address and form body of a backend request, runs the transfer to its end, and reduces
 * every outcome to one OnlineResult. Failures of the transfer are sorted out first, each with its
 * own message; only a completed, non-empty reply goes on to parseOnlineReply, which then decides
 * whether the request succeeded.
 */
#include "online/online_request.h"

#include "core/number_text.h"
#include "platform/http/https_transfer.h"

namespace kestrove {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could become negative and
        // index outside kHex. As unsigned it gives 0xC and 0x3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string queryParam(std::string_view key, std::string_view value) {
    std::string out(key);
    out.push_back('=');
    out += percentEncode(value);
    return out;
}

std::string encodeFormBody(const FormFields& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
        // Even an empty pair leaves '=' in the body, so an empty body means that this is the first
        // pair.
        if (!body.empty()) body.push_back('&');
        body += percentEncode(key);
        body.push_back('=');
        body += percentEncode(value);
    }
    return body;
}

std::string buildOnlineUrl(std::string_view host, uint16_t port, std::string_view path) {
    std::string url = "https://";
    url += host;
    if (port != 0 && port != 443) url += ":" + formatInt(port);
    url += path;
    return url;
}

OnlineResult onlineRequest(std::string_view host, uint16_t port, std::string_view method, std::string_view path,
                           const FormFields& fields, const OnlineLimits& limits) {
    HttpsTransferOptions options;
    options.url = buildOnlineUrl(host, port, path);
    options.method = std::string(method);
    options.body = encodeFormBody(fields);
    options.userAgent = std::string(kOnlineUserAgent);
    // A redirect status therefore comes back as the reply itself, and counts as not ok unless an
    // ok line says otherwise.
    options.followRedirects = false;
    options.connectTimeoutMs = limits.connectTimeoutMs;
    // The size is taken after encoding: 400000 spaces become 1200000 bytes of "%20", which is
    // above 1048576 and gets the long limit.
    options.totalTimeoutMs =
        options.body.size() > kLargeOnlineBodyBytes ? limits.largeRequestTimeoutMs : limits.requestTimeoutMs;
    options.maxBodyBytes = limits.maxReplyBytes;
    if (method == "POST") {
        options.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    } else {
        // Fields travel only in a POST; for other methods they are dropped here.
        options.body.clear();
    }

    std::string reply;
    const HttpsTransferResult transfer = runHttpsTransfer(options, [&reply](std::string_view chunk) {
        reply.append(chunk);
        return true;
    });

    if (!transfer.started) return failedOnlineResult("Could not start HTTPS client.");
    // Asked before completed, so an oversized reply keeps its own message even if the transfer
    // also counts as not completed.
    if (transfer.bodyTooLarge) return failedOnlineResult("Online reply was too large.");
    if (!transfer.completed) return failedOnlineResult("Online HTTPS failed: " + transfer.errorText);
    if (reply.empty()) {
        OnlineResult silent = failedOnlineResult("Online server did not respond.");
        silent.status = transfer.status;  // a bare 401 still tells that the token was refused
        return silent;
    }
    return parseOnlineReply(reply, transfer.status);
}

}  // namespace kestrove
