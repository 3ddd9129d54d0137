#include "platform/http/https_transfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace kestrove {

namespace {

thread_local const std::atomic<bool>* tAbortFlag = nullptr;

void ensureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::atexit([] { curl_global_cleanup(); });
    });
}

struct WriteState {
    const HttpsBodySink* sink = nullptr;
    uint64_t maxBodyBytes = 0;
    uint64_t received = 0;
    bool tooLarge = false;
};

size_t writeToSink(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<WriteState*>(user);
    const size_t bytes = size * count;
    state->received += bytes;
    if (state->maxBodyBytes != 0 && state->received > state->maxBodyBytes) {
        state->tooLarge = true;
        return 0;
    }
    if (bytes == 0) return 0;
    if (!(*state->sink)(std::string_view(data, bytes))) return 0;
    return bytes;
}

int abortWhenFlagged(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(user);
    return (flag != nullptr && flag->load()) ? 1 : 0;
}

}  // namespace

HttpsAbortScope::HttpsAbortScope(const std::atomic<bool>* flag) : previous(tAbortFlag) { tAbortFlag = flag; }

HttpsAbortScope::~HttpsAbortScope() { tAbortFlag = previous; }

HttpsTransferResult runHttpsTransfer(const HttpsTransferOptions& options, const HttpsBodySink& sink) {
    ensureCurlGlobalInit();
    HttpsTransferResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return result;
    result.started = true;

    WriteState state;
    state.sink = &sink;
    state.maxBodyBytes = options.maxBodyBytes;

    curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
    // Plain http is never spoken, neither at the start nor after a redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    // This libcurl follows redirects without end by default; a loop must stop.
    if (options.followRedirects) curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);
    if (options.connectTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    }
    if (options.totalTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    if (options.lowSpeedBytesPerSecond > 0 && options.lowSpeedSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.lowSpeedBytesPerSecond));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedSeconds));
    }
    if (options.maxBodyBytes > 0) {
        // Refuses at once when the announced length is already too large.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenFlagged);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(tAbortFlag));

    const char* caFile = std::getenv("KESTROVE_CA_FILE");
    if (caFile != nullptr && caFile[0] != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);

    curl_slist* headers = nullptr;
    for (const std::string& line : options.headers) headers = curl_slist_append(headers, line.c_str());
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (options.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
    } else if (options.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (headers != nullptr) curl_slist_free_all(headers);

    result.status = static_cast<int32_t>(status);
    result.completed = (code == CURLE_OK);
    result.bodyTooLarge = state.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    if (!result.completed) result.errorText = curl_easy_strerror(code);
    return result;
}

}  // namespace kestrove
