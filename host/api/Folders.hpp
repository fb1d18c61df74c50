#pragma once
// File locations and the host's special folders.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <filesystem>

namespace IO {

// A file or folder location. Text forms are UTF-8 paths.
class Location {
public:
    Location() = default;
    explicit Location(const std::filesystem::path& path) : path(path) {}
    explicit Location(const GS::UniString& path) : path(std::filesystem::path(path.ToUStr())) {}

    bool IsEmpty() const { return path.empty(); }
    // The path; NoError, or APIERR_BADPARS for an empty location.
    GSErrCode ToPath(std::filesystem::path* result) const;
    GS::UniString ToDisplayText() const;
    GSErrCode AppendToLocal(const GS::UniString& name);
    GSErrCode GetLastLocalName(GS::UniString* name) const;
    GSErrCode DeleteLastLocalName();
    GSErrCode DeleteExtension(); // of the last name
    friend bool operator==(const Location&, const Location&) = default;

private:
    std::filesystem::path path;
};

} // namespace IO

using API_SpecFolderID = std::int32_t;
constexpr API_SpecFolderID API_UserDocumentsFolderID = 6; // per-user data folder of the add-on's library
constexpr API_SpecFolderID API_TemporaryFolderID = 7;     // the per-user private temporary folder
constexpr API_SpecFolderID API_EmbeddedProjectLibraryFolderID = 13;

// The location of the add-on's own module file.
GSErrCode HostGetOwnLocation(IO::Location* location);
GSErrCode HostGetSpecialFolder(API_SpecFolderID folderID, IO::Location* location);
