/*
 * Keeps each format's chosen unit and up axis in a preference record as short text, and converts a
 * mesh read in file units to metres with z up. RulesForModelFile picks, by lower-case extension,
 * whether a format asks for a unit or an axis and what its usual choice is. RememberedModelUnits
 * combines that with the stored choices, which are re-read and parsed on every call.
 * RememberModelUnits reads the record, replaces one entry and writes the whole text back.
 * ApplyModelUnits then rewrites the vertices, the valid texture frames and the materials' texture
 * sizes with the accepted choice.
 */
#include "LightSources/ModelUnits.hpp"

#include "AddOn/PreferenceStore.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string_view>

namespace Kandelor::Archicad {

namespace {

constexpr const char* UnitsTag = "KDMUNI01";
constexpr std::string_view Header = "KandelorModelUnits 1";
// Formats read back from the record at most: far more than the readers know, few enough for any record.
constexpr std::size_t MaxStoredFormats = 64;

// Rotates y-up into z-up as +90° about x, which keeps handedness. For example, (1, 2, 3) becomes
// (1, -3, 2).
Point3D Turned(const Point3D& p, bool yUp) {
    return yUp ? Point3D{p.x, -p.z, p.y} : p;
}

Point3D Scaled(const Point3D& p, double k) {
    return {p.x * k, p.y * k, p.z * k};
}

// Allows only 1 to 8 lower-case ASCII letters or digits, so a stored key can never carry a space
// or newline that would break the line format.
bool IsExtension(const std::string& word) {
    return !word.empty() && word.size() <= 8 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// A record whose text lacks the header reads as no stored choices.
std::map<std::string, ModelUnitChoice> StoredChoices() {
    const std::vector<std::uint8_t> bytes = ReadPreferenceRecord(UnitsTag);
    return ParseModelUnitChoices(std::string(bytes.begin(), bytes.end()));
}

} // namespace

// The map is iterated in sorted key order, and each unit is written as its enum code. For example,
// OBJ in centimetres with y up gives the line "obj 1 1".
std::string FormatModelUnitChoices(const std::map<std::string, ModelUnitChoice>& choices) {
    std::string text = std::string(Header) + "\n";
    for (const auto& [extension, c] : choices)
        text += extension + " " + std::to_string(static_cast<int>(c.unit)) + " " + (c.yUp ? "1" : "0") + "\n";
    return text;
}

std::map<std::string, ModelUnitChoice> ParseModelUnitChoices(const std::string& text) {
    std::map<std::string, ModelUnitChoice> choices;
    std::istringstream lines(text);
    // The classic locale makes the integers read the same whatever global locale is set.
    lines.imbue(std::locale::classic());
    std::string line;
    if (!std::getline(lines, line) || line != Header)
        return choices;
    // Stops after 64 distinct formats. A repeated extension overwrites its earlier line without
    // counting twice, and any fields after the third are ignored.
    while (choices.size() < MaxStoredFormats && std::getline(lines, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string extension;
        int unit = 0, yUp = 0;
        // A code that names no unit is not guessed: the format keeps its usual choice.
        if (!(fields >> extension >> unit >> yUp) || !IsExtension(extension) || unit < 0 || unit >= ModelUnitCount)
            continue;
        choices[extension] = ModelUnitChoice{static_cast<ModelUnit>(unit), yUp != 0};
    }
    return choices;
}

std::string ModelFileExtension(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    const auto slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "a.b/model" gives empty, "Model.OBJ" gives
    // "obj", and "model." gives empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

ModelFormatRules RulesForModelFile(const std::string& fileName) {
    const std::string extension = ModelFileExtension(fileName);
    ModelFormatRules rules;
    if (extension == "obj") {
        rules = {true, true, {ModelUnit::Metres, true}};
    } else if (extension == "stl") {
        rules = {true, true, {ModelUnit::Metres, false}};
    } else if (extension == "3ds") {
        rules = {true, false, {ModelUnit::Metres, false}};
    }
    // Any other extension keeps the default rules: it asks nothing and is taken as metres with z
    // up.
    return rules;
}

double MetresPerUnit(ModelUnit unit) {
    switch (unit) {
    case ModelUnit::Centimetres:
        return 0.01;
    case ModelUnit::Millimetres:
        return 0.001;
    case ModelUnit::Inches:
        return 0.0254;
    // Covers Metres and any code outside the enum.
    default:
        return 1.0;
    }
}

const char* ModelUnitName(ModelUnit unit) {
    switch (unit) {
    case ModelUnit::Centimetres:
        return "centimetros";
    case ModelUnit::Millimetres:
        return "milimetros";
    case ModelUnit::Inches:
        return "polegadas";
    default:
        return "metros";
    }
}

ModelUnitChoice RememberedModelUnits(const std::string& extension, const ModelFormatRules& rules) {
    const auto choices = StoredChoices();
    const auto found = choices.find(extension);
    ModelUnitChoice choice = found != choices.end() ? found->second : rules.usual;
    // A format that does not ask for an axis is never turned, even if a stored choice says y up.
    if (!rules.asksAxis)
        choice.yUp = false;
    return choice;
}

void RememberModelUnits(const std::string& extension, const ModelUnitChoice& choice) {
    // An empty or odd extension is not stored, since ParseModelUnitChoices would skip its line
    // anyway.
    if (!IsExtension(extension))
        return;
    auto choices = StoredChoices();
    choices[extension] = choice;
    const std::string text = FormatModelUnitChoices(choices);
    WritePreferenceRecord(UnitsTag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void ApplyModelUnits(TriangleMesh& mesh, SketchUpModel& model, const ModelUnitChoice& choice) {
    const double k = MetresPerUnit(choice.unit);
    // With metres and z up nothing changes, so the mesh is left untouched.
    if (k == 1.0 && !choice.yUp)
        return;
    for (Point3D& p : mesh.vertices)
        p = Scaled(Turned(p, choice.yUp), k);
    // u = originU + gradU . (p - origin): with p' = k R p the gradient becomes R gradU / k.
    for (TextureFrame& f : mesh.frames) {
        if (!f.valid)
            continue;
        f.origin = Scaled(Turned(f.origin, choice.yUp), k);
        // In millimetres k = 0.001, so a gradient of 1 per file unit becomes 1000 per metre.
        f.gradU = Scaled(Turned(f.gradU, choice.yUp), 1.0 / k);
        f.gradV = Scaled(Turned(f.gradV, choice.yUp), 1.0 / k);
    }
    for (SketchUpMaterial& m : model.materials) {
        // Texture sizes are lengths in file units: a 500 mm tile becomes 0.5 m.
        m.textureWidth *= k;
        m.textureHeight *= k;
    }
}

} // namespace Kandelor::Archicad
