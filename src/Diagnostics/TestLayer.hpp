#pragma once
// The test layer and the layer-combination report.

#include "Diagnostics/ReportFiles.hpp"

#include "api/Attributes.hpp"

namespace Kandelor::Diagnostics {

// Finds the layer "Solvane - Teste Isolux" by name or creates it (inside an undoable step).
GSErrCode EnsureTestLayer(API_AttributeIndex& layer, bool& created);
// A circle of radius 1 m at the storey's origin on the layer, with the Circle tool's other settings.
GSErrCode CreateTestCircle(API_AttributeIndex layer);
void ReportLayerCombinations(ReportLineList& lines, API_AttributeIndex layer);

} // namespace Kandelor::Diagnostics
