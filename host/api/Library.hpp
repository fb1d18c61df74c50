#pragma once
// The project's library list: the folders whose parts the host loads.

#include "api/Errors.hpp"
#include "api/Folders.hpp"
#include "api/GSArray.hpp"

#include <cstdint>

enum API_LibraryTypeID : std::int32_t {
    API_LocalLibrary = 0,
    API_EmbeddedLibrary = 1,
};

struct API_LibraryInfo {
    IO::Location location;
    API_LibraryTypeID libraryType = API_LocalLibrary;
    bool readOnly = false;
};

// The list in its order, the project's embedded library first when the project has a file; `embeddedLibraryIndex`
// (when given) receives the embedded library's position, or -1.
GSErrCode HostGetLibraries(GS::Array<API_LibraryInfo>* libraries, std::int32_t* embeddedLibraryIndex);
// Replaces the whole list and loads the libraries again; parts keep their indices. The embedded library stays
// whether or not the list names it.
GSErrCode HostSetLibraries(const GS::Array<API_LibraryInfo>& libraries);
// Appends a folder (APIERR_BADPARS when it is not a folder) and loads its parts.
GSErrCode HostAddLibrary(const IO::Location& folder);

// Makes a folder (and its missing parents) inside a listed library or the embedded library; an existing folder is
// fine. APIERR_BADPARS outside every library; APIERR_NOTMINE inside the embedded library of a shared project whose
// library is not reserved (a test switch).
GSErrCode HostCreateFolderInLibrary(const IO::Location& folder);
// Copies files into a folder of a library; with `overwrite` an existing file is replaced, without it that is
// APIERR_GENERAL. The copied parts are loaded at once (or, with a test switch, only at the next reload).
GSErrCode HostCopyFilesIntoLibrary(const IO::Location& folder, const GS::Array<IO::Location>& files, bool overwrite);
