/*
 * Builds the hidden names a save places beside its target, and checks a found entry against them.
 * Every name starts with "." plus the target name, cut to 200 bytes, plus the marker. A temporary
 * name adds 16 random hex digits and an 8-digit check of the name and those digits, so
 * IsTemporaryOf can recompute the check and refuse look-alikes. Hold and journal names use their
 * marker in place of the random part, so every save of the same target derives the same name.
 */
#include "platform/SaveNames.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sys/random.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::string_view Marker = ".solvane-";
constexpr std::string_view HoldMarker = "trava-";
constexpr std::string_view JournalMarker = "diario-";
// The longest temporary name is 1 + 200 + 9 + 16 + 1 + 8 = 235 bytes, within the 255 limit.
constexpr std::size_t RandomDigits = 16, CheckDigits = 8;
constexpr std::size_t NameKept = 200;

std::string Hex(std::uint64_t value, std::size_t digits) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(digits, '0');
    // Digits are filled from the right and zero-padded, and any higher bits are dropped. For
    // example, Hex(0x1f, 4) gives "001f".
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = Digits[value & 0xF];
    return text;
}

std::string CheckOf(std::string_view name, std::string_view random) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    const auto mix = [&h](std::string_view text) {
        for (const unsigned char c : text)
            h = (h ^ c) * 1099511628211ull;
    };
    mix(name);
    // The zero-byte separator keeps name "ab" with random "c" from hashing the same as "a" with
    // "bc".
    mix(std::string_view("\0", 1));
    mix(random);
    // The high half is folded into the low half before only the low 32 bits are shown as 8 digits.
    return Hex(h ^ (h >> 32), CheckDigits);
}

std::string Prefix(const std::string& name) {
    return "." + name.substr(0, NameKept) + std::string(Marker);
}

std::uint64_t RandomNumber() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == ssize_t(sizeof value))
        return value;
    // The fallback mixes time, process id and a counter, so calls in one process still differ.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now * 6364136223846793005ull) ^ (std::uint64_t(::getpid()) << 32) ^ ++counter;
}

bool IsLowerHex(std::string_view text) {
    // Uppercase is refused because Hex only ever writes lowercase.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::string TemporaryName(const std::string& name) {
    const std::string random = Hex(RandomNumber(), RandomDigits);
    return Prefix(name) + random + "-" + CheckOf(name, random);
}

bool IsTemporaryOf(std::string_view entry, const std::string& name) {
    const std::string prefix = Prefix(name);
    // The length test comes first, which keeps the substrings in range. Hold names (prefix + 14)
    // and journal names (prefix + 15) are never of the length prefix + 25, so they never pass.
    if (entry.size() != prefix.size() + RandomDigits + 1 + CheckDigits || entry.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view random = entry.substr(prefix.size(), RandomDigits);
    const std::string_view check = entry.substr(prefix.size() + RandomDigits + 1);
    return entry[prefix.size() + RandomDigits] == '-' && IsLowerHex(random) && IsLowerHex(check) &&
           check == CheckOf(name, random);
}

std::string HoldName(const std::string& name) {
    return Prefix(name) + std::string(HoldMarker) + CheckOf(name, HoldMarker);
}

std::string JournalName(const std::string& name) {
    return Prefix(name) + std::string(JournalMarker) + CheckOf(name, JournalMarker);
}

} // namespace Platform
