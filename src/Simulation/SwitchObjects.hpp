#pragma once
// Wall switches placed as Objects: recognised by their parameters, whatever library part they come from.

#include "api/Attributes.hpp"
#include "api/ElementBounds.hpp"
#include "api/GSGuid.hpp"
#include "api/ParameterList.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct SwitchModule {
    std::int32_t type = 1;
    std::string circuit;
    std::string power;
};

struct SwitchObject {
    API_Guid guid;
    API_AttributeIndex layer = 0;
    std::int32_t boxSize = 1;
    std::int32_t plateType = 1;
    std::array<SwitchModule, 6> modules;
    API_Coord position;
};

std::vector<SwitchObject> CollectSwitches(std::int16_t storey);
bool ReadSwitchParameters(API_AddParType** parameters, SwitchObject& object);
// The caller passes a module index of 0 to 5.
std::string ModuleParameterName(const char* base, int module);
std::vector<API_AttributeIndex> CollectSwitchLayers(const std::set<std::int16_t>& storeys);

} // namespace Kandelor::Commands
