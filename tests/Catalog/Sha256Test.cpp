/*
 * Checks Sha256Hex against the NIST short-message vectors and against the system's sha256sum on
 * every length from 0 to 4200 bytes and on a 300 MiB buffer, and checks that SameDigest compares
 * hex digests whole and without regard to case. The sha256sum tests write their inputs as files
 * under a per-process scratch folder, run the tool once through RunProgram, and remove that folder
 * afterwards.
 */
#include "Catalog/Sha256.hpp"

#include "Support/RunProgram.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace Kandelor;

namespace {

// Turns each pair of hex digits into one byte; a trailing odd digit is dropped, so "a1b" gives the
// single byte 0xa1.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::filesystem::path Scratch(const char* name) {
    // The process id keeps concurrent test runs out of each other's files; create_directories also
    // makes the leaf folder, so callers can write straight into it.
    auto p = std::filesystem::temp_directory_path() / ("solvane-sha-" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(p);
    return p;
}

} // namespace

TEST(Sha256, NistShortMessages) {
    std::ifstream in(std::filesystem::path(SOLVANE_TESTDATA_DIR) / "sha256/SHA256ShortMsg.rsp");
    ASSERT_TRUE(in);
    std::string line;
    long bits = -1;
    std::string message;
    int checked = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For each record the Len, Msg and MD lines come in that order; rfind at position 0
        // matches only at the start of the line.
        if (line.rfind("Len = ", 0) == 0)
            bits = std::stol(line.substr(6));
        else if (line.rfind("Msg = ", 0) == 0)
            message = bits == 0 ? std::string() : FromHex(line.substr(6));
        else if (line.rfind("MD = ", 0) == 0) {
            ASSERT_EQ(static_cast<long>(message.size()) * 8, bits);
            EXPECT_EQ(Sha256Hex(message), line.substr(5)) << "Len = " << bits;
            ++checked;
        }
    }
    // Fails if the file holds more or fewer than 65 MD records, so a truncated or wrong vector
    // file cannot pass quietly.
    EXPECT_EQ(checked, 65);
}

// Every length up to a few kilobytes, so that every position of the padding in the last block or two is met.
TEST(Sha256, AgreesWithCoreutilsOnEveryLength) {
    auto dir = Scratch("lengths");
    std::mt19937 random(7);
    std::string data(4200, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    // One file per length, hashed by one sha256sum run.
    std::vector<std::string> argv = {"/usr/bin/sha256sum"};
    std::vector<std::string> expected;
    // The bound is inclusive, giving 4201 files of lengths 0 through 4200, which is about 65
    // SHA-256 blocks at the top.
    for (size_t n = 0; n <= data.size(); ++n) {
        auto file = dir / std::to_string(n);
        std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
        argv.push_back(file.string());
        expected.push_back(Sha256Hex(reinterpret_cast<const unsigned char*>(data.data()), n));
    }
    auto result = TestSupport::RunProgram(argv, dir / "run");
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    size_t n = 0;
    // sha256sum prints one line per file in argument order with the 64-digit digest first, so line
    // n belongs to length n.
    while (std::getline(lines, line)) {
        ASSERT_LT(n, expected.size());
        EXPECT_EQ(line.substr(0, 64), expected[n]) << "length " << n;
        ++n;
    }
    EXPECT_EQ(n, expected.size());
    // Removes the whole per-process folder, not only this test's subfolder.
    std::filesystem::remove_all(dir.parent_path());
}

TEST(Sha256, DigestsCompareWithoutRegardToCase) {
    EXPECT_TRUE(SameDigest("ab12", "AB12"));
    EXPECT_FALSE(SameDigest("ab12", "ab13"));
    EXPECT_FALSE(SameDigest("", "ab"));
    EXPECT_TRUE(SameDigest("", ""));
}

// Whole digests: every one of the 64 characters counts, wherever the difference lies.
TEST(Sha256, FullDigestsDifferingInOneCharacterAreDifferent) {
    const std::string digest = Sha256Hex("bloco");
    ASSERT_EQ(digest.size(), 64u);
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(SameDigest(digest, upper));
    for (std::size_t at : {std::size_t(0), std::size_t(15), std::size_t(16), std::size_t(32), std::size_t(63)}) {
        std::string other = digest;
        other[at] = other[at] == '0' ? '1' : '0';
        EXPECT_FALSE(SameDigest(digest, other)) << "difference at " << at;
        EXPECT_FALSE(SameDigest(upper, other)) << "difference at " << at;
    }
    EXPECT_FALSE(SameDigest(digest, digest.substr(0, 63)));
    EXPECT_FALSE(SameDigest(digest.substr(0, 16), digest));
}

// A buffer of several hundred megabytes: block counts beyond 32 bits of bit length and the final block far from
// the start. The reference reads the same bytes from a file written piece by piece.
TEST(Sha256, AgreesWithCoreutilsOnALargeInput) {
    auto dir = Scratch("large");
    // 300 MiB is a multiple of 64 bytes, so the 37 extra bytes make the last block partial; the
    // bit count is 314572837 × 8 = 2516582696, which is above 2^31.
    const size_t size = (300u << 20) + 37;
    std::mt19937 random(11);
    std::string block(1u << 20, '\0');
    for (char& c : block)
        c = static_cast<char>(random());
    std::string data;
    data.reserve(size);
    for (std::uint32_t piece = 0; data.size() < size; ++piece) {
        // Flips one byte before each append (piece 0 XORs byte 0 with 7), so the repeated 1 MiB
        // block never recurs unchanged.
        block[piece % block.size()] ^= static_cast<char>(piece * 131 + 7); // no two pieces alike
        data.append(block, 0, std::min(block.size(), size - data.size()));
    }
    auto file = dir / "large.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (size_t at = 0; at < size; at += 1u << 20)
            out.write(data.data() + at, static_cast<std::streamsize>(std::min<size_t>(1u << 20, size - at)));
    }
    auto result = TestSupport::RunProgram({"/usr/bin/sha256sum", file.string()}, dir / "run");
    // Deletes the large file before the assertion, because a failed assertion returns early and
    // would leave it on disk.
    std::filesystem::remove(file);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 64), Sha256Hex(data));
    std::filesystem::remove_all(dir.parent_path());
}
