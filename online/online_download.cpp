// OnlineClient::downloadOnlineFile (declared in online_client.h): the file
// download kept apart from the endpoints because it streams to disk.
#include <fstream>
#include <system_error>

#include "core/number_text.h"
#include "online/online_client.h"
#include "platform/http/https_transfer.h"

namespace kestrove {

OnlineResult OnlineClient::downloadOnlineFile(std::string_view host, uint16_t port, std::string_view path,
                                              const std::filesystem::path& destination, uint64_t maxBytes,
                                              std::atomic<int64_t>* receivedBytes) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (destination.has_parent_path()) {
        fs::create_directories(destination.parent_path(), ec);
        if (ec) return failedOnlineResult("Could not create online cache.");
    }
    // The suffix is appended to the whole file name, so "song.zip" becomes "song.zip.part" in the
    // same folder, and the final rename stays inside one directory.
    fs::path partial = destination;
    partial += ".part";
    fs::remove(partial, ec);

    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return failedOnlineResult("Could not write online cache.");

    HttpsTransferOptions options;
    options.url = buildOnlineUrl(host, port, path);
    options.followRedirects = true;
    options.connectTimeoutMs = limits.downloadConnectTimeoutMs;
    options.userAgent = std::string(kOnlineUserAgent);
    options.lowSpeedBytesPerSecond = limits.downloadLowSpeedBytesPerSecond;
    options.lowSpeedSeconds = limits.downloadLowSpeedSeconds;
    options.maxBodyBytes = maxBytes;
    // Runs for each chunk as it arrives, so the body is not gathered here in memory. The counter
    // may be null; it is added to, not reset, so its starting value is the caller's. A failed
    // write returns false to the transfer.
    const HttpsTransferResult transfer = runHttpsTransfer(options, [&out, receivedBytes](std::string_view chunk) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (receivedBytes) receivedBytes->fetch_add(static_cast<int64_t>(chunk.size()));
        return out.good();
    });
    // Closing flushes what the stream still buffers, which can fail on a full disk, so the stream
    // is tested only afterwards. The file must also be closed before the rename, since Windows may
    // refuse to move an open one.
    out.close();
    const bool written = !out.fail();

    const auto removePartial = [&partial] {
        std::error_code ignored;
        fs::remove(partial, ignored);
    };
    if (!transfer.started) {
        removePartial();
        return failedOnlineResult("Could not start HTTPS client.");
    }
    // Tested before the general failure, so that a body over maxBytes gets its own message.
    if (transfer.bodyTooLarge) {
        removePartial();
        return failedOnlineResult("Online file was too large.");
    }
    if (!transfer.completed) {
        removePartial();
        return failedOnlineResult("Online HTTPS failed: " + transfer.errorText);
    }
    // An error page is also a completed transfer and its body is already in the partial file; this
    // test keeps, say, a 404 reply from replacing the destination.
    if (transfer.status < 200 || transfer.status > 299) {
        removePartial();
        return failedOnlineResult("Online file request failed (HTTP " + formatInt(transfer.status) + ").");
    }
    if (!written) {
        removePartial();
        return failedOnlineResult("Could not finish online cache write.");
    }
    // rename replaces an existing file in one step; when even that fails the
    // old destination is kept rather than removed for a second attempt.
    fs::rename(partial, destination, ec);
    if (ec) {
        removePartial();
        return failedOnlineResult("Could not finish online cache write.");
    }
    OnlineResult result;
    result.ok = true;
    result.message = "Downloaded online file.";
    result.lines.push_back("path=" + destination.string());
    return result;
}

}  // namespace kestrove
