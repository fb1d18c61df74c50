#include "api/Library.hpp"

#include "gs/Utf8.hpp"
#include "library/LibraryHost.hpp"
#include "library/LibrarySession.hpp"
#include "project/Project.hpp"

#include <system_error>

using namespace HostLibrary;

GSErrCode HostGetLibraries(GS::Array<API_LibraryInfo>* libraries, std::int32_t* embeddedLibraryIndex) {
    if (libraries == nullptr)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostGetLibraries"))
        return APIERR_NOTOFFERED;
    libraries->clear();
    const LoadedLibrary& loaded = Library();
    if (!loaded.embeddedFolder.empty())
        libraries->push_back({IO::Location(loaded.embeddedFolder), API_EmbeddedLibrary, false});
    for (const std::filesystem::path& folder : loaded.folders)
        libraries->push_back({IO::Location(folder), API_LocalLibrary, false});
    if (embeddedLibraryIndex != nullptr)
        *embeddedLibraryIndex = loaded.embeddedFolder.empty() ? -1 : 0;
    return NoError;
}

GSErrCode HostSetLibraries(const GS::Array<API_LibraryInfo>& libraries) {
    if (Host::SwitchedOff("HostSetLibraries"))
        return APIERR_NOTOFFERED;
    LoadedLibrary& loaded = Library();
    std::vector<std::filesystem::path> folders;
    for (const API_LibraryInfo& library : libraries) {
        std::filesystem::path folder;
        // The list is stored in the project, whose text must stay valid UTF-8.
        if (library.location.ToPath(&folder) != NoError || !GS::IsValidUtf8(folder.native()))
            return APIERR_BADPARS;
        if (library.libraryType == API_EmbeddedLibrary || folder == loaded.embeddedFolder)
            continue;
        folders.push_back(folder);
    }
    loaded.folders = folders;
    ReloadLibrary(loaded);
    StoreLibrary();
    return NoError;
}

GSErrCode HostAddLibrary(const IO::Location& folder) {
    if (Host::SwitchedOff("HostAddLibrary"))
        return APIERR_NOTOFFERED;
    std::filesystem::path path;
    std::error_code failure;
    if (folder.ToPath(&path) != NoError || !GS::IsValidUtf8(path.native()) ||
        !std::filesystem::is_directory(path, failure))
        return APIERR_BADPARS;
    LoadedLibrary& loaded = Library();
    loaded.folders.push_back(path);
    ReloadLibrary(loaded);
    StoreLibrary();
    return NoError;
}

namespace {

// True when `path` lies inside `folder` (or is it), compared lexically on normalised paths.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

bool InsideALibrary(const LoadedLibrary& loaded, const std::filesystem::path& path, bool& embedded) {
    embedded = !loaded.embeddedFolder.empty() && Inside(path, loaded.embeddedFolder);
    if (embedded)
        return true;
    for (const std::filesystem::path& folder : loaded.folders)
        if (Inside(path, folder))
            return true;
    return false;
}

} // namespace

GSErrCode HostCreateFolderInLibrary(const IO::Location& folder) {
    if (Host::SwitchedOff("HostCreateFolderInLibrary"))
        return APIERR_NOTOFFERED;
    std::filesystem::path path;
    if (folder.ToPath(&path) != NoError)
        return APIERR_BADPARS;
    bool embedded = false;
    if (!InsideALibrary(Library(), path, embedded))
        return APIERR_BADPARS;
    if (embedded && Host::SwitchedOff("LibraryReserved"))
        return APIERR_NOTMINE;
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    if (failure || !std::filesystem::is_directory(path, failure))
        return APIERR_GENERAL;
    return NoError;
}

GSErrCode HostCopyFilesIntoLibrary(const IO::Location& folder, const GS::Array<IO::Location>& files, bool overwrite) {
    if (Host::SwitchedOff("HostCopyFilesIntoLibrary"))
        return APIERR_NOTOFFERED;
    std::filesystem::path target;
    if (folder.ToPath(&target) != NoError)
        return APIERR_BADPARS;
    bool embedded = false;
    std::error_code failure;
    if (!InsideALibrary(Library(), target, embedded) || !std::filesystem::is_directory(target, failure))
        return APIERR_BADPARS;
    if (embedded && Host::SwitchedOff("LibraryReserved"))
        return APIERR_NOTMINE;
    // A part the library would not take is refused before anything is copied: no stray file stays behind.
    for (const IO::Location& file : files) {
        std::filesystem::path source;
        PartFile part;
        std::string error;
        if (file.ToPath(&source) != NoError ||
            (source.extension() == ".gsm" && !ReadLibraryPartFile(source, part, error)))
            return APIERR_BADPARS;
    }
    for (const IO::Location& file : files) {
        std::filesystem::path source;
        if (file.ToPath(&source) != NoError)
            return APIERR_BADPARS;
        const auto options =
            overwrite ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
        std::filesystem::copy_file(source, target / source.filename(), options, failure);
        if (failure)
            return APIERR_GENERAL;
    }
    if (!Host::SwitchedOff("ListCopiedPartsAtOnce")) {
        ReloadLibrary(Library());
        StoreLibrary();
    }
    return NoError;
}
