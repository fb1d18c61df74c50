#include "api/PlatformFiles.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
} // namespace

bool PrivateTemporaryFolder(std::filesystem::path& folder, std::string& error) {
    std::filesystem::path base = BaseFolder();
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

bool PrivateTemporarySubfolder(const std::filesystem::path& relative, std::filesystem::path& folder,
                               std::string& error) {
    if (relative.is_absolute()) {
        error = "não é uma pasta relativa: " + relative.string();
        return false;
    }
    std::filesystem::path base;
    if (!PrivateTemporaryFolder(base, error))
        return false;
    return EnsurePrivateSubfolders(base, relative, folder, error);
}

bool WriteFileNoFollow(const std::filesystem::path& file, std::string_view bytes, WriteMode mode, std::string& error) {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == WriteMode::Truncate ? O_TRUNC : O_APPEND);
    int fd = OpenRegularFile(file, flags, 0600, error);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes);
    if (!ok)
        error = SystemError("não foi possível gravar", file);
    if (::close(fd) != 0 && ok) {
        error = SystemError("não foi possível fechar", file);
        ok = false;
    }
    return ok;
}

} // namespace Platform
