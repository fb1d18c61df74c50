#include "api/PlatformFiles.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// Creates the folder 0700 when missing; accepts it only as a real folder owned by the user and closed to others.
bool EnsurePrivateFolder(const std::filesystem::path& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("não foi possível criar a pasta privada", folder);
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = SystemError("não foi possível examinar", folder);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        error = "não é uma pasta privada (é um link ou um arquivo): " + folder.string();
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = "a pasta pertence a outro usuário: " + folder.string();
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = SystemError("não foi possível fechar a pasta aos outros usuários", folder);
        return false;
    }
    return true;
}

namespace {
// The runtime folder only when it is a folder of the user's own: after `su` it still names the first user's
// folder, which this user cannot write, and every log and working folder would fail.
bool OwnRuntimeFolder(const char* value) {
    struct stat st {};
    return value && value[0] == '/' && ::stat(value, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

std::filesystem::path BaseFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); OwnRuntimeFolder(runtime))
        return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

// Large files stay out of the runtime folder, a small tmpfs for sockets and small files: /var/tmp is the place for
// larger temporary files, on disk on common desktops.
std::filesystem::path LargeFilesBaseFolder() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    struct stat st {};
    if (::stat("/var/tmp", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/var/tmp", W_OK | X_OK) == 0)
        return "/var/tmp";
    return "/tmp";
}

bool PrivateFolderIn(const std::filesystem::path& base, std::filesystem::path& folder, std::string& error) {
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "pasta temporária não existe: " + base.string();
        return false;
    }
    std::filesystem::path candidate = base / ("solvane-" + std::to_string(::geteuid()));
    if (!EnsurePrivateFolder(candidate, error))
        return false;
    folder = candidate;
    return true;
}
} // namespace

bool PrivateTemporaryFolder(std::filesystem::path& folder, std::string& error) {
    return PrivateFolderIn(BaseFolder(), folder, error);
}

bool PrivateLargeTemporaryFolder(std::filesystem::path& folder, std::string& error) {
    return PrivateFolderIn(LargeFilesBaseFolder(), folder, error);
}

bool EnsurePrivateSubfolders(const std::filesystem::path& base, const std::filesystem::path& relative,
                             std::filesystem::path& folder, std::string& error) {
    if (relative.is_absolute()) {
        error = "não é uma pasta relativa: " + relative.string();
        return false;
    }
    std::filesystem::path current = base;
    for (const auto& part : relative) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            error = "a pasta sai da pasta privada: " + relative.string();
            return false;
        }
        current /= part;
        if (!EnsurePrivateFolder(current, error))
            return false;
    }
    folder = current;
    return true;
}

namespace {
bool PrivateSubfolderIn(const std::filesystem::path& base, const std::filesystem::path& relative,
                        std::filesystem::path& folder, std::string& error) {
    if (relative.is_absolute()) {
        error = "não é uma pasta relativa: " + relative.string();
        return false;
    }
    std::filesystem::path own;
    return PrivateFolderIn(base, own, error) && EnsurePrivateSubfolders(own, relative, folder, error);
}
} // namespace

bool PrivateTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                               std::string& error) {
    return PrivateSubfolderIn(BaseFolder(), relative, folder, error);
}

bool PrivateLargeTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                                    std::string& error) {
    return PrivateSubfolderIn(LargeFilesBaseFolder(), relative, folder, error);
}

bool WriteFileNoFollow(const std::filesystem::path& file, std::string_view bytes, WriteMode mode, std::string& error) {
    // Emptied only after the checks: a hard link planted here must not empty the file it shares.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == WriteMode::Append ? O_APPEND : 0);
    int fd = OpenRegularFile(file, flags, 0600, error);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1) {
        error = "o arquivo tem outros nomes (link físico) e não é gravado: " + file.string();
        ::close(fd);
        return false;
    }
    bool ok = (mode == WriteMode::Append || ::ftruncate(fd, 0) == 0) && WriteAll(fd, bytes);
    if (!ok)
        error = SystemError("não foi possível gravar", file);
    if (::close(fd) != 0 && ok) {
        error = SystemError("não foi possível fechar", file);
        ok = false;
    }
    return ok;
}

bool ReadFileNoFollow(const std::filesystem::path& file, std::string& bytes, std::size_t maxBytes, std::string& error) {
    bytes.clear();
    std::uintmax_t size = 0;
    int fd = OpenRegularFile(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0, error, &size);
    if (fd < 0)
        return false;
    bool ok = size <= maxBytes && ReadAll(fd, bytes, maxBytes);
    if (!ok)
        error = size > maxBytes || errno == EFBIG ? "arquivo grande demais: " + file.string()
                                                  : SystemError("não foi possível ler", file);
    ::close(fd);
    return ok;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        ReleaseFolder(*this);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    ReleaseFolder(*this);
}

LockOutcome LockFolder(const std::filesystem::path& folder, FolderLock& lock, std::string& error) {
    ReleaseFolder(lock);
    // The folder itself carries the lock: no lock file to plant or to leave behind.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("não foi possível abrir a pasta", folder);
        return LockOutcome::Failed;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const bool busy = errno == EWOULDBLOCK;
        error = busy ? "a pasta está em uso por outra execução: " + folder.string()
                     : SystemError("não foi possível reservar a pasta", folder);
        ::close(fd);
        return busy ? LockOutcome::Busy : LockOutcome::Failed;
    }
    lock.fd = fd;
    return LockOutcome::Locked;
}

void ReleaseFolder(FolderLock& lock) {
    if (lock.fd >= 0)
        ::close(lock.fd);
    lock.fd = -1;
}

} // namespace Platform
