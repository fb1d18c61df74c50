#pragma once
// HTTP GET for the add-on's downloads. TLS peer and host verification are always on (trusted roots from the
// system, or from the file named by SSL_CERT_FILE); redirects are followed a bounded number of times and never
// from https to http; every request has an overall deadline besides its phase time-outs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Failure codes, numbered as the Windows HTTP services number them.
enum HttpError : std::uint32_t {
    HttpErrorNone = 0,
    HttpErrorInternal = 12004,
    HttpErrorTimeout = 12002,
    HttpErrorInvalidUrl = 12005,
    HttpErrorUnrecognizedScheme = 12006,
    HttpErrorNameNotResolved = 12007,
    HttpErrorCannotConnect = 12029,
    HttpErrorConnectionError = 12030,
    HttpErrorSecureFailure = 12175,
};

struct HttpOptions {
    std::string userAgent;
    std::vector<std::string> headers; // "Name: value"
    long resolveTimeoutMs = 10000;
    long connectTimeoutMs = 15000;
    long sendTimeoutMs = 30000;
    // Longest wait without a byte arriving.
    long receiveTimeoutMs = 60000;
    // The whole request, redirects and body included.
    long deadlineMs = 600000;
    int maxRedirects = 5;
    // The body may hold at most this many bytes; a longer one stops the transfer.
    std::size_t maxBytes = 0;
};

struct HttpResult {
    bool invalidAddress = false;         // not an http or https address that can be split; nothing was sent
    std::uint32_t error = HttpErrorNone; // the transfer failed
    bool tooLarge = false;               // stopped at the limit; body holds what arrived within it
    int status = 0;                      // of the last response received, 0 when none
    std::string body;
    // A redirect not followed: where it pointed (without credentials) and why it was refused.
    enum class Refusal { None, ToPlainHttp, OtherScheme, TooMany } redirectRefused = Refusal::None;
    std::string redirectTarget;
};

HttpResult HttpGet(const std::string& url, const HttpOptions& options);

} // namespace Platform
