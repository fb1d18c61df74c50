#include "gs/Guid.hpp"

#include "api/GSGuid.hpp"

#include <mutex>
#include <random>

namespace GS {

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";

void PutHex(std::string& out, std::uint64_t value, int digits) {
    for (int d = digits - 1; d >= 0; --d)
        out.push_back(HexDigits[(value >> (4 * d)) & 0xF]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Generator {
    std::mutex lock;
    std::mt19937_64 engine{std::random_device{}()};
};

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}
} // namespace

std::string Guid::ToString() const {
    std::string out;
    out.reserve(36);
    PutHex(out, Data1, 8);
    out.push_back('-');
    PutHex(out, Data2, 4);
    out.push_back('-');
    PutHex(out, Data3, 4);
    out.push_back('-');
    PutHex(out, Data4[0], 2);
    PutHex(out, Data4[1], 2);
    out.push_back('-');
    for (int i = 2; i < 8; ++i)
        PutHex(out, Data4[i], 2);
    return out;
}

UniString Guid::ToUniString() const {
    return UniString(ToString(), CC_UTF8);
}

std::optional<Guid> ParseGuid(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    std::uint8_t bytes[16];
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        int hi = HexValue(text[i]), lo = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = std::uint8_t(hi * 16 + lo);
        i += 2;
    }
    Guid g;
    g.Data1 =
        (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    g.Data3 = std::uint16_t((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

bool Guid::ConvertFromString(std::string_view text) {
    auto parsed = ParseGuid(text);
    if (!parsed)
        return false;
    *this = *parsed;
    return true;
}

Guid NewGuid() {
    Generator& generator = TheGenerator();
    std::lock_guard guard(generator.lock);
    std::uint64_t a = generator.engine(), b = generator.engine();
    Guid g;
    g.Data1 = std::uint32_t(a >> 32);
    g.Data2 = std::uint16_t(a >> 16);
    g.Data3 = std::uint16_t((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = std::uint8_t(b >> (8 * i));
    g.Data4[0] = std::uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

} // namespace GS

namespace Host {
void SeedGuids(std::uint64_t seed) {
    auto& generator = GS::TheGenerator();
    std::lock_guard guard(generator.lock);
    generator.engine.seed(seed);
}
} // namespace Host
