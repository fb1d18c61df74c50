#pragma once
// Units and the vertical axis of model formats that carry neither: OBJ, STL and 3DS are read in file units (and OBJ
// and STL with the file's own axes); the user says what they are, and the choice is remembered per format.

#include "LibraryParts/MeshTypes.hpp"
#include "LightSources/SketchUpReader.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace Kandelor::Archicad {

enum class ModelUnit : std::int16_t { Metres = 0, Centimetres = 1, Millimetres = 2, Inches = 3 };
inline constexpr int ModelUnitCount = 4;

struct ModelUnitChoice {
    ModelUnit unit = ModelUnit::Metres;
    bool yUp = false; // the file's y axis points up (OBJ and STL only)
};

struct ModelFormatRules {
    bool asksUnit = false; // the format carries no unit
    bool asksAxis = false; // the format carries no up axis
    ModelUnitChoice usual; // the choice offered before the user made one for this format
};

// By the file name's extension (any case); formats that carry their unit ask nothing.
ModelFormatRules RulesForModelFile(const std::string& fileName);
// "obj", "stl", "3ds", ... (lower case), empty without an extension.
std::string ModelFileExtension(const std::string& fileName);
double MetresPerUnit(ModelUnit unit);
const char* ModelUnitName(ModelUnit unit);

// The stored text "KandelorModelUnits 1" of the preference record KDMUNI01: after the header, one line
// "extension unit yUp" per format (unit as its code, yUp 0 or 1). A text without the header reads as no choices; a
// line that does not read, or whose unit code names no unit, is skipped.
std::string FormatModelUnitChoices(const std::map<std::string, ModelUnitChoice>& choices);
std::map<std::string, ModelUnitChoice> ParseModelUnitChoices(const std::string& text);

// The choice last accepted for a format, else its usual one; and storing a new one.
ModelUnitChoice RememberedModelUnits(const std::string& extension, const ModelFormatRules& rules);
void RememberModelUnits(const std::string& extension, const ModelUnitChoice& choice);

// Scales a mesh read in file units to metres and, for a y-up file, turns it z up (x, y, z) -> (x, -z, y); texture
// frames and the materials' texture sizes follow.
void ApplyModelUnits(TriangleMesh& mesh, SketchUpModel& model, const ModelUnitChoice& choice);

} // namespace Kandelor::Archicad
