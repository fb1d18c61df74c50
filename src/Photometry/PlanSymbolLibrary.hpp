#pragma once

#include "Photometry/PlanSymbolGeometry.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// The custom symbols and hidden built-in symbols kept in the preference store. Custom ids are never reused:
// nextCustomId only grows.
struct PlanSymbolLibrary {
    std::vector<PlanSymbol> customSymbols;
    std::set<std::int32_t> hiddenIds;
    std::int32_t nextCustomId = 1000;
};

inline constexpr std::int32_t FirstCustomSymbolId = 1000;

// The 32 built-in symbols, ids 0..31 in order. Id 0 stands for the model's own plan drawing.
std::vector<PlanSymbol> BuildBuiltInPlanSymbols();
const std::vector<PlanSymbol>& BuiltInPlanSymbols();

bool IsCustomSymbolId(std::int32_t id);
bool SameSymbolId(std::int32_t a, std::int32_t b);

// Built-in table first, then the custom symbols in order; null when no symbol has the id. The pointer is valid
// until the library's custom list changes.
const PlanSymbol* FindPlanSymbol(const PlanSymbolLibrary& library, std::int32_t id);

std::int32_t AddCustomSymbol(PlanSymbolLibrary& library, const std::string& name,
                             const std::vector<SymbolPrimitive>& primitives);
bool DeletePlanSymbol(PlanSymbolLibrary& library, std::int32_t id);
std::vector<PlanSymbol> VisibleSymbols(const PlanSymbolLibrary& library);

} // namespace Kandelor::Archicad
