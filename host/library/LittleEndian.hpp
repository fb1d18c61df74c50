#pragma once
// Numbers in the host's stored files are little-endian whatever the machine.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace HostLibrary {

template <typename T> void PutLittleEndian(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// The value at `at`, which moves past it; false, with nothing read, when the bytes end first.
template <typename T> bool GetLittleEndian(std::string_view bytes, std::size_t& at, T& value) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T))
        return false;
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, bytes.data() + at, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw, raw + sizeof(T));
    std::memcpy(&value, raw, sizeof(T));
    at += sizeof(T);
    return true;
}

} // namespace HostLibrary
