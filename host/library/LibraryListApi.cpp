#include "api/Library.hpp"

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
    for (const std::filesystem::path& folder : Library().folders)
        libraries->push_back({IO::Location(folder), API_LocalLibrary, false});
    if (embeddedLibraryIndex != nullptr)
        *embeddedLibraryIndex = -1;
    return NoError;
}

GSErrCode HostSetLibraries(const GS::Array<API_LibraryInfo>& libraries) {
    if (Host::SwitchedOff("HostSetLibraries"))
        return APIERR_NOTOFFERED;
    std::vector<std::filesystem::path> folders;
    for (const API_LibraryInfo& library : libraries) {
        std::filesystem::path folder;
        if (library.location.ToPath(&folder) != NoError)
            return APIERR_BADPARS;
        folders.push_back(folder);
    }
    LoadedLibrary& loaded = Library();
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
    if (folder.ToPath(&path) != NoError || !std::filesystem::is_directory(path, failure))
        return APIERR_BADPARS;
    LoadedLibrary& loaded = Library();
    loaded.folders.push_back(path);
    ReloadLibrary(loaded);
    StoreLibrary();
    return NoError;
}
