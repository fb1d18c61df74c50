#include "platform/AtomicFile.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

using Platform::SystemError;
using Platform::WriteAll;

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& error) {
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
    std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = SystemError("não foi possível criar um arquivo temporário em", folder);
        return false;
    }
    // Keep the target's permissions when it exists; new files get the usual 0644 less the umask.
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd, mode);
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
