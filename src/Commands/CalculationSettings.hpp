#pragma once
// The options of one calculation as the calculation dialog returns them, and the copy the dialog remembers between
// invocations until the add-on is unloaded.

#include "Analysis/IlluminanceLevels.hpp"

#include <cstdint>
#include <vector>

namespace Kandelor::Archicad {

// What the result drawing produces.
struct DrawingOptions {
    double scale = 0.0; // 0 or less: the active database's drawing scale
    bool falseColour = true;
    bool colourMap3D = true;
    std::int32_t palette = 0;
    bool legend = true;
    bool isolines = true;
    bool isolineLabels = true;
    bool values = false;
    double valueSpacing = 0.5;
    std::vector<double> levels = Simulation::DefaultIlluminanceLevels();
};

} // namespace Kandelor::Archicad

namespace Kandelor {

struct CalculationSettings {
    double workPlaneHeight = 0.75;
    double wallOffset = 0.05;
    double statisticsBorder = 0.5;
    bool reviewReflectances = true;
    bool colouredReflection = true;
    bool verifyStandard = true;
    bool verticalPlaneFacesViewer = true;
    bool calculateSurfaces = true;
    bool calculateUgr = true;
    Archicad::DrawingOptions drawing;
};

// Shared by the three calculation commands; overwritten whole when the dialog is accepted.
CalculationSettings& RememberedCalculationSettings();

} // namespace Kandelor
