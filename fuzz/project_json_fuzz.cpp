// Feeds arbitrary bytes to the project file's JSON reader. Whatever reads must write back and read again to the
// same value, in both layouts; whatever is refused must leave the output value untouched. Read in pieces of a few
// bytes, as a file is, the text must give the same value or the same error.

#include "project/Json.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Host::Value value("untouched");
    std::string error;
    const bool read = Host::Json::Read(text, value, error);
    std::size_t at = 0, step = 0;
    const Host::Json::Source source = [&](char* into, std::size_t capacity) {
        const std::size_t n = std::min({capacity, text.size() - at, std::size_t(1 + step++ % 5)});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    };
    Host::Value pieces("untouched");
    std::string piecesError;
    if (Host::Json::Read(source, pieces, piecesError) != read || !(pieces == value) || piecesError != error)
        __builtin_trap();
    if (!read) {
        if (error.empty() || !(value == Host::Value("untouched")))
            __builtin_trap();
        return 0;
    }
    for (bool pretty : {true, false}) {
        const std::string written = Host::Json::Write(value, pretty);
        Host::Value again;
        if (!Host::Json::Read(written, again, error) || !(again == value) ||
            Host::Json::Write(again, pretty) != written)
            __builtin_trap();
    }
    return 0;
}
