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

// The list in its order; `embeddedLibraryIndex` (when given) receives the embedded library's position or -1.
GSErrCode HostGetLibraries(GS::Array<API_LibraryInfo>* libraries, std::int32_t* embeddedLibraryIndex);
// Replaces the whole list and loads the libraries again; parts keep their indices.
GSErrCode HostSetLibraries(const GS::Array<API_LibraryInfo>& libraries);
// Appends a folder (APIERR_BADPARS when it is not a folder) and loads its parts.
GSErrCode HostAddLibrary(const IO::Location& folder);
