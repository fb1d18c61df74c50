#pragma once
// The selected plan drawing read from the host as plan-symbol primitives, with the count line of what was read
// and what was left out.

#include "Documentation/SymbolCapture.hpp"

#include "api/Elements.hpp"

#include <map>
#include <string>
#include <vector>

namespace Kandelor::Commands {

void CaptureSelectedDrawing(const std::vector<API_Element>& selected, std::vector<Archicad::SymbolPrimitive>& drawing,
                            std::int32_t& ignored);
std::string ElementTypeText(const API_Element& element);
std::string DrawingCountsLine(const std::map<std::string, std::int32_t>& read,
                              const std::map<std::string, std::int32_t>& ignored);

} // namespace Kandelor::Commands
