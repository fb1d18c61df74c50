#pragma once
// The circuits command's host side: parameter edits of placed elements, switch plates written back, the indication
// lines of a storey removed and arcs drawn.

#include "Documentation/CircuitLines.hpp"

#include "api/Elements.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

inline constexpr char kCircuitLayerName[] = "Solvane - Circuitos";

struct ParameterEdit {
    std::string name;      // at most 31 bytes are used
    std::int32_t kind = 0; // 0 number, 1 text
    double number = 0.0;
    GS::UniString text;
};

ParameterEdit TextParameterEdit(const std::string& name, const std::string& text);
ParameterEdit NumberParameterEdit(const std::string& name, double value);

std::int16_t CurrentStoreyIndex();
GSErrCode SetElementParameters(const API_Guid& guid, const std::vector<ParameterEdit>& edits, bool updateSize);
GSErrCode WriteSwitchParameters(const API_Guid& guid, const SwitchPlate& plate);
GSErrCode DeleteCircuitLines(API_AttributeIndex layer, std::int16_t storey, std::int32_t& removed);
GSErrCode CreateCircuitArc(const IndicationChord& chord, std::int16_t storey, API_AttributeIndex layer,
                           API_AttributeIndex lineType, std::int32_t pen, double rise, std::int32_t& drawn);

} // namespace Kandelor::Commands
