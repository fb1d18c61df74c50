#pragma once
// The options of one calculation as the calculation dialog returns them, and the copy the dialog remembers between
// invocations until the add-on is unloaded.

#include "Drawing/DrawingRecords.hpp"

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
