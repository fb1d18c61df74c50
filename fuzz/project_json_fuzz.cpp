// Feeds arbitrary bytes to the project file's JSON reader. Whatever reads must write back and read again to the
// same value, in both layouts; whatever is refused must leave the output value untouched.

#include "project/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Host::Value value("untouched");
    std::string error;
    if (!Host::Json::Read(text, value, error)) {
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
