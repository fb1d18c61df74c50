#pragma once
// The host's own JSON reader and writer (RFC 8259), for the project file and fixtures.

#include "api/HostValue.hpp"

#include <string>
#include <string_view>

namespace Host::Json {

struct ReadLimits {
    std::size_t maxDepth = 200;
};

// Strict: one value, no trailing text, no duplicate keys, no comments, no non-finite numbers. The error names the
// line and column ("line 3, column 14: ...").
bool Read(std::string_view text, Value& out, std::string& error, ReadLimits limits = {});

// Keys in byte order; numbers shortest round-trip form, integral doubles with ".0" so that they read back as numbers.
// Non-finite numbers are written as null.
std::string Write(const Value& value, bool pretty = true);

} // namespace Host::Json
