#include "platform/AtomicFile.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

using Platform::SystemError;
using Platform::WriteAll;

namespace {

// mkstemp's six replaced characters.
bool IsTemporarySuffix(const std::string& text) {
    if (text.size() != 6)
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

// Removes ".NAME.XXXXXX" files that a killed save of the same file left behind. A save in progress holds a lock on
// its temporary file, so only a dead one's is removed.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0 ||
            !IsTemporarySuffix(entry.substr(prefix.size())))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    return WriteFileAtomically(
        file, [bytes](const ByteSink& sink, std::string&) { return sink(bytes); }, error);
}

bool WriteFileAtomically(const std::filesystem::path& target, const ByteProducer& produce, std::string& error) {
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
    // Only a regular file is replaced: a device, a FIFO or a folder would become a plain file in its place. A file
    // closed to writing stays as it is, also for the superuser, whom the system itself would not stop.
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = "não é um arquivo comum: " + file.string();
        return false;
    }
    if (exists && (::access(file.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
        error = "o arquivo é somente leitura: " + file.string();
        return false;
    }
    if (!exists && errno != ENOENT) {
        error = SystemError("não foi possível examinar", file);
        return false;
    }
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    RemoveLeftovers(folder, file.filename().string());
    std::string pattern = (folder / (std::string(".") + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = SystemError("não foi possível criar um arquivo temporário em", folder);
        return false;
    }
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
        error = SystemError("não foi possível ajustar as permissões de", pattern);
    if (ok) {
        bool written = true;
        const ByteSink sink = [&](std::string_view bytes) { return written = written && WriteAll(fd, bytes); };
        std::string why;
        if (!produce(sink, why)) {
            error = written ? why : SystemError("não foi possível gravar", pattern);
            ok = false;
        } else if (!written || ::fsync(fd) != 0) {
            error = SystemError("não foi possível gravar", pattern);
            ok = false;
        }
    }
    if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
        error = SystemError("não foi possível substituir", file);
        ok = false;
    }
    if (!ok)
        ::unlink(pattern.c_str());
    ::close(fd); // the bytes reached the disk with fsync; the descriptor only held the lock
    return ok;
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
