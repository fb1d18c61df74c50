#include "LibraryParts/LibraryFolder.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "Photometry/Utf8Text.hpp"

#include "api/IOFolder.hpp"
#include "api/Library.hpp"

#include <filesystem>
#include <system_error>

namespace Kandelor::Archicad {
namespace {

// A real directory: a symbolic link to one does not count.
bool IsPlainDirectory(const std::filesystem::path& path) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
    return !failure && std::filesystem::is_directory(status);
}

// A status that cannot be read counts as not existing.
bool Exists(const std::filesystem::path& path) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
    return !failure && std::filesystem::exists(status);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code failure;
    const bool same = std::filesystem::equivalent(a, b, failure);
    return !failure && same;
}

std::filesystem::path PathOf(const IO::Location& location) {
    std::filesystem::path path;
    location.ToPath(&path);
    return path;
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

GSErrCode AddOnLibraryFolder(IO::Location& location) {
    IO::Location special;
    const GSErrCode err = HostGetSpecialFolder(kAddOnLibrarySpecialFolder, &special);
    if (err != NoError)
        return err;
    special.AppendToLocal(GS::UniString(kAddOnLibraryFolderName, GS::CC_UTF8));
    location = special;
    return NoError;
}

GSErrCode AddLibraryFolderToProject(const IO::Location& location) {
    IO::Folder folder(location, IO::Folder::Create);
    if (folder.GetStatus() != NoError || !folder.IsWriteable())
        return APIERR_GENERAL;
    GS::Array<API_LibraryInfo> libraries;
    const GSErrCode err = HostGetLibraries(&libraries, nullptr);
    if (err != NoError)
        return err;
    for (const API_LibraryInfo& library : libraries)
        if (library.location == location)
            return NoError;
    // The project stores the list as UTF-8 text: a folder whose name is not would make it unreadable.
    const std::string path = Utf8Path(PathOf(location));
    if (Photometry::ToValidUtf8(path) != path) {
        Log::Report("biblioteca: o caminho da pasta " + Photometry::ToValidUtf8(path) +
                    " nao e texto UTF-8 valido e nao pode ser guardado no projeto; renomeie a pasta");
        return APIERR_BADPARS;
    }
    return HostAddLibrary(IO::Location(location));
}

GSErrCode EnsureAddOnLibraryLoaded() {
    IO::Location location;
    return OpenAddOnLibraryFolder(location);
}

GSErrCode OpenAddOnLibraryFolder(IO::Location& location) {
    const GSErrCode err = AddOnLibraryFolder(location);
    if (err != NoError)
        return err;
    return AddLibraryFolderToProject(location);
}

GSErrCode OnProjectEvent(std::int32_t event) {
    if (event == 1 || event == 4)
        MigrateLibraryFolder();
    return NoError;
}

GSErrCode OnProjectEvent(API_NotifyEventID event, std::int32_t) {
    return OnProjectEvent(std::int32_t(event));
}

void MigrateLibraryFolder() {
    IO::Location special;
    if (HostGetSpecialFolder(kAddOnLibrarySpecialFolder, &special) != NoError)
        return;
    const std::filesystem::path base = PathOf(special);
    const std::filesystem::path legacy = base / kLegacyLibraryFolderName;
    const std::filesystem::path current = base / kAddOnLibraryFolderName;

    if (IsPlainDirectory(legacy) && !Exists(current)) {
        std::error_code failure;
        std::filesystem::rename(legacy, current, failure);
        if (failure) {
            Log::Report("biblioteca: a pasta " + Utf8Path(legacy) + " nao pode ser renomeada (" + failure.message() +
                        ")");
            return;
        }
        Log::Report("biblioteca: pasta renomeada para " + Utf8Path(current));
    }

    if (!IsPlainDirectory(current))
        return;
    GS::Array<API_LibraryInfo> libraries;
    if (HostGetLibraries(&libraries, nullptr) != NoError)
        return;
    bool currentListed = false;
    for (const API_LibraryInfo& library : libraries)
        if (SameFile(PathOf(library.location), current))
            currentListed = true;

    GS::Array<API_LibraryInfo> switched;
    bool changed = false;
    for (const API_LibraryInfo& library : libraries) {
        const std::filesystem::path path = PathOf(library.location);
        const bool legacyEntry = path.filename() == kLegacyLibraryFolderName && !Exists(path);
        if (!legacyEntry) {
            switched.push_back(library);
            continue;
        }
        changed = true;
        if (!currentListed) {
            API_LibraryInfo replaced = library;
            replaced.location = IO::Location(current);
            switched.push_back(replaced);
            currentListed = true;
        }
    }
    if (!changed)
        return;
    const GSErrCode err = HostSetLibraries(switched);
    if (err == NoError)
        Log::Report("biblioteca: o projeto passou a usar " + Utf8Path(current) + " no lugar de Kandelor Library");
    else
        Log::CheckApiError("biblioteca: trocar Kandelor Library por Solvane Library", err);
}

} // namespace Kandelor::Archicad
