#pragma once
// "Importar luminaria (SketchUp + IES)": a luminaire body from a 3D model file and an IES file become a Lamp part in
// the add-on's library, and the Lamp tool is armed with it.

#include "LibraryParts/MeshTypes.hpp"

#include "api/Errors.hpp"
#include "api/GSUniString.hpp"
#include "api/ParameterList.hpp"

#include <string>
#include <vector>

namespace Kandelor::Commands {

// The model formats the open-file dialog offers (the model library reads them; SketchUp's own is not among them).
struct ModelFormat {
    const char* name;
    const char* extension;
};
const std::vector<ModelFormat>& ImportModelFormats();

// A model file's name without its extension (for the part's name), and its format's name ("COLLADA", ...).
GS::UniString ModelStem(const GS::UniString& fileName);
std::string ModelFormatName(const std::string& fileName);

// From the reduction dialog to the armed tool. NoError when the part was written or the user cancelled; a failure
// that left no part (an IES file that cannot be read or is refused, a part that cannot be written; each reported)
// gives an error, so that the surfaces made for it are taken back with it.
GSErrCode CreateSketchUpLuminairePart(const Archicad::TriangleMesh& weldedMesh, const GS::UniString& sourceName);
// The first parameter named exactly `name` gets the value; nothing for a null list, a count below 1 or no match.
void SetRealParameter(API_AddParType** parameters, std::int64_t count, const char* name, double value);

} // namespace Kandelor::Commands
