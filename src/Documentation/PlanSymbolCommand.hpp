#pragma once
// The plan-symbol command's luminaires: the add-on's luminaires of the whole project with their symbol parameters
// and type keys, which of them a scope names, and the writing of a symbol into a placed luminaire, a parameter
// list and the Lamp and Object tools.

#include "Photometry/PlanSymbolGeometry.hpp"

#include "api/Elements.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Commands {

enum class SymbolApplyScope : std::int32_t { Selected = 0, SameType = 1, WholeProject = 2 };

struct SymbolLuminaire {
    API_Element element;
    bool hasSymbolParameters = false;
    std::int32_t planSymbol = 2;
    double planSymbolSize = 4.0;
    bool selected = false;
    bool target = false;
    std::string typeKey;
    std::string displayName;
};

std::vector<SymbolLuminaire> CollectSymbolLuminaires(const std::vector<API_Element>& selected,
                                                     std::int32_t& stripCount);
void MarkSymbolTargets(std::vector<SymbolLuminaire>& luminaires, SymbolApplyScope scope);
bool PrepareSymbolParts(const std::vector<SymbolLuminaire>& luminaires, std::map<std::int32_t, std::int32_t>& rebuilt);
bool WriteSymbolParameters(API_AddParType** list, const Archicad::PlanSymbol& symbol, double sizeMm, std::int32_t fill);
GSErrCode WriteLuminaireSymbol(const API_Guid& guid, const Archicad::PlanSymbol& symbol, double sizeMm,
                               std::int32_t fill);
std::string PartTypeKey(API_AddParType** list);
void UpdateToolSymbols(const std::set<std::string>& keys, const Archicad::PlanSymbol& symbol, double sizeMm,
                       std::int32_t fill);

} // namespace Kandelor::Commands
