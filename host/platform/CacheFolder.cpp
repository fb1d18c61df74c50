#include "api/PlatformCache.hpp"

#include "api/PlatformFiles.hpp"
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
    if (relative.is_absolute()) {
        error = "não é uma pasta relativa: " + relative.string();
        return false;
    }
    std::filesystem::path current = UserCacheFolder();
    if (current.empty()) {
        error = "sem pasta de cache";
        return false;
    }
    // The cache root itself may be shared by other programs of the user: made when missing, not closed.
    std::error_code ec;
    std::filesystem::create_directories(current, ec);
    for (const auto& part : relative) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            error = "a pasta sai da pasta de cache: " + relative.string();
            return false;
        }
        current /= part;
        if (!EnsurePrivateFolder(current, error))
            return false;
    }
    folder = current;
    return true;
}

bool ReplaceFileNoFollow(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "não é um arquivo comum: " + file.string();
        return false;
    }
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = SystemError("não foi possível criar um arquivo temporário em", folder);
        return false;
    }
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("não foi possível gravar", pattern);
    if (::close(fd) != 0 && ok) {
        error = SystemError("não foi possível fechar", pattern);
        ok = false;
    }
    if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
        error = SystemError("não foi possível substituir", file);
        ok = false;
    }
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

bool ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes, std::string& error) {
    std::uintmax_t size = 0;
    int fd = OpenRegularFile(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0, error, &size);
    if (fd < 0)
        return false;
    if (size > maxBytes) {
        ::close(fd);
        error = "arquivo grande demais: " + file.string();
        return false;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t at = 0;
    while (at < data.size()) {
        ssize_t n = ::read(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (at != data.size()) {
        error = "não foi possível ler " + file.string();
        return false;
    }
    bytes = std::move(data);
    return true;
}

} // namespace Platform
