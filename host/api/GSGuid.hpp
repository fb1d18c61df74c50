#pragma once
// GUIDs: 16 bytes as Data1 (32 bits), Data2 and Data3 (16 bits), Data4 (8 bytes). The text form is upper-case
// hexadecimal 8-4-4-4-12 without braces; parsing accepts either case and optional braces.

#include "api/GSUniString.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace GS {

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    bool IsNull() const { return *this == Guid{}; }
    UniString ToUniString() const;
    std::string ToString() const;
    // Fills the GUID from its text form; false (and the GUID unchanged) for anything else.
    bool ConvertFromString(std::string_view text);

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

std::optional<Guid> ParseGuid(std::string_view text);

// A fresh random (version 4) GUID from the host's generator; tests can seed it for reproducible runs.
Guid NewGuid();

} // namespace GS

using API_Guid = GS::Guid;

inline const API_Guid APINULLGuid{};
inline API_Guid GSGuid2APIGuid(const GS::Guid& guid) {
    return guid;
}
inline GS::Guid APIGuid2GSGuid(const API_Guid& guid) {
    return guid;
}
inline GS::UniString APIGuidToString(const API_Guid& guid) {
    return guid.ToUniString();
}
inline API_Guid APIGuidFromString(std::string_view text) {
    return GS::ParseGuid(text).value_or(API_Guid{});
}

template <> struct std::hash<GS::Guid> {
    std::size_t operator()(const GS::Guid& g) const noexcept {
        std::uint64_t h = (std::uint64_t(g.Data1) << 32) ^ (std::uint64_t(g.Data2) << 16) ^ g.Data3;
        for (std::uint8_t b : g.Data4)
            h = h * 1099511628211ull ^ b;
        return std::size_t(h);
    }
};
