#include "app/EmbeddedLibraryCopy.hpp"

#include "library/LibrarySession.hpp"
#include "platform/FolderCopy.hpp"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace App {

namespace {

namespace fs = std::filesystem;

// The largest library part a project names that the host reads; a copy reads no more.
constexpr std::size_t MaxCopiedFile = std::size_t(1) << 28;

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

std::string FolderWithoutProject(const fs::path& library) {
    return "já existe a pasta " + library.string() +
           " sem o projeto ao lado; ela não é substituída: mova-a ou dê outro nome ao projeto";
}

} // namespace

bool EmbeddedLibraryTargetIsPlain(const fs::path& from, const fs::path& to, std::string& why) {
    const fs::path source = HostLibrary::EmbeddedLibraryFolderOf(from);
    const fs::path target = HostLibrary::EmbeddedLibraryFolderOf(to);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || SameFolder(source, target))
        return true; // nothing to copy there
    // A project saved inside its own library (through "..", or a link on the way) would take its library into that
    // library, copying the copy without end.
    const fs::path targetFolder = to.has_parent_path() ? to.parent_path() : ".";
    if (Platform::FolderIsWithin(targetFolder, source)) {
        why = "o destino fica dentro da biblioteca inserida " + source.string() +
              ", que seria copiada para dentro de si mesma";
        return false;
    }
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
    if (SameFolder(source, target))
        return true;
    return EmbeddedLibraryTargetIsPlain(from, to, why) &&
           Platform::CopyFolderNoFollow(source, target, MaxCopiedFile, leftOut, why);
}

bool EmbeddedLibraryNameFits(const fs::path& to, std::string& why) {
    const fs::path folder = to.has_parent_path() ? to.parent_path() : ".";
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t most = limit > 0 ? std::size_t(limit) : NAME_MAX;
    const std::size_t length = HostLibrary::EmbeddedLibraryFolderOf(to).filename().string().size();
    if (length <= most)
        return true;
    why = "a pasta da biblioteca inserida teria um nome de " + std::to_string(length) + " bytes, e a pasta " +
          folder.string() + " aceita nomes de até " + std::to_string(most) + "; dê um nome mais curto";
    return false;
}

bool LibraryMayBeReplaced(const fs::path& to, std::string& why) {
    const fs::path library = HostLibrary::EmbeddedLibraryFolderOf(to);
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT || ::lstat(library.c_str(), &st) != 0)
        return true;
    why = FolderWithoutProject(library);
    return false;
}

std::string LibraryKept(const fs::path& to, const Platform::StagedFolder& staged, bool targetStood) {
    const std::string library = HostLibrary::EmbeddedLibraryFolderOf(to).string();
    if (!targetStood)
        return FolderWithoutProject(library);
    return "a pasta " + library +
           (staged.earlier < 0 ? " apareceu durante a gravação"
                               : " não é mais a biblioteca que estava ao lado do projeto quando a gravação começou") +
           "; ela não é substituída: mova-a ou repita a gravação";
}

bool StageEmbeddedLibrary(const fs::path& from, const fs::path& to, Platform::EarlierFolder earlier,
                          Platform::StagedFolder& staged, std::vector<std::string>& leftOut, std::string& why) {
    const fs::path source = HostLibrary::EmbeddedLibraryFolderOf(from);
    const fs::path target = HostLibrary::EmbeddedLibraryFolderOf(to);
    Platform::RemoveStagingLeftovers(target);
    if (SameFolder(source, target))
        return true;
    return EmbeddedLibraryTargetIsPlain(from, to, why) &&
           Platform::StageFolderCopy(source, target, MaxCopiedFile, earlier, leftOut, staged, why);
}

} // namespace App
