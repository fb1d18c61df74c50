#include "Simulation/SwitchObjects.hpp"

#include "LibraryParts/Utf16Text.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace Kandelor::Commands {

namespace {

const API_AddParType* FindByName(API_AddParType** params, std::string_view name) {
    const std::int64_t n = BMGetHandleSize(AddParsAsHandle(params)) / std::int64_t(sizeof(API_AddParType));
    for (std::int64_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*params)[i];
        if (std::string_view(p.name, strnlen(p.name, sizeof p.name)) == name) {
            return &p;
        }
    }
    return nullptr;
}

double NumberOf(const API_AddParType& p) {
    return p.typeMod == API_ParArray || p.typeID == APIParT_CString ? 0.0 : p.value.real;
}

std::int32_t CutToInt(double value) {
    return std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(std::trunc(value), -2.0e9, 2.0e9)) : 0;
}

std::string TextOf(const API_AddParType& p) {
    if (p.typeID != APIParT_CString || p.typeMod == API_ParArray) {
        return {};
    }
    std::size_t n = 0;
    while (n < API_UAddParStrLen && p.value.uStr[n] != 0) {
        ++n;
    }
    return Archicad::Utf16ToUtf8(std::u16string_view(p.value.uStr, n));
}

} // namespace

std::string ModuleParameterName(const char* base, std::int32_t index) {
    return std::string(base) + "ABCDEF"[index];
}

bool ReadSwitchParameters(API_AddParType** params, SwitchObject& object) {
    const API_AddParType* box = FindByName(params, "iBoxSize");
    const API_AddParType* plate = FindByName(params, "iTypePlate");
    const API_AddParType* position = FindByName(params, "iPosition");
    if (box == nullptr || plate == nullptr || position == nullptr || NumberOf(*position) != 0.0) {
        return false;
    }
    object.boxSize = CutToInt(NumberOf(*box));
    object.plateType = CutToInt(NumberOf(*plate));
    for (std::int32_t i = 0; i < 6; ++i) {
        const API_AddParType* type = FindByName(params, ModuleParameterName("iTypeModul", i));
        const API_AddParType* circuit = FindByName(params, ModuleParameterName("Circuit", i));
        const API_AddParType* power = FindByName(params, ModuleParameterName("Potency", i));
        if (type == nullptr || circuit == nullptr || power == nullptr) {
            return false;
        }
        object.modules[i].type = CutToInt(NumberOf(*type));
        object.modules[i].circuit = TextOf(*circuit);
        object.modules[i].power = TextOf(*power);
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
        if (HostGetElement(&element) != NoError || element.header.floorInd != storey) {
            continue;
        }
        API_ElementMemo memo;
        SwitchObject object;
        if (HostGetElementMemo(guid, &memo, APIMemoMask_AddPars) == NoError && memo.params != nullptr &&
            ReadSwitchParameters(memo.params, object)) {
            const API_ObjectType placed = ElementFields::GetObject(element);
            object.guid = guid;
            object.layer = element.header.layer;
            object.x = placed.x;
            object.y = placed.y;
            switches.push_back(object);
        }
        HostDisposeElementMemo(&memo);
    }
    return switches;
}

std::vector<std::int32_t> CollectSwitchLayers(const std::set<std::int16_t>& storeys) {
    std::vector<std::int32_t> layers;
    for (std::int16_t storey : storeys) {
        for (const SwitchObject& s : CollectSwitches(storey)) {
            layers.push_back(s.layer);
        }
    }
    return layers;
}

} // namespace Kandelor::Commands
