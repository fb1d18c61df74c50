#pragma once

// Writing a new library part from a plain description of its contents.

#include "Photometry/ContractParameter.hpp"

#include "api/Folders.hpp"
#include "api/GSArray.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct SurfaceParameter {
    GS::UniString name; // the GDL parameter name
    GS::UniString description;
    std::int32_t defaultSurface = 0;
};

struct EmbeddedPicture {
    IO::Location file;          // PNG or JPEG
    std::uint16_t subIdent = 0; // the number the scripts refer to the picture by
};

struct LibraryPartDefinition {
    std::uint32_t libraryType = 4;
    std::int32_t parentId = 120; // built-in parent part
    GS::UniString name;
    std::string description; // UTF-8, section CTXT
    std::string script3D;
    std::string script2D;
    double a = 0.0; // metres; 0 or below is written as 1.0
    double b = 0.0;
    double zzyzx = 0.0;
    bool addOperatorSwitch = false;
    bool addShowAxis = false;
    GS::Array<SurfaceParameter> surfaces;
    bool addOverrideSurfaces = false;
    GS::Array<EmbeddedPicture> pictures;
    bool addSymbolFill = false;
    std::int32_t symbolFill = 1;
    bool addPlanRepresentation = false;
    std::string parameterScript;
    std::vector<Photometry::ContractParameter> parameters;
    IO::Location folder;
    bool useFolder = false;
};

// Writes the part into the add-on library folder (or `folder`), never over an existing file; on success
// libraryIndex is the new part's index, else 0.
GSErrCode CreateLibraryPart(const LibraryPartDefinition& definition, std::int32_t& libraryIndex);

// Adds one GDLP section (MIME text, NUL, the file's bytes) to the part being written; failures drop it silently.
void AddPictureSection(const EmbeddedPicture& picture);

// A plain file name from a part name: separators, reserved and control characters become '_', the length is
// bounded; empty for a name that would be "." or ".." or nothing at all. The part keeps its name as typed.
GS::UniString SafePartFileName(const GS::UniString& name);

// Opens a new part (HostCreateLibraryPart) in `folder` under the first free form of `name`: name, name_2 ..
// name_999 whose file (safe file name + ".gsm") does not exist and that the host does not refuse as another's
// (APIERR_NOTMINE: another run is writing a part of that name, or its file appeared since we looked). On success
// `uniqueName` is the name taken; part.location is null again in every case. APIERR_GENERAL with `noFreeName` set
// when no form is free, the folder cannot be looked into or the name cannot be a file name: nothing is overwritten
// untested. Any other failure of the host is returned as it is.
GSErrCode CreatePartUnderFreeName(API_LibPart& part, const IO::Location& folder, const GS::UniString& name,
                                  GS::UniString& uniqueName, bool& noFreeName);

bool IsSameUnId(const BL::LibPartUnId& a, const BL::LibPartUnId& b);
std::string LibraryPartUnIdText(const BL::LibPartUnId& unId);
GSErrCode WriteTextSection(std::uint32_t code, const std::string& text);

} // namespace Kandelor::Archicad
