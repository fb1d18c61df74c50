#pragma once
// The first step of the commands that turn something the user has into a luminaire: one IES file asked for, read
// and parsed, its verdict and warnings reported; and the proposed name of the new library part.

#include "Photometry/IesPhotometry.hpp"
#include "api/Folders.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct IesFileChoice {
    IO::Location location;
    GS::UniString fileName; // with its extension
    GS::UniString baseName; // without it
    Photometry::IesPhotometry photometry;
    std::vector<std::string> warnings;
};

// Outside input is read whole into memory: a file larger than this is refused as unreadable.
constexpr std::uint64_t MaxIesFileBytes = 64u * 1024u * 1024u;

// The host's file type of IES files, added under the manager "Solvane" when the host does not know it yet.
std::int32_t IesFileType();

// True when the record holds a photometry the reader accepted. A cancel reports nothing; a file that cannot be
// read or is refused is reported as an alert.
bool ChooseIesFile(IesFileChoice& choice);

// The whole file as bytes; false when it cannot be opened, measured or read, or is larger than `maxBytes`.
bool ReadWholeFile(const IO::Location& file, std::string& bytes, std::uint64_t maxBytes = MaxIesFileBytes);

GS::UniString DefaultPartName(const GS::UniString& sourcePartName, const GS::UniString& iesBaseName);
// One trailing ".skp", ".gsm" or ".ies" (any case) cut off, when the name is longer than it.
GS::UniString StripPartExtension(const GS::UniString& name);

} // namespace Kandelor::Commands
