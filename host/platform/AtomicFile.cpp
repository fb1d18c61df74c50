#include "platform/AtomicFile.hpp"

#include "platform/NameHold.hpp"
#include "platform/PosixFiles.hpp"
#include "platform/SaveNames.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Host {

using Platform::IsTemporaryOf;
using Platform::SystemError;
using Platform::TemporaryName;
using Platform::WriteAll;

namespace {

// Removes what a killed save of `name` left in the folder: only a file named as this program names its temporaries
// (the check included), a regular file of the user's own with no other name, that no save holds locked (a save in
// progress holds a lock on its temporary file); and the lock file of a killed save to a new file.
void RemoveLeftovers(int folder, const std::string& name) {
    Platform::RemoveStaleHold(folder, name);
    std::vector<std::string> entries;
    Platform::FolderEntryNames(folder, entries);
    for (const std::string& entry : entries) {
        if (!IsTemporaryOf(entry, name))
            continue;
        const int fd = ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry.c_str(), 0);
        ::close(fd);
    }
}

// The save itself, within a folder held open: `name` is an entry of that folder, `shown` the file as messages name it.
bool WriteInFolder(int folder, const std::string& name, const std::filesystem::path& shown, const ByteProducer& produce,
                   const ReplaceGate& gate, std::string& error) {
    // Only a regular file is replaced: a device, a FIFO or a folder would become a plain file in its place, and a link
    // is not written through. A file closed to writing stays as it is, also for the superuser, whom the system itself
    // would not stop.
    struct stat st {};
    const bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        error = SystemError("não foi possível examinar", shown);
        return false;
    }
    if (exists && S_ISLNK(st.st_mode)) {
        error = "é uma ligação simbólica: " + shown.string();
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        error = "não é um arquivo comum: " + shown.string();
        return false;
    }
    if (exists && (::faccessat(folder, name.c_str(), W_OK, 0) != 0 || (st.st_mode & 0222) == 0)) {
        error = "o arquivo é somente leitura: " + shown.string();
        return false;
    }
    const std::filesystem::path shownFolder = shown.has_parent_path() ? shown.parent_path() : ".";
    RemoveLeftovers(folder, name);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(name);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = SystemError("não foi possível criar um arquivo temporário em", shownFolder);
        return false;
    }
    const std::filesystem::path shownTemporary = shownFolder / temporary;
    ::flock(fd, LOCK_EX); // marks the file as a live save's, see RemoveLeftovers
    // The target's permissions (and owner, where allowed) before any byte is written; new files get the usual 0644
    // less the umask.
    mode_t mode = 0644;
    if (exists) {
        mode = st.st_mode & 07777;
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    if (!ok)
        error = SystemError("não foi possível ajustar as permissões de", shownTemporary);
    if (ok) {
        bool written = true;
        const ByteSink sink = [&](std::string_view bytes) { return written = written && WriteAll(fd, bytes); };
        std::string why;
        if (!produce(sink, why)) {
            error = written ? why : SystemError("não foi possível gravar", shownTemporary);
            ok = false;
        } else if (!written || ::fsync(fd) != 0) {
            error = SystemError("não foi possível gravar", shownTemporary);
            ok = false;
        }
    }
    if (ok && gate) {
        struct stat written {};
        ok = ::fstat(fd, &written) == 0;
        if (!ok)
            error = SystemError("não foi possível examinar", shownTemporary);
        else if (!gate(PendingFile{folder, name, temporary, std::uint64_t(written.st_ino), fd}, error))
            ok = false;
    }
    if (ok && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        error = SystemError("não foi possível substituir", shown);
        ok = false;
    }
    if (!ok)
        ::unlinkat(folder, temporary.c_str(), 0);
    ::close(fd); // the bytes reached the disk with fsync; the descriptor only held the lock
    return ok;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    return WriteFileAtomically(
        file, [bytes](const ByteSink& sink, std::string&) { return sink(bytes); }, error);
}

bool WriteFileAtomically(const std::filesystem::path& target, const ByteProducer& produce, std::string& error,
                         const ReplaceGate& gate) {
    // A link is saved through: the rename below would otherwise put a plain file in its place and leave the file it
    // names as it was. A link that leads nowhere is refused rather than replaced.
    std::filesystem::path file = target;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
        file = std::filesystem::canonical(target, ec);
        if (ec) {
            error = "o link " + target.string() + " não leva a um arquivo: " + ec.message();
            return false;
        }
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // O_PATH: a folder the user may write into but not list (mode 0300) takes the save; only the removal of leftovers,
    // which must list it, is left out there.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("não foi possível criar um arquivo temporário em", folder);
        return false;
    }
    const bool ok = WriteInFolder(fd, file.filename().string(), file, produce, gate, error);
    ::close(fd);
    return ok;
}

bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes,
                           const std::filesystem::path& shown, std::string& error) {
    return WriteInFolder(
        folder, name, shown, [bytes](const ByteSink& sink, std::string&) { return sink(bytes); }, {}, error);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string& error, std::size_t maxBytes) {
    // Non-blocking so that a pipe in place of the file is refused at once instead of waiting for a writer.
    std::uintmax_t size = 0;
    int fd = Platform::OpenRegularFile(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0, error, &size);
    if (fd < 0)
        return false;
    if (size > maxBytes) {
        error = "arquivo grande demais: " + file.string();
        ::close(fd);
        return false;
    }
    bytes.clear();
    // One allocation of the announced size: growing by doubling held up to three times the file at once.
    bytes.reserve(std::size_t(size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = SystemError("não foi possível ler", file);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (bytes.size() + std::size_t(n) > maxBytes) {
            error = "arquivo grande demais: " + file.string();
            ::close(fd);
            return false;
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return true;
}

} // namespace Host
