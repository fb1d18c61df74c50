#include "app/EmbeddedLibraryCopy.hpp"

#include "api/PlatformCache.hpp"
#include "library/LibrarySession.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace App {

namespace {

namespace fs = std::filesystem;

// The largest library part a project names that the host reads; a copy reads no more.
constexpr std::size_t MaxCopiedFile = std::size_t(1) << 28;

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// A folder of the copy, made or found as a real folder (never a link to one).
bool MakeFolder(const fs::path& folder, std::string& why) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        why = "não foi possível criar a pasta " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = folder.string() + " não é uma pasta";
        return false;
    }
    return true;
}

// An entry left out of the copy, as a warning names it.
std::string Described(const fs::path& entry, const struct stat& st) {
    return (S_ISLNK(st.st_mode) ? "a ligação simbólica " : "o item (nem arquivo nem pasta) ") + entry.string();
}

} // namespace

bool EmbeddedLibraryTargetIsPlain(const fs::path& from, const fs::path& to, std::string& why) {
    const fs::path source = HostLibrary::EmbeddedLibraryFolderOf(from);
    const fs::path target = HostLibrary::EmbeddedLibraryFolderOf(to);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || SameFolder(source, target))
        return true; // nothing to copy there
    if (::lstat(target.c_str(), &st) != 0)
        return true; // made by the copy
    if (S_ISLNK(st.st_mode)) {
        why = "a pasta da biblioteca inserida " + target.string() + " é uma ligação simbólica";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "a biblioteca inserida " + target.string() + " não é uma pasta";
        return false;
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) {
            why = "a biblioteca inserida " + target.string() + " contém a ligação simbólica " + it->path().string();
            return false;
        }
    }
    if (ec) {
        why = "não foi possível ler a biblioteca inserida " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool CopyEmbeddedLibraryNoFollow(const fs::path& from, const fs::path& to, std::vector<std::string>& leftOut,
                                 std::string& why) {
    const fs::path source = HostLibrary::EmbeddedLibraryFolderOf(from);
    const fs::path target = HostLibrary::EmbeddedLibraryFolderOf(to);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || SameFolder(source, target))
        return true;
    if (!S_ISDIR(st.st_mode)) {
        leftOut.push_back(Described(source, st));
        return true;
    }
    if (!EmbeddedLibraryTargetIsPlain(from, to, why) || !MakeFolder(target, why))
        return false;
    std::error_code ec;
    // The iterator does not enter a linked folder; each entry is judged by what it is, not by what it names.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(source);
        const fs::path copy = target / relative;
        if (::lstat(it->path().c_str(), &st) != 0) {
            why = "não foi possível ler " + it->path().string() + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!MakeFolder(copy, why))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            std::string bytes, error;
            if (!Platform::ReadRegularFile(it->path(), MaxCopiedFile, bytes, error) ||
                !Platform::ReplaceFileNoFollow(copy, bytes, error)) {
                why = error;
                return false;
            }
        } else {
            leftOut.push_back(Described(it->path(), st));
        }
    }
    if (ec) {
        why = "não foi possível ler a biblioteca inserida " + source.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace App
