#include "platform/FolderCopy.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/PosixFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

namespace fs = std::filesystem;

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder held by `fd` is the one of `ancestor` or lies below it, climbing through "..".
bool HeldFolderIsWithin(int fd, const struct stat& ancestor) {
    Descriptor current(::dup(fd));
    struct stat here {};
    if (current.fd < 0 || ::fstat(current.fd, &here) != 0)
        return false;
    for (;;) {
        if (SameNode(here, ancestor))
            return true;
        // O_PATH: a folder on the way that the user may pass but not list is still climbed.
        Descriptor parent(::openat(current.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (parent.fd < 0 || ::fstat(parent.fd, &above) != 0 || SameNode(above, here))
            return false; // the root
        std::swap(current.fd, parent.fd);
        here = above;
    }
}

// An entry left out of the copy, as a warning names it.
std::string Described(const fs::path& entry, const struct stat& st) {
    return (S_ISLNK(st.st_mode) ? "a ligação simbólica " : "o item (nem arquivo nem pasta) ") + entry.string();
}

// The entries of a folder held open, in name order so that a copy always goes the same way.
bool Entries(int folder, std::vector<std::string>& names) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return ok;
}

// A folder of the copy, made or found in `parent` as a real folder (never a link to one), and held open.
int MakeFolderAt(int parent, const std::string& name, const fs::path& shown, std::string& why) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        why = SystemError("não foi possível criar a pasta", shown);
        return -1;
    }
    const int fd = ::openat(parent, name.c_str(), FolderFlags);
    if (fd < 0)
        why = errno == ELOOP || errno == ENOTDIR ? shown.string() + " não é uma pasta (ou é uma ligação simbólica)"
                                                 : SystemError("não foi possível abrir a pasta", shown);
    return fd;
}

bool CopyFile(int sourceFolder, int targetFolder, const std::string& name, const fs::path& sourceShown,
              const fs::path& targetShown, std::size_t maxFileBytes, std::string& why) {
    Descriptor file(::openat(sourceFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        why = SystemError("não foi possível ler", sourceShown);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "não é um arquivo comum: " + sourceShown.string();
        return false;
    }
    if (std::uintmax_t(st.st_size) > maxFileBytes) {
        why = "arquivo grande demais: " + sourceShown.string();
        return false;
    }
    std::string bytes;
    bytes.reserve(std::size_t(st.st_size));
    if (!ReadAll(file.fd, bytes, maxFileBytes)) {
        why = errno == EFBIG ? "arquivo grande demais: " + sourceShown.string()
                             : SystemError("não foi possível ler", sourceShown);
        return false;
    }
    return Host::WriteFileAtomicallyAt(targetFolder, name, bytes, targetShown, why);
}

bool CopyEntries(int source, int target, const fs::path& sourceShown, const fs::path& targetShown,
                 std::size_t maxFileBytes, std::vector<std::string>& leftOut, std::string& why) {
    std::vector<std::string> names;
    if (!Entries(source, names)) {
        why = SystemError("não foi possível ler a pasta", sourceShown);
        return false;
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(source, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            why = SystemError("não foi possível ler", sourceShown / name);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            Descriptor from(::openat(source, name.c_str(), FolderFlags));
            if (from.fd < 0) {
                why = SystemError("não foi possível abrir a pasta", sourceShown / name);
                return false;
            }
            Descriptor to(MakeFolderAt(target, name, targetShown / name, why));
            if (to.fd < 0 ||
                !CopyEntries(from.fd, to.fd, sourceShown / name, targetShown / name, maxFileBytes, leftOut, why))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!CopyFile(source, target, name, sourceShown / name, targetShown / name, maxFileBytes, why))
                return false;
        } else {
            leftOut.push_back(Described(sourceShown / name, st));
        }
    }
    return true;
}

std::string InsideSource(const fs::path& target, const fs::path& source) {
    return "a pasta " + target.string() + " fica dentro de " + source.string() +
           ", que seria copiada para dentro de si mesma";
}

} // namespace

bool FolderIsWithin(const fs::path& folder, const fs::path& ancestor) {
    struct stat above {};
    if (::stat(ancestor.c_str(), &above) != 0)
        return false;
    Descriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return held.fd >= 0 && HeldFolderIsWithin(held.fd, above);
}

bool CopyFolderNoFollow(const fs::path& source, const fs::path& target, std::size_t maxFileBytes,
                        std::vector<std::string>& leftOut, std::string& why) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        why = SystemError("não foi possível examinar", source);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        leftOut.push_back(Described(source, st));
        return true;
    }
    Descriptor from(::open(source.c_str(), FolderFlags));
    struct stat sourceNode {};
    if (from.fd < 0 || ::fstat(from.fd, &sourceNode) != 0) {
        why = SystemError("não foi possível abrir a pasta", source);
        return false;
    }
    const fs::path parentPath = target.has_parent_path() ? target.parent_path() : ".";
    Descriptor parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) {
        why = SystemError("não foi possível abrir a pasta", parentPath);
        return false;
    }
    const std::string name = target.filename().string();
    struct stat existing {};
    if (::fstatat(parent.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && SameNode(existing, sourceNode))
        return true; // the target is the source
    if (HeldFolderIsWithin(parent.fd, sourceNode)) {
        why = InsideSource(target, source);
        return false;
    }
    Descriptor to(MakeFolderAt(parent.fd, name, target, why));
    if (to.fd < 0)
        return false;
    // The parent may have been swapped since it was judged: the folder held is judged again.
    if (HeldFolderIsWithin(to.fd, sourceNode)) {
        why = InsideSource(target, source);
        return false;
    }
    return CopyEntries(from.fd, to.fd, source, target, maxFileBytes, leftOut, why);
}

} // namespace Platform
