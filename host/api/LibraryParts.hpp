#pragma once

// Library parts: records, built-in part ids, finding, reading and writing parts (one part open at a time).

#include "api/Errors.hpp"
#include "api/GSArray.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
#include "api/LibPartDetails.hpp"
#include "api/Memory.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>

namespace IO {
class Location;
}

enum API_LibTypeID : std::int32_t {
    APILib_ObjectID = 4,
    APILib_LampID = 5,
};

inline constexpr int API_UniqueIDLen = 128;

struct API_LibPart {
    API_LibTypeID typeID = APILib_ObjectID;
    bool isTemplate = false;
    bool isPlaceable = true;
    std::int32_t index = 0;
    char ownUnID[API_UniqueIDLen] = {};    // "{main}-{revision}"
    char parentUnID[API_UniqueIDLen] = {}; // "{main}-{revision}"
    char16_t docu_UName[256] = {};         // the part's name
    char16_t file_UName[256] = {};         // the file name without folder; empty = derived from the name
    IO::Location* location = nullptr;      // heap copy; released by whoever received it (HostFreeLocation)
    bool missingDef = false;
};

inline API_LibPart ClearedLibPart() {
    return API_LibPart{};
}

// Section codes are four letters with the first in the most significant byte.
struct API_LibPartSection {
    std::uint32_t sectType = 0;
    std::int16_t subIdent = 0;
};

constexpr std::uint32_t API_SectionCode(const char (&letters)[5]) {
    return (std::uint32_t(std::uint8_t(letters[0])) << 24) | (std::uint32_t(std::uint8_t(letters[1])) << 16) |
           (std::uint32_t(std::uint8_t(letters[2])) << 8) | std::uint32_t(std::uint8_t(letters[3]));
}

namespace BL {
enum BuiltInLibPartID : std::int32_t {
    LampLibPartID = 118,
    GenericObjectLibPartID = 120,
};

struct LibPartUnId {
    GS::Guid main;
    GS::Guid revision;
};

// The unique ids of the host's built-in parts; the revision GUID is null. An unknown id gives two null GUIDs.
class BuiltInLibraryMainGuidContainer {
public:
    static const BuiltInLibraryMainGuidContainer& GetInstance();
    LibPartUnId GetUnIDWithNullRevGuid(std::int32_t id) const;
};
} // namespace BL

// Finding parts: set exactly one key in a cleared record (docu_UName, ownUnID or file_UName). On success the record
// is filled like HostGetLibraryPart does; APIERR_BADINDEX when no loaded part matches.
GSErrCode HostSearchLibraryPart(API_LibPart& part);
// The record of a loaded part: name, file name, location (a heap copy), type, unique ids, missing flag.
GSErrCode HostGetLibraryPart(API_LibPart& part);
GSErrCode HostGetLibraryPartCount(std::int32_t& count);
// The own unique id "{main}-{revision}" read from a part file alone; empty when the file is not a readable part.
GS::UniString HostGetLibraryPartUnIdFromFile(const IO::Location& file);
void HostFreeLocation(IO::Location*& location);

GSErrCode HostGetLibraryPartSectionList(std::int32_t index, GS::Array<API_LibPartSection>& sections);
// The section's bytes in a new handle (the caller frees it); its text too when `text` is given.
GSErrCode HostGetLibraryPartSection(std::int32_t index, const API_LibPartSection& section, GSHandle* data,
                                    GS::UniString* text);
// The part's default parameter list (a new handle the caller releases with HostDisposeAddPars) and its A and B.
GSErrCode HostGetLibraryPartParams(std::int32_t index, double* a, double* b, API_AddParType*** addPars);
GSErrCode HostGetLibraryPartDetails(std::int32_t index, API_LibPartDetails& details);

// Opens a new part in part.location (a folder); nothing is on disk until HostRegisterLibraryPart. The file name
// (file_UName, else the name, + ".gsm") is held against other runs until the part is registered or abandoned:
// APIERR_NOTMINE when something already stands at that name or another run holds it.
GSErrCode HostCreateLibraryPart(const API_LibPart& part);
GSErrCode HostNewLibraryPartSection(const API_LibPartSection& section);
GSErrCode HostWriteLibraryPartSection(const char* bytes, std::int32_t length);
GSErrCode HostEndLibraryPartSection();
// A whole section: from `text` (as UTF-8 bytes) when given, else from `data`.
GSErrCode HostAddLibraryPartSection(const API_LibPartSection& section, GSHandle data, const GS::UniString* text);
// The parameter section of the open part from a list and sizes; `sectionHandle` receives a new handle.
GSErrCode HostBuildParameterSection(const API_LibPart& part, API_AddParType** addPars, double a, double b,
                                    GSHandle drawing2D, const char* password, GSHandle* sectionHandle);
GSErrCode HostSetLibraryPartDetails(GSHandle sectionHandle, const API_LibPartDetails& details);
// Closes the open part without writing anything (a part that cannot be completed is not saved).
void HostAbortLibraryPart();
// Writes the open part's file (name + ".gsm" in its folder, never over a file: APIERR_NOTMINE when one appeared at
// the name since the opening), loads it and fills part.index and part.ownUnID. part.location must be null by now.
GSErrCode HostRegisterLibraryPart(API_LibPart& part);
