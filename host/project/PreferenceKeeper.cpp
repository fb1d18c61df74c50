#include "project/PreferenceKeeper.hpp"
#include "api/Preferences.hpp"
#include "platform/AtomicFile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Host {

namespace {
// File layout: "SLVPREF1", version (int32 LE), byte count (int32 LE), bytes.
constexpr char Magic[8] = {'S', 'L', 'V', 'P', 'R', 'E', 'F', '1'};

void PutInt32(std::string& out, std::int32_t v) {
    auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(char((u >> (8 * i)) & 0xFF));
}

std::int32_t GetInt32(const std::string& in, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return std::int32_t(u);
}

// Loads the block; a missing file is "nothing stored", a damaged one a failure.
bool Load(const PreferenceKeeper& keeper, bool& stored, std::int32_t& version, std::vector<std::uint8_t>& bytes) {
    if (keeper.file.empty()) {
        stored = keeper.stored, version = keeper.version, bytes = keeper.bytes;
        return true;
    }
    std::error_code ec;
    if (!std::filesystem::exists(keeper.file, ec)) {
        stored = false;
        return !ec;
    }
    std::string content, error;
    if (!ReadWholeFile(keeper.file, content, error, std::size_t(1) << 28))
        return false;
    if (content.size() < 16 || std::memcmp(content.data(), Magic, 8) != 0)
        return false;
    std::int32_t count = GetInt32(content, 12);
    if (count < 0 || std::size_t(count) != content.size() - 16)
        return false;
    stored = true;
    version = GetInt32(content, 8);
    bytes.assign(content.begin() + 16, content.end());
    return true;
}
} // namespace

PreferenceKeeper& ThePreferenceKeeper() {
    static PreferenceKeeper keeper;
    return keeper;
}

std::filesystem::path DefaultPreferenceFile() {
    std::filesystem::path folder;
    if (const char* own = std::getenv("SOLVANE_CONFIG_DIR"); own && own[0] == '/')
        folder = own;
    else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        folder = std::filesystem::path(xdg) / "solvane";
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        folder = std::filesystem::path(home) / ".config" / "solvane";
    else
        return {};
    return folder / "preferencias-Solvane.bin";
}

} // namespace Host

GSErrCode HostGetPreferences(std::int32_t* version, std::int32_t* nByte, void* data) {
    Host::PreferenceKeeper& keeper = Host::ThePreferenceKeeper();
    if (version == nullptr || nByte == nullptr)
        return APIERR_BADPARS;
    if (keeper.failGet)
        return APIERR_GENERAL;
    bool stored = false;
    std::int32_t storedVersion = 0;
    std::vector<std::uint8_t> bytes;
    if (!Host::Load(keeper, stored, storedVersion, bytes))
        return APIERR_GENERAL;
    if (!stored) {
        *version = 0;
        *nByte = 0;
        return NoError;
    }
    *version = storedVersion;
    if (data == nullptr) {
        *nByte = std::int32_t(bytes.size());
        return NoError;
    }
    if (*nByte < 0)
        return APIERR_BADPARS;
    std::size_t n = std::min<std::size_t>(std::size_t(*nByte), bytes.size());
    if (n > 0)
        std::memcpy(data, bytes.data(), n);
    *nByte = std::int32_t(n);
    return NoError;
}

GSErrCode HostSetPreferences(std::int32_t version, std::int32_t nByte, const void* data) {
    Host::PreferenceKeeper& keeper = Host::ThePreferenceKeeper();
    if (nByte < 0 || (nByte > 0 && data == nullptr))
        return APIERR_BADPARS;
    if (keeper.failSet)
        return APIERR_GENERAL;
    const auto* begin = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> bytes(begin, begin + nByte);
    if (keeper.file.empty()) {
        keeper.stored = true;
        keeper.version = version;
        keeper.bytes = std::move(bytes);
        return NoError;
    }
    std::string content(Host::Magic, 8);
    Host::PutInt32(content, version);
    Host::PutInt32(content, nByte);
    content.append(bytes.begin(), bytes.end());
    std::error_code ec;
    std::filesystem::create_directories(keeper.file.parent_path(), ec);
    // A stored file that cannot be read is renamed aside, beside the settings, rather than written over.
    bool stored = false;
    std::int32_t storedVersion = 0;
    std::vector<std::uint8_t> old;
    if (!Host::Load(keeper, stored, storedVersion, old) && std::filesystem::exists(keeper.file, ec)) {
        bool kept = false;
        for (int n = 1; n <= 100 && !kept; ++n) {
            std::filesystem::path aside = keeper.file;
            aside += ".danificado";
            if (n != 1) {
                aside += "-";
                aside += std::to_string(n);
            }
            if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec)))
                continue;
            kept = ::rename(keeper.file.c_str(), aside.c_str()) == 0;
        }
        if (!kept) {
            keeper.writeError = "o arquivo ilegível " + keeper.file.string() + " não pôde ser posto de lado";
            return APIERR_GENERAL;
        }
    }
    std::string error;
    if (!Host::WriteFileAtomically(keeper.file, content, error)) {
        keeper.writeError = error;
        return APIERR_GENERAL;
    }
    return NoError;
}
