#include "api/PlatformFiles.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {
enum class Private { Taken, Failed, Refused };

// Creates the folder 0700 when missing; accepts it only as a real folder owned by the user and closed to others.
// Refused: what stands under the name is not a folder, or not the user's.
Private MakePrivateFolder(const std::filesystem::path& folder, std::string& error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("não foi possível criar a pasta privada", folder);
        return Private::Failed;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = SystemError("não foi possível examinar", folder);
        return Private::Failed;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        error = "não é uma pasta privada (é um link ou um arquivo): " + folder.string();
        return Private::Refused;
    }
    if (st.st_uid != ::geteuid()) {
        error = "a pasta pertence a outro usuário: " + folder.string();
        return Private::Refused;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = SystemError("não foi possível fechar a pasta aos outros usuários", folder);
        return Private::Failed;
    }
    return Private::Taken;
}
} // namespace

bool EnsurePrivateFolder(const std::filesystem::path& folder, std::string& error) {
    return MakePrivateFolder(folder, error) == Private::Taken;
}

namespace {
// Why another user could rename `base` or a folder above it, and so put a folder of their own where the private one
// is; empty when none can. Each must be root's or the user's, and closed to writing by others unless sticky (where
// only an entry's owner, the folder's owner or root renames it). `base` is resolved, so no link on the way can be
// turned elsewhere afterwards.
std::string RenamableByOthers(const std::filesystem::path& base) {
    for (std::filesystem::path folder = base;; folder = folder.parent_path()) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0)
            return SystemError("não foi possível examinar", folder);
        const std::string where = folder == base ? "" : "a pasta acima dela, " + folder.string() + ", ";
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            return "pasta temporária insegura " + base.string() + ": " + where +
                   "pertence a outro usuário, que poderia trocar a pasta privada do Solvane; aponte TMPDIR para uma "
                   "pasta só sua";
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return "pasta temporária insegura " + base.string() + ": " + where +
                   "pode ser alterada por outros usuários (sem o bit sticky), que poderiam trocar a pasta privada do "
                   "Solvane; aponte TMPDIR para uma pasta só sua";
        if (folder == folder.parent_path())
            return {};
    }
}

// The base folder resolved, and refused when it is missing or another user could rename what is in it.
bool SafeBase(const std::filesystem::path& base, std::filesystem::path& resolved, std::string& error) {
    char* real = ::realpath(base.c_str(), nullptr);
    struct stat st {};
    if (real == nullptr || ::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::free(real);
        error = "pasta temporária não existe: " + base.string();
        return false;
    }
    resolved = real;
    std::free(real);
    error = RenamableByOthers(resolved);
    return error.empty();
}

// The runtime folder only when it is a folder of the user's own: after `su` it still names the first user's
// folder, which this user cannot write, and every log and working folder would fail. One that another user could
// rename gives way to the next candidate too: the session set it, not the user.
bool OwnRuntimeFolder(const char* value) {
    struct stat st {};
    std::filesystem::path resolved;
    std::string unsafe;
    return value && value[0] == '/' && ::stat(value, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           SafeBase(value, resolved, unsafe);
}

// A TMPDIR the user set is used or refused, never passed over: the files would go elsewhere than asked, maybe to a
// smaller disk.
std::filesystem::path BaseFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); OwnRuntimeFolder(runtime))
        return runtime;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    return "/tmp";
}

// Large files stay out of the runtime folder, a small tmpfs for sockets and small files: /var/tmp is the place for
// larger temporary files, on disk on common desktops; one that is missing, closed or open to renames gives way to
// /tmp.
std::filesystem::path LargeFilesBaseFolder() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/')
        return tmp;
    struct stat st {};
    std::filesystem::path resolved;
    std::string unsafe;
    if (::stat("/var/tmp", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/var/tmp", W_OK | X_OK) == 0 &&
        SafeBase("/var/tmp", resolved, unsafe))
        return "/var/tmp";
    return "/tmp";
}

bool PrivateFolderIn(const std::filesystem::path& base, std::filesystem::path& folder, std::string& error) {
    std::filesystem::path resolved;
    if (!SafeBase(base, resolved, error))
        return false;
    std::filesystem::path candidate = resolved / ("solvane-" + std::to_string(::geteuid()));
    if (const Private made = MakePrivateFolder(candidate, error); made != Private::Taken) {
        // In a shared /tmp or /var/tmp another user may take the name first; the user's way out is a folder of their
        // own.
        if (made == Private::Refused)
            error += "; aponte TMPDIR para uma pasta só sua";
        return false;
    }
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

namespace {
// The lock of the folder held by `held`, taken without waiting; `held` then passes to `lock`.
LockOutcome LockHeldFolder(FileDescriptor& held, const std::filesystem::path& folder, FolderLock& lock,
                           std::string& error) {
    while (::flock(held.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const bool busy = errno == EWOULDBLOCK;
        error = busy ? "a pasta está em uso por outra execução: " + folder.string()
                     : SystemError("não foi possível reservar a pasta", folder);
        return busy ? LockOutcome::Busy : LockOutcome::Failed;
    }
    lock.fd = held.fd;
    held.fd = -1;
    return LockOutcome::Locked;
}
} // namespace

LockOutcome LockFolder(const std::filesystem::path& folder, FolderLock& lock, std::string& error) {
    ReleaseFolder(lock);
    // The folder itself carries the lock: no lock file to plant or to leave behind.
    FileDescriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held.Valid()) {
        error = SystemError("não foi possível abrir a pasta", folder);
        return LockOutcome::Failed;
    }
    return LockHeldFolder(held, folder, lock, error);
}

namespace {
// `name` in the folder held by `parent`, opened as a folder without following a link and created 0700 when missing;
// it must be the user's, and a private one is closed to others. Refused (a link, a file, another user's) or failed
// (cannot be created or opened) with `error` set.
LockOutcome OpenFolderStep(int parent, const std::filesystem::path& shown, const std::string& name, bool isPrivate,
                           FileDescriptor& step, std::string& error) {
    step = FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!step.Valid() && errno == ENOENT) {
        if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
            error = SystemError("não foi possível criar a pasta", shown);
            return LockOutcome::Failed;
        }
        step = FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!step.Valid()) {
        const int cause = errno;
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            error = "não é uma pasta (é um link): " + shown.string();
            return LockOutcome::Refused;
        }
        errno = cause;
        error = SystemError("não foi possível abrir a pasta", shown);
        return LockOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(step.fd, &st) != 0) {
        error = SystemError("não foi possível examinar", shown);
        return LockOutcome::Failed;
    }
    if (st.st_uid != ::geteuid()) {
        error = "a pasta pertence a outro usuário: " + shown.string() + "; aponte TMPDIR para uma pasta só sua";
        return LockOutcome::Refused;
    }
    if (isPrivate && (st.st_mode & 077) != 0 && ::fchmod(step.fd, 0700) != 0) {
        error = SystemError("não foi possível fechar a pasta aos outros usuários", shown);
        return LockOutcome::Refused;
    }
    return LockOutcome::Locked;
}
} // namespace

LockOutcome LockWorkFolder(const std::filesystem::path& folder, FolderLock& lock, std::string& error) {
    ReleaseFolder(lock);
    const std::filesystem::path normal = folder.lexically_normal();
    std::vector<std::string> parts;
    for (const auto& part : normal)
        parts.push_back(part.string());
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    // Below the user's private folder every level is held from the one above; elsewhere only the folder itself.
    const std::string own = "solvane-" + std::to_string(::geteuid());
    std::size_t first = parts.empty() ? 0 : parts.size() - 1;
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (parts[i] == own) {
            first = i;
            break;
        }
    }
    const bool isPrivate = first < parts.size() && parts[first] == own;
    std::filesystem::path base;
    for (std::size_t i = 0; i < first; ++i)
        base /= parts[i];
    if (parts.empty() || parts.back() == "." || parts.back() == "..") {
        error = "não é uma pasta de trabalho: " + folder.string();
        return LockOutcome::Failed;
    }
    if (base.empty())
        base = ".";
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    FileDescriptor current(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.Valid()) {
        error = SystemError("não foi possível abrir a pasta", base);
        return LockOutcome::Failed;
    }
    std::filesystem::path shown = base;
    for (std::size_t i = first; i < parts.size(); ++i) {
        shown /= parts[i];
        FileDescriptor step;
        if (const LockOutcome opened = OpenFolderStep(current.fd, shown, parts[i], isPrivate, step, error);
            opened != LockOutcome::Locked)
            return opened;
        current = std::move(step);
    }
    return LockHeldFolder(current, folder, lock, error);
}

void RemoveFilesIn(const FolderLock& lock, const std::function<bool(const std::string&)>& pick) {
    if (lock.fd < 0)
        return;
    std::vector<std::string> names;
    Platform::FolderEntryNames(lock.fd, names);
    for (const std::string& name : names) {
        // Sub-folders stay; a link is removed itself, never what it points to.
        struct stat st {};
        const bool folder = ::fstatat(lock.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        if (!folder && (!pick || pick(name)))
            ::unlinkat(lock.fd, name.c_str(), 0);
    }
}

bool RemoveFileIn(const FolderLock& lock, const std::string& name) {
    return lock.fd >= 0 && name.find('/') == std::string::npos && ::unlinkat(lock.fd, name.c_str(), 0) == 0;
}

std::filesystem::path HeldFolderPath(const FolderLock& lock) {
    if (lock.fd < 0)
        return {};
    const std::filesystem::path path = "/proc/self/fd/" + std::to_string(lock.fd);
    struct stat held {
    }, named{};
    if (::fstat(lock.fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return {};
    return path;
}

void ReleaseFolder(FolderLock& lock) {
    if (lock.fd >= 0)
        ::close(lock.fd);
    lock.fd = -1;
}

} // namespace Platform
