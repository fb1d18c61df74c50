// Files a model names are outside input: read only when they are regular files under a size limit and inside the
// model's own folder.

#include "ModelScene.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Kandelor::ModelLibrary {

SUResult ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // Non-blocking open so that a FIFO never stalls us; it is refused below as not regular.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SU_ERROR_FILE_NOT_FOUND;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return SU_ERROR_FILE_NOT_FOUND;
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return SU_ERROR_TOO_LARGE;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return SU_OK;
}

namespace {

bool Inside(const std::filesystem::path& base, const std::filesystem::path& full) {
    const auto mismatch = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    return mismatch.first == base.end();
}

} // namespace

SUResult ResolveModelRelativePath(const std::filesystem::path& folder, const std::string& name,
                                  std::filesystem::path& resolved) {
    std::string text = name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (text.empty() || text.find('\0') != std::string::npos)
        return SU_ERROR_FILE_NOT_FOUND;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return SU_ERROR_FILE_NOT_FOUND;
    std::filesystem::path relative(text);
    const bool drive = text.size() >= 2 && text[1] == ':';
    if (relative.is_absolute() || relative.has_root_name() || drive) {
        // Exporters write the absolute names of the machine the model was made on: a name that lies inside the
        // model's folder here is taken as it is, any other by its last element beside the model.
        if (relative.is_absolute()) {
            const std::filesystem::path full = std::filesystem::weakly_canonical(relative, ec);
            if (!ec && Inside(base, full)) {
                resolved = full;
                return SU_OK;
            }
        }
        const auto slash = text.find_last_of('/');
        std::string last = slash == std::string::npos ? text.substr(drive ? 2 : 0) : text.substr(slash + 1);
        if (last.empty() || last == "." || last == "..")
            return SU_ERROR_PATH_REFUSED;
        relative = std::filesystem::path(last);
    }
    for (const auto& element : relative)
        if (element == "..")
            return SU_ERROR_PATH_REFUSED;
    const std::filesystem::path full = std::filesystem::weakly_canonical(base / relative.lexically_normal(), ec);
    if (ec)
        return SU_ERROR_FILE_NOT_FOUND;
    // A link inside the folder may still lead out of it.
    if (!Inside(base, full))
        return SU_ERROR_PATH_REFUSED;
    resolved = full;
    return SU_OK;
}

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

bool ImageHeaderSize(const std::vector<std::uint8_t>& b, std::size_t& width, std::size_t& height, bool& alpha) {
    width = height = 0;
    alpha = false;
    const std::size_t n = b.size();
    if (n >= 26 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        width = BigEndian32(&b[16]);
        height = BigEndian32(&b[20]);
        alpha = b[25] == 4 || b[25] == 6;
        return true;
    }
    if (n >= 10 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)) {
        width = b[6] | (b[7] << 8);
        height = b[8] | (b[9] << 8);
        return true;
    }
    if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
        width = b[18] | (b[19] << 8) | (b[20] << 16) | (std::size_t(b[21]) << 24);
        const std::int32_t h =
            static_cast<std::int32_t>(b[22] | (b[23] << 8) | (b[24] << 16) | (std::uint32_t(b[25]) << 24));
        height = static_cast<std::size_t>(h < 0 ? -static_cast<std::int64_t>(h) : h);
        return true;
    }
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walk the markers to the first start-of-frame.
        std::size_t i = 2;
        while (i + 9 < n) {
            if (b[i] != 0xFF) {
                ++i;
                continue;
            }
            const std::uint8_t marker = b[i + 1];
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = (std::size_t(b[i + 5]) << 8) | b[i + 6];
                width = (std::size_t(b[i + 7]) << 8) | b[i + 8];
                return true;
            }
            if (length < 2)
                return false;
            i += 2 + length;
        }
        return false;
    }
    if (n >= 18 && b[1] <= 1 && (b[2] == 2 || b[2] == 3 || b[2] == 10 || b[2] == 11)) {
        width = b[12] | (b[13] << 8);
        height = b[14] | (b[15] << 8);
        alpha = b[16] == 32 && (b[17] & 0x0F) != 0;
        return true;
    }
    return false;
}

} // namespace Kandelor::ModelLibrary
