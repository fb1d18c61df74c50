#pragma once
// The host's placing tool armed with a library part: the next click places the part as the command set it up.

#include "api/Elements.hpp"
#include "api/Errors.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>
#include <functional>

namespace Kandelor::Archicad {

// The defaults of the tool of that element type become the part (a x b), with the part's own parameters as adjust
// leaves them; then that tool is made current.
GSErrCode ArmToolWithPart(API_ElemTypeID type, std::int32_t part, double a, double b,
                          const std::function<void(API_AddParType**)>& adjust = {});

} // namespace Kandelor::Archicad
