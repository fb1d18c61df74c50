#pragma once
// File locations (IO::Location), folders opened through the host, and the host's special folders.

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <filesystem>

namespace IO {

// A place in the file system. Equality compares the normalised paths, as the host compares locations.
class Location {
public:
    Location() = default;
    explicit Location(std::filesystem::path path);

    bool IsEmpty() const { return path.empty(); }
    // APIERR_BADPARS for an empty location.
    GSErrCode ToPath(std::filesystem::path* result) const;
    GSErrCode ToDisplayText(GS::UniString* text) const;
    // One plain name (no separator, not "." or ".."); APIERR_BADPARS otherwise.
    GSErrCode AppendToLocal(const GS::UniString& name);
    GSErrCode GetLastLocalName(GS::UniString* name) const;
    GSErrCode DeleteLastLocalName();

    friend bool operator==(const Location& a, const Location& b);

private:
    std::filesystem::path path;
};

} // namespace IO

// Special folders: 6 the per-user folder that holds the add-on's library folder, 7 the per-user private temporary
// folder, 13 the project's embedded library (beside the project file). APIERR_BADPARS for any other id.
GSErrCode HostGetSpecialFolder(std::int32_t id, IO::Location* location);

// The location of the add-on's own module file; APIERR_GENERAL before a module was loaded.
GSErrCode HostGetOwnLocation(IO::Location* location);
