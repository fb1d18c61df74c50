#pragma once

#include "Photometry/PlanSymbolLibrary.hpp"

#include <ostream>
#include <string>

namespace Kandelor::Archicad {

// The "KDSYMBOLS 1" text of a library: custom symbols, hidden built-in ids and the next id, one item a line.
std::string WritePlanSymbolLibrary(const PlanSymbolLibrary& library);
void WritePlanSymbolText(std::ostream& stream, const PlanSymbol& symbol);

// True and the library replaced by what the text holds; false and the library untouched when the text is not a
// library text or any of its lines cannot be read (an unreadable number, a custom id below 1000, an id given twice).
bool ParsePlanSymbolLibrary(const std::string& text, PlanSymbolLibrary& library);

} // namespace Kandelor::Archicad
