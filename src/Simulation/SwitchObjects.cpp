#include "Simulation/SwitchObjects.hpp"

#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractReader.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Commands {

namespace {

std::int32_t CutToInt(double value) {
    return std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(std::trunc(value), -2.0e9, 2.0e9)) : 0;
}

} // namespace

std::string ModuleParameterName(const char* base, std::int32_t index) {
    return std::string(base) + "ABCDEF"[index];
}

bool ReadSwitchParameters(API_AddParType** params, SwitchObject& object) {
    std::vector<std::string> names{"iBoxSize", "iTypePlate", "iPosition"};
    for (std::int32_t i = 0; i < 6; ++i) {
        for (const char* base : {"iTypeModul", "Circuit", "Potency"}) {
            names.push_back(ModuleParameterName(base, i));
        }
    }
    const std::vector<Photometry::ContractParameter> found = Archicad::FromAddPars(params, names);
    auto find = [&](const std::string& name) { return Photometry::FindContractParameter(found, name); };
    const Photometry::ContractParameter* box = find("iBoxSize");
    const Photometry::ContractParameter* plate = find("iTypePlate");
    const Photometry::ContractParameter* position = find("iPosition");
    if (box == nullptr || plate == nullptr || position == nullptr || position->value != 0.0) {
        return false;
    }
    object.boxSize = CutToInt(box->value);
    object.plateType = CutToInt(plate->value);
    for (std::int32_t i = 0; i < 6; ++i) {
        const Photometry::ContractParameter* type = find(ModuleParameterName("iTypeModul", i));
        const Photometry::ContractParameter* circuit = find(ModuleParameterName("Circuit", i));
        const Photometry::ContractParameter* power = find(ModuleParameterName("Potency", i));
        if (type == nullptr || circuit == nullptr || power == nullptr) {
            return false;
        }
        object.modules[i].type = CutToInt(type->value);
        object.modules[i].circuit = circuit->text;
        object.modules[i].power = power->text;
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
