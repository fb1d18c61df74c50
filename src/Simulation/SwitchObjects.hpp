#pragma once
// Wall switches as the project holds them: objects whose parameters describe a plate of up to six modules (keys),
// each with a type, the circuit it switches and a power text.

#include "api/GSGuid.hpp"

#include <array>
#include <cstdint>
#include <string>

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

} // namespace Kandelor::Commands
