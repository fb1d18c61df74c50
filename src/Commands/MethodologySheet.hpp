#pragma once
// The worksheet "Metodologia Solvane": the assumptions of the last plan calculation in seven numbered notes and
// the summary of each calculated Zone; every calculation replaces the block.

#include "Analysis/StandardActivities.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Drawing/DrawingRecords.hpp"
#include "Drawing/LegendsAndTables.hpp"

#include <vector>

namespace Kandelor::Commands {

std::vector<Archicad::TextBlockSection> MethodologySections(const CalculationSettings& settings,
                                                            Simulation::ReferenceStandard standard,
                                                            const std::vector<Archicad::ZoneDrawing>& drawings);

void UpdateMethodologySheet(const CalculationSettings& settings, Simulation::ReferenceStandard standard,
                            const std::vector<Archicad::ZoneDrawing>& drawings);

} // namespace Kandelor::Commands
