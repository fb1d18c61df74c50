/*
 * Finds switch library objects on a storey by reading their additional parameters. An object
 * counts as a switch only if it has the box, plate and position parameters with position 0, and
 * the type, circuit and power parameters for all six modules, suffixed A to F. Numbers are
 * truncated to 32-bit integers and texts converted to UTF-8. CollectSwitches adds each object's
 * guid, layer and placement point, and CollectSwitchLayers gathers the layers of the switches on
 * several storeys.
 */
#include "Simulation/SwitchObjects.hpp"

#include "LibraryParts/ParameterLists.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Commands {

namespace {

// Clamping before the cast keeps out-of-range values from overflowing: 3.9 gives 3, -3.9 gives -3,
// and 1e12 gives 2147483647.
std::int32_t Truncated(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

// A text or array parameter has no number: it reads as 0.
double NumberOf(const API_AddParType& parameter) {
    if (parameter.typeID == APIParT_CString || parameter.typeMod != API_ParSimple)
        return 0.0;
    return parameter.value.real;
}

std::string TextOf(const API_AddParType& parameter) {
    if (parameter.typeID != APIParT_CString || parameter.typeMod != API_ParSimple)
        return {};
    const char16_t* text = parameter.value.uStr;
    // The scan stops at the buffer length, so text with no terminator is cut there.
    size_t length = 0;
    while (length < API_UAddParStrLen && text[length] != 0)
        ++length;
    return Archicad::ToUtf8(GS::UniString(std::u16string(text, length)));
}

} // namespace

std::string ModuleParameterName(const char* base, int module) {
    // Module 0 to 5 picks the suffix A to F, so ("Circuit", 2) gives "CircuitC".
    return std::string(base) + "ABCDEF"[module];
}

bool ReadSwitchParameters(API_AddParType** parameters, SwitchObject& object) {
    const API_AddParType* box = Archicad::FindAddParByName(parameters, "iBoxSize");
    const API_AddParType* plate = Archicad::FindAddParByName(parameters, "iTypePlate");
    const API_AddParType* position = Archicad::FindAddParByName(parameters, "iPosition");
    // Only objects whose position parameter reads 0 are accepted; a text or array position also
    // reads 0.
    if (!box || !plate || !position || NumberOf(*position) != 0.0)
        return false;
    object.boxSize = Truncated(NumberOf(*box));
    object.plateType = Truncated(NumberOf(*plate));
    for (int m = 0; m < 6; ++m) {
        const API_AddParType* type =
            Archicad::FindAddParByName(parameters, ModuleParameterName("iTypeModul", m).c_str());
        const API_AddParType* circuit =
            Archicad::FindAddParByName(parameters, ModuleParameterName("Circuit", m).c_str());
        const API_AddParType* power = Archicad::FindAddParByName(parameters, ModuleParameterName("Potency", m).c_str());
        // On a missing module parameter the object may already be partly filled; callers drop it
        // on false.
        if (!type || !circuit || !power)
            return false;
        object.modules[size_t(m)].type = Truncated(NumberOf(*type));
        object.modules[size_t(m)].circuit = TextOf(*circuit);
        object.modules[size_t(m)].power = TextOf(*power);
    }
    return true;
}

std::vector<SwitchObject> CollectSwitches(std::int16_t storey) {
    std::vector<SwitchObject> switches;
    std::vector<API_Guid> guids;
    HostGetElementList(API_ObjectID, &guids);
    for (const API_Guid& guid : guids) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError || element.header.floorInd != storey)
            continue;
        API_ElementMemo memo;
        SwitchObject object;
        if (HostGetElementMemo(guid, &memo, APIMemoMask_AddPars) == NoError && memo.params &&
            ReadSwitchParameters(memo.params, object)) {
            const API_ObjectType placement = ElementFields::GetObject(element);
            object.guid = guid;
            object.layer = element.header.layer;
            object.position = {placement.x, placement.y};
            switches.push_back(std::move(object));
        }
        // The memo is disposed whether or not the object turned out to be a switch.
        HostDisposeElementMemo(&memo);
    }
    return switches;
}

std::vector<API_AttributeIndex> CollectSwitchLayers(const std::set<std::int16_t>& storeys) {
    std::vector<API_AttributeIndex> layers;
    // One entry per switch, storeys in ascending order; a layer shared by several switches appears
    // several times.
    for (const std::int16_t storey : storeys)
        for (const SwitchObject& object : CollectSwitches(storey))
            layers.push_back(object.layer);
    return layers;
}

} // namespace Kandelor::Commands
