#pragma once
// The catalog's downloads: one GET request, its body within a size limit, and a Portuguese text for every failure.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kandelor::Http {

struct Response {
    bool ok = false;
    std::int32_t status = 0;
    std::string body;
    std::string error;
};

// Phase time-outs and the overall deadline of one request; tests shorten them.
struct Timeouts {
    long resolveMs = 10000;
    long connectMs = 15000;
    long sendMs = 30000;
    long receiveMs = 60000;
    long deadlineMs = 600000;
};

constexpr const char* UserAgent = "Solvane/1.0 (Archicad add-on)";

Response Get(const std::string& url, size_t maxBytes);
Response Request(const std::string& method, const std::string& url, size_t maxBytes,
                 const Timeouts& timeouts = Timeouts());
std::string NetworkErrorText(std::uint32_t code);

} // namespace Kandelor::Http
