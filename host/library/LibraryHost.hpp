#pragma once

// The host's library state for one session: the loaded parts of the project's library list, the part being written,
// the built-in part ids. The api/ operations are thin wrappers over these functions.

#include "api/Errors.hpp"
#include "api/LibPartDetails.hpp"
#include "api/Memory.hpp"
#include "api/ParameterList.hpp"
#include "library/LoadedLibrary.hpp"

#include <filesystem>
#include <string>

namespace HostLibrary {

LoadedLibrary& Library();
// Forgets every folder and part (a new session); files stay on disk.
void ResetLibrary();

// "{main}-{revision}" of built-in part 118 (lamp parent) or 120 (generic object parent), the revision null; the
// null unique id for any other id, or when a test has switched the built-in table off.
std::string BuiltInUnIdText(int id);
void SetBuiltInIdsAvailable(bool available);

// A file name is one plain path element: no separator, no NUL, not "." or "..", at most 255 bytes with ".gsm".
bool IsPlainPartFileName(const std::u16string& fileName);

// One part at a time is open for writing between BeginPart and RegisterPart.
GSErrCode BeginPart(const PartFile& header, const std::filesystem::path& folder, const std::u16string& fileName);
bool PartIsOpen();
GSErrCode NewSection(std::uint32_t code, std::uint16_t subIdent);
GSErrCode WriteSection(const char* bytes, std::int64_t length);
GSErrCode EndSection();
GSErrCode AddSection(std::uint32_t code, std::uint16_t subIdent, std::string bytes);
// Gives the part fresh unique ids, writes its file atomically, loads it and returns its index.
GSErrCode RegisterPart(std::int32_t& index, std::string& ownUnId);
void AbandonPart();

// The PARD section of a loaded part, decoded; the caller owns `addPars`.
GSErrCode ReadParameters(std::int32_t index, double& a, double& b, API_LibPartDetails& details,
                         API_AddParType**& addPars);

} // namespace HostLibrary
