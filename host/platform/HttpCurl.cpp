// HTTP GET over libcurl. Redirects are followed here rather than by libcurl, so that the scheme rule and the one
// deadline hold across every hop.
#include "api/PlatformHttp.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

// State one hop shares with WriteBody: `body` points at the result's body, and `tooLarge` tells
// HttpGet that the transfer stopped for the size limit rather than for a network fault.
struct Transfer {
    std::string* body = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

// libcurl's write callback; returning CURL_WRITEFUNC_ERROR aborts the transfer. With maxBytes 10
// and 6 bytes held, a chunk of 5 gives 11 > 10, so it is refused and the body stays at 6 bytes.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // Tested before appending: the body never holds more than the limit.
    if (transfer->body->size() + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body->append(data, bytes);
    return bytes;
}

// Any code not listed, including the write error that WriteBody causes, becomes HttpErrorInternal;
// HttpGet checks tooLarge first, so a body over the limit never reaches here.
std::uint32_t ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorTimeout;
    case CURLE_URL_MALFORMAT:
        return HttpErrorInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpErrorUnrecognizedScheme;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return HttpErrorCannotConnect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return HttpErrorConnectionError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpErrorSecureFailure;
    default:
        return HttpErrorInternal;
    }
}

// "http" or "https" of an absolute address, lower case; empty for any other or an address that does not split.
std::string SchemeOf(const std::string& url) {
    // CURLU_NON_SUPPORT_SCHEME lets an address of any scheme parse, so that the scheme can be
    // refused below rather than failing the parse.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return "";
    char* scheme = nullptr;
    char* host = nullptr;
    std::string out;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && *host != '\0') {
        // Lowered by ASCII ranges only, so the result does not depend on the locale.
        out = scheme;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    }
    curl_free(scheme);
    curl_free(host);
    return out == "http" || out == "https" ? out : "";
}

} // namespace

HttpResult HttpGet(const std::string& url, const HttpOptions& options) {
    // libcurl's global setup runs once per process, on the first call from whichever thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpResult result;
    std::string scheme = SchemeOf(url);
    if (scheme.empty()) {
        result.invalidAddress = true;
        return result;
    }
    // One deadline for the request and all its redirects; each hop gets only what remains of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.deadlineMs);
    bool secure = scheme == "https";
    std::string address = url;

    // The header list is built once and used by every hop; its owner is declared before the loop,
    // so each hop's handle is cleaned up before the list is freed.
    curl_slist* headers = nullptr;
    for (const auto& header : options.headers)
        headers = curl_slist_append(headers, header.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    // When SSL_CERT_FILE is set and not empty, it replaces libcurl's default CA bundle.
    const char* caFile = std::getenv("SSL_CERT_FILE");

    for (int hop = 0;; ++hop) {
        // When the deadline has passed between hops, no further request is made.
        long remaining = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (remaining <= 0) {
            result.error = HttpErrorTimeout;
            return result;
        }
        // A fresh handle each hop, so that no setting or connection state carries over from the
        // previous address.
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            result.error = HttpErrorInternal;
            return result;
        }
        CURL* h = curl.get();
        // Reset so that the result describes only the last hop.
        result.body.clear();
        result.status = 0;
        Transfer transfer{&result.body, options.maxBytes, false};
        curl_easy_setopt(h, CURLOPT_URL, address.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (caFile != nullptr && *caFile != '\0')
            curl_easy_setopt(h, CURLOPT_CAINFO, caFile);
        // Name resolution, connection and the TLS handshake share libcurl's one connect time-out.
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.resolveTimeoutMs + options.connectTimeoutMs);
        // A request that neither sends nor receives a byte for this long is stalled.
        long stallSeconds = std::max(1L, std::max(options.sendTimeoutMs, options.receiveTimeoutMs) / 1000);
        // With send 5000 and receive 3000, stallSeconds is 5000 / 1000 = 5; with receive 800 it is
        // forced to 1, and a quotient of 0 is also raised to 1 by the max.
        if (options.receiveTimeoutMs < 1000)
            stallSeconds = 1;
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds);
        // The whole hop is capped by what remains of the deadline.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, remaining);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

        CURLcode code = curl_easy_perform(h);
        long status = 0;
        // Read even when the transfer failed; it stays 0 when no response came.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        // Checked before `code`, since the abort by WriteBody also makes curl_easy_perform fail.
        if (transfer.tooLarge) {
            result.tooLarge = true;
            return result;
        }
        if (code != CURLE_OK) {
            result.error = ErrorOf(code);
            return result;
        }
        // Any status outside 3xx, 404 included, is returned as a completed result with no error.
        if (status < 300 || status > 399)
            return result;
        char* location = nullptr;
        // A 3xx without a usable Location is returned as it stands, not followed.
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr)
            return result;
        std::string next = location;
        std::string nextScheme = SchemeOf(next);
        // Set before the refusal checks, so that a refused redirect still reports where it
        // pointed.
        result.redirectTarget = next;
        // `hop` counts the redirects already followed: with maxRedirects 0, the first redirect is
        // refused.
        if (hop >= options.maxRedirects) {
            result.redirectRefused = HttpResult::Refusal::TooMany;
            return result;
        }
        // Once on https, never back to plain http; other schemes are never followed.
        if (nextScheme.empty() || (nextScheme != "http" && nextScheme != "https")) {
            result.redirectRefused = HttpResult::Refusal::OtherScheme;
            return result;
        }
        if (secure && nextScheme != "https") {
            result.redirectRefused = HttpResult::Refusal::ToPlainHttp;
            return result;
        }
        // Once a hop is on https, `secure` stays true for every later hop.
        secure = secure || nextScheme == "https";
        address = next;
    }
}

} // namespace Platform
