#pragma once
// Wall switches as the project holds them: objects whose parameters describe a plate of up to six modules (keys),
// each with a type, the circuit it switches and a power text.

#include "api/GSGuid.hpp"
#include "api/ParameterList.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct SwitchModule {
    std::int32_t type = 1; // 1 empty, 4 a key that switches a circuit, others other modules
    std::string circuit;   // UTF-8
    std::string power;     // UTF-8
};

struct SwitchObject {
    API_Guid guid;
    std::int32_t layer = 0;
    std::int32_t boxSize = 1;
    std::int32_t plateType = 1;
    std::array<SwitchModule, 6> modules; // slots A to F
    double x = 0.0;
    double y = 0.0;
};

// The base name followed by the module's letter "ABCDEF"[index]; index 0 to 5.
std::string ModuleParameterName(const char* base, std::int32_t index);
// True when the list describes a switch (plate parameters, iPosition exactly 0, the three parameters of each of the
// six modules); fills box size, plate type and modules.
bool ReadSwitchParameters(API_AddParType** params, SwitchObject& object);
// The switches on the storey, in the host's element order.
std::vector<SwitchObject> CollectSwitches(std::int16_t storey);
std::vector<std::int32_t> CollectSwitchLayers(const std::set<std::int16_t>& storeys);

} // namespace Kandelor::Commands
