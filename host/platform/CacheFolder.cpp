#include "api/PlatformCache.hpp"

#include "api/PlatformFiles.hpp"
#include "platform/AtomicFile.hpp"
#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::filesystem::path UserCacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return cache;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache";
    std::filesystem::path temporary;
    std::string error;
    PrivateTemporaryFolder(temporary, error);
    return temporary;
}

bool PrivateCacheSubfolder(const std::filesystem::path& relative, std::filesystem::path& folder, std::string& error) {
    std::filesystem::path root = UserCacheFolder();
    if (root.empty()) {
        error = "sem pasta de cache";
        return false;
    }
    // The cache root itself may be shared by other programs of the user: made when missing, not closed.
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    return EnsurePrivateSubfolders(root, relative, folder, error);
}

namespace {
// A link or anything but a regular file at the target is refused; the atomic write then never meets a link.
bool RefuseNonRegular(const std::filesystem::path& file, std::string& error) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "não é um arquivo comum: " + file.string();
        return false;
    }
    return true;
}
} // namespace

bool ReplaceFileNoFollow(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    return RefuseNonRegular(file, error) && Host::WriteFileAtomically(file, bytes, error);
}

bool ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes, std::string& error) {
    return RefuseNonRegular(file, error) && Host::ReadWholeFile(file, bytes, error, maxBytes);
}

} // namespace Platform
