#pragma once
// Bytes as lower-case hexadecimal, the form the pair journal writes names in, for tests that hand-write a journal.

#include <string>

namespace TestSupport {

inline std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes)
        text += std::string{Digits[c >> 4], Digits[c & 0xF]};
    return text;
}

} // namespace TestSupport
