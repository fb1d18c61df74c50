#include "platform/FolderCopy.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/PosixFiles.hpp"
#include "platform/SaveNames.hpp"
#include "platform/TestSteps.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

namespace fs = std::filesystem;

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder held by `fd` is the one of `ancestor` or lies below it, climbing through "..".
bool HeldFolderIsWithin(int fd, const struct stat& ancestor) {
    FileDescriptor current(::dup(fd));
    struct stat here {};
    if (current.fd < 0 || ::fstat(current.fd, &here) != 0)
        return false;
    for (;;) {
        if (SameNode(here, ancestor))
            return true;
        // O_PATH: a folder on the way that the user may pass but not list is still climbed.
        FileDescriptor parent(::openat(current.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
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
    const bool ok = Platform::FolderEntryNames(folder, names);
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

// A file of a staged copy: the folder is new and locked, so the file is written in place, new, and synced.
bool WriteNewFile(int folder, const std::string& name, std::string_view bytes, const fs::path& shown,
                  std::string& why) {
    FileDescriptor file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0 || !WriteAll(file.fd, bytes) || ::fsync(file.fd) != 0) {
        why = SystemError("não foi possível gravar", shown);
        return false;
    }
    return true;
}

bool CopyFile(int sourceFolder, int targetFolder, const std::string& name, const fs::path& sourceShown,
              const fs::path& targetShown, std::size_t maxFileBytes, bool fresh, std::string& why) {
    FileDescriptor file(::openat(sourceFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
    if (!(fresh ? WriteNewFile(targetFolder, name, bytes, targetShown, why)
                : Host::WriteFileAtomicallyAt(targetFolder, name, bytes, targetShown, why)))
        return false;
    TestStepReached("library-file");
    return true;
}

// `fresh`: the target is a staged copy's folder, new and locked, whose files are written new and synced, and which is
// synced itself once its entries are all there.
bool CopyEntries(int source, int target, const fs::path& sourceShown, const fs::path& targetShown,
                 std::size_t maxFileBytes, bool fresh, std::vector<std::string>& leftOut, std::string& why) {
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
            FileDescriptor from(::openat(source, name.c_str(), FolderFlags));
            if (from.fd < 0) {
                why = SystemError("não foi possível abrir a pasta", sourceShown / name);
                return false;
            }
            FileDescriptor to(MakeFolderAt(target, name, targetShown / name, why));
            if (to.fd < 0 ||
                !CopyEntries(from.fd, to.fd, sourceShown / name, targetShown / name, maxFileBytes, fresh, leftOut, why))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!CopyFile(source, target, name, sourceShown / name, targetShown / name, maxFileBytes, fresh, why))
                return false;
        } else {
            leftOut.push_back(Described(sourceShown / name, st));
        }
    }
    if (fresh && ::fsync(target) != 0) {
        why = SystemError("não foi possível gravar a pasta", targetShown);
        return false;
    }
    return true;
}

std::string InsideSource(const fs::path& target, const fs::path& source) {
    return "a pasta " + target.string() + " fica dentro de " + source.string() +
           ", que seria copiada para dentro de si mesma";
}

// Empties the folder held by `fd` and its folders, following no link (a link is removed as itself).
void EmptyHeldFolder(int fd) {
    std::vector<std::string> names;
    Entries(fd, names);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            FileDescriptor inner(::openat(fd, name.c_str(), FolderFlags));
            if (inner.fd >= 0)
                EmptyHeldFolder(inner.fd);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
}

void RemoveStagingLeftoversAt(int parent, const std::string& name) {
    // A journal names what a killed save left aside: the earlier folder of a pair, for its recovery to put back.
    struct stat journal {};
    if (::fstatat(parent, JournalName(name).c_str(), &journal, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return;
    std::vector<std::string> names;
    if (!Entries(parent, names))
        return;
    for (const std::string& entry : names) {
        if (!IsTemporaryOf(entry, name))
            continue;
        FileDescriptor held(::openat(parent, entry.c_str(), FolderFlags));
        struct stat st {};
        if (held.fd < 0 || ::fstat(held.fd, &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(held.fd, LOCK_EX | LOCK_NB) != 0)
            continue; // not a folder of ours, or a live copy's
        EmptyHeldFolder(held.fd);
        ::unlinkat(parent, entry.c_str(), AT_REMOVEDIR);
    }
}

fs::path ParentOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : ".";
}

bool FlagsUnsupported() {
    return errno == EINVAL || errno == ENOSYS;
}

// Whether `name` in `parent` is the entry held open by `fd`: exact while it is held, its inode being nobody else's.
bool IsHeld(int parent, const std::string& name, int fd) {
    struct stat here {
    }, held{};
    return fd >= 0 && ::fstatat(parent, name.c_str(), &here, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           SameNode(here, held);
}

bool Occupied(StagedFolder& staged, std::string& why) {
    staged.occupied = true;
    why = (staged.earlier < 0
               ? "já existe a pasta " + staged.shown.string()
               : "a pasta " + staged.shown.string() + " não é mais a que estava lá quando a cópia começou") +
          "; ela não é substituída";
    return false;
}

} // namespace

bool FolderIsWithin(const fs::path& folder, const fs::path& ancestor) {
    struct stat above {};
    if (::stat(ancestor.c_str(), &above) != 0)
        return false;
    FileDescriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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
    FileDescriptor from(::open(source.c_str(), FolderFlags));
    struct stat sourceNode {};
    if (from.fd < 0 || ::fstat(from.fd, &sourceNode) != 0) {
        why = SystemError("não foi possível abrir a pasta", source);
        return false;
    }
    const fs::path parentPath = target.has_parent_path() ? target.parent_path() : ".";
    FileDescriptor parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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
    FileDescriptor to(MakeFolderAt(parent.fd, name, target, why));
    if (to.fd < 0)
        return false;
    // The parent may have been swapped since it was judged: the folder held is judged again.
    if (HeldFolderIsWithin(to.fd, sourceNode)) {
        why = InsideSource(target, source);
        return false;
    }
    return CopyEntries(from.fd, to.fd, source, target, maxFileBytes, false, leftOut, why);
}

bool RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    return FlagsUnsupported() && RenameFolderByClaim(folder, from, to);
}

bool RenameFolderByClaim(int folder, const std::string& from, const std::string& to) {
    struct stat st {};
    if (::fstatat(folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (::mkdirat(folder, to.c_str(), 0700) != 0)
        return false; // EEXIST: something stands there
    struct stat claim {};
    const bool claimed = ::fstatat(folder, to.c_str(), &claim, AT_SYMLINK_NOFOLLOW) == 0;
    if (::renameat(folder, from.c_str(), folder, to.c_str()) == 0)
        return true;
    const int error = errno;
    // The claim goes, while it is ours; a folder put in its place is left, and an empty one only could be removed.
    struct stat now {};
    if (claimed && ::fstatat(folder, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameNode(now, claim))
        ::unlinkat(folder, to.c_str(), AT_REMOVEDIR);
    errno = error;
    return false;
}

void RemoveFolderAt(int parent, const std::string& name) {
    FileDescriptor held(::openat(parent, name.c_str(), FolderFlags));
    if (held.fd < 0)
        return;
    EmptyHeldFolder(held.fd);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

StagedFolder::~StagedFolder() {
    if (parent >= 0 && !kept) {
        if (!placed && !staging.empty())
            RemoveFolderAt(parent, staging);
        RemoveEarlierFolder(*this);
    }
    if (copy >= 0)
        ::close(copy);
    if (earlier >= 0)
        ::close(earlier);
    if (parent >= 0)
        ::close(parent);
}

void RemoveStagingLeftovers(const fs::path& target) {
    FileDescriptor parent(::open(ParentOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd >= 0)
        RemoveStagingLeftoversAt(parent.fd, target.filename().string());
}

bool StageFolderCopy(const fs::path& source, const fs::path& target, std::size_t maxFileBytes, EarlierFolder earlier,
                     std::vector<std::string>& leftOut, StagedFolder& staged, std::string& why) {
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
    FileDescriptor from(::open(source.c_str(), FolderFlags));
    struct stat sourceNode {};
    if (from.fd < 0 || ::fstat(from.fd, &sourceNode) != 0) {
        why = SystemError("não foi possível abrir a pasta", source);
        return false;
    }
    // O_PATH: a folder the user may write into but not list takes the copy.
    staged.parent = ::open(ParentOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (staged.parent < 0) {
        why = SystemError("não foi possível abrir a pasta", ParentOf(target));
        return false;
    }
    staged.name = target.filename().string();
    staged.shown = target;
    struct stat existing {};
    const bool exists = ::fstatat(staged.parent, staged.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && SameNode(existing, sourceNode))
        return true; // the target is the source
    if (exists && !S_ISDIR(existing.st_mode)) {
        why = target.string() + " não é uma pasta (ou é uma ligação simbólica)";
        return false;
    }
    if (exists && earlier == EarlierFolder::Keep)
        return Occupied(staged, why);
    if (exists) {
        // The earlier folder held from now on: only it is moved aside and removed, whatever takes its name since.
        staged.earlier = ::openat(staged.parent, staged.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {};
        if (staged.earlier < 0 || ::fstat(staged.earlier, &held) != 0 || !SameNode(held, existing)) {
            why = SystemError("não foi possível abrir a pasta", target);
            return false;
        }
    }
    if (HeldFolderIsWithin(staged.parent, sourceNode)) {
        why = InsideSource(target, source);
        return false;
    }
    RemoveStagingLeftoversAt(staged.parent, staged.name);
    for (int attempt = 0; attempt < 100 && staged.staging.empty(); ++attempt) {
        const std::string name = TemporaryName(staged.name);
        if (::mkdirat(staged.parent, name.c_str(), 0755) == 0)
            staged.staging = name;
        else if (errno != EEXIST)
            break;
    }
    if (staged.staging.empty()) {
        why = SystemError("não foi possível criar a pasta", target);
        return false;
    }
    staged.aside = TemporaryName(staged.name);
    staged.copy = ::openat(staged.parent, staged.staging.c_str(), FolderFlags);
    if (staged.copy < 0 || ::flock(staged.copy, LOCK_EX | LOCK_NB) != 0) {
        why = SystemError("não foi possível abrir a pasta", ParentOf(target) / staged.staging);
        return false;
    }
    // The parent may have been swapped since it was judged: the folder held is judged again.
    if (HeldFolderIsWithin(staged.copy, sourceNode)) {
        why = InsideSource(target, source);
        return false;
    }
    return CopyEntries(from.fd, staged.copy, source, target, maxFileBytes, true, leftOut, why);
}

bool PlaceStagedFolder(StagedFolder& staged, std::string& why) {
    if (staged.copy < 0 || staged.placed)
        return true;
    // The earlier folder goes aside first, under the name chosen at staging: the copy then takes a free name, and what
    // moved is where a journal written before says. Anything else under the name stays.
    struct stat st {};
    if (::fstatat(staged.parent, staged.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!IsHeld(staged.parent, staged.name, staged.earlier))
            return Occupied(staged, why);
        if (!RenameNoReplace(staged.parent, staged.name, staged.aside)) {
            why = SystemError("não foi possível pôr de lado a pasta", staged.shown);
            return false;
        }
        staged.replaced = true;
        if (!IsHeld(staged.parent, staged.aside, staged.earlier)) {
            // Put in its place between the look and the rename: back under its name.
            if (RenameNoReplace(staged.parent, staged.aside, staged.name))
                staged.replaced = false;
            return Occupied(staged, why);
        }
        TestStepReached("library-aside");
    } else if (errno != ENOENT) {
        why = SystemError("não foi possível examinar", staged.shown);
        return false;
    }
    if (!RenameNoReplace(staged.parent, staged.staging, staged.name)) {
        const bool taken = errno == EEXIST || errno == ENOTEMPTY || errno == ENOTDIR;
        if (!taken)
            why = SystemError("não foi possível pôr no lugar a pasta", staged.shown);
        if (staged.replaced && RenameNoReplace(staged.parent, staged.aside, staged.name))
            staged.replaced = false;
        return taken ? Occupied(staged, why) : false;
    }
    staged.placed = true;
    staged.staging.clear();
    return true;
}

bool TakeBackStagedFolder(StagedFolder& staged, std::string& why) {
    const fs::path folder = ParentOf(staged.shown);
    const std::string earlier = staged.replaced ? "; a anterior está em " + (folder / staged.aside).string() : "";
    if (staged.placed) {
        // Only the copy placed here leaves the name: a folder put there since is someone else's.
        struct stat here {
        }, held{};
        if (::fstatat(staged.parent, staged.name.c_str(), &here, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstat(staged.copy, &held) != 0 || !SameNode(here, held)) {
            why = "a pasta " + staged.shown.string() + " não é mais a cópia posta no lugar" + earlier;
            staged.kept = true;
            return false;
        }
        std::string out = TemporaryName(staged.name);
        if (!RenameNoReplace(staged.parent, staged.name, out)) {
            why = SystemError("não foi possível retirar a cópia nova de", staged.shown) + earlier;
            staged.kept = true;
            return false;
        }
        staged.staging = std::move(out);
        staged.placed = false;
    }
    if (staged.replaced) {
        if (!RenameNoReplace(staged.parent, staged.aside, staged.name)) {
            why = SystemError("não foi possível devolver a pasta anterior a", staged.shown) + earlier;
            staged.kept = true;
            return false;
        }
        staged.replaced = false;
    }
    return true;
}

void RemoveEarlierFolder(StagedFolder& staged) {
    if (staged.parent < 0 || !staged.placed || !staged.replaced || staged.kept)
        return;
    if (IsHeld(staged.parent, staged.aside, staged.earlier)) {
        FileDescriptor listed(::openat(staged.earlier, ".", FolderFlags));
        if (listed.fd >= 0)
            EmptyHeldFolder(listed.fd);
        ::unlinkat(staged.parent, staged.aside.c_str(), AT_REMOVEDIR);
    }
    staged.replaced = false;
}

} // namespace Platform
