#pragma once

#include "Photometry/PlanSymbolLibrary.hpp"

namespace Kandelor::Archicad {

// The plan-symbol library lives in the preference store as its "KDSYMBOLS 1" text under this tag.
inline constexpr const char* PlanSymbolPreferenceTag = "KDSYMB01";

// A new library when the store holds none or holds a text that cannot be read.
PlanSymbolLibrary LoadPlanSymbolLibrary();

// False when the store could not be written (the store has reported it).
bool StorePlanSymbolLibrary(const PlanSymbolLibrary& library);

} // namespace Kandelor::Archicad
