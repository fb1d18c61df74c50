#pragma once
// What the result drawing is asked to draw, and one Zone's (or one vertical plane's) results prepared for it.

#include "Analysis/IlluminanceLevels.hpp"
#include "Analysis/Isobands.hpp"
#include "Analysis/Isolines.hpp"
#include "Analysis/RequirementRows.hpp"
#include "Analysis/ZoneTasks.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/GridStatistics.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/SurfacePanel.hpp"
#include "Simulation/SurfacePanels.hpp"

#include "api/GSUniString.hpp"

#include <cstdint>
#include <vector>

namespace Kandelor::Archicad {

struct DrawingOptions {
    double scale = 0.0; // 0 or less: the active database's drawing scale
    bool falseColour = true;
    bool colourMap3D = true; // only with falseColour
    std::int32_t palette = 0;
    bool legend = true; // only with falseColour
    bool isolines = true;
    bool isolineLabels = true;
    bool values = false;
    double valueSpacing = 0.5;
    std::vector<double> levels = Simulation::DefaultIlluminanceLevels();
};

struct PanelDrawing {
    Simulation::SurfacePanel panel;
    std::vector<Simulation::Isoband> bands;
    std::vector<Simulation::Isoline> isolines;
    Simulation::GridStatistics statistics;
};

struct ZoneUgrSummary {
    bool computed = false;
    double ugr = 0.0;
    std::int32_t limit = 0;
    GS::UniString summary;
    double smallSourceUgr = 0.0;
    GS::UniString realPositions;
    GS::UniString limitText;
};

struct ObserverMark {
    double x = 0.0, y = 0.0;
    double directionX = 0.0, directionY = 1.0;
    GS::UniString label;
};

struct ZoneDrawing {
    const ProjectZone* zone = nullptr;                 // not owned
    const Simulation::CalculationGrid* grid = nullptr; // not owned; null: no written values
    Simulation::GridValues values;
    std::vector<Simulation::Isoline> isolines;
    std::vector<Simulation::Isoband> bands;
    std::vector<Simulation::Isoline> borderBandOutline;
    double borderBandWidth = 0.5;
    Simulation::ZoneTask task;
    std::int32_t standard = 0;
    std::vector<Simulation::RequirementRow> requirements;
    std::vector<GS::UniString> notes;
    std::vector<PanelDrawing> surfaces;
    Simulation::GridStatistics wallStatistics;
    Simulation::GridStatistics ceilingStatistics;
    Simulation::GridStatistics floorStatistics;
    Simulation::SurfaceRequirement surfaceRequirement;
    ZoneUgrSummary ugr;
    std::vector<GS::UniString> warnings;
    std::vector<ObserverMark> observers;
    bool vertical = false;
    GS::UniString planeName;
    GS::UniString engineProfile;
    Simulation::GridStatistics statistics;
    double workPlaneHeight = 0.75;
    bool narrow = false;
};

// The points of a work plane without a point in its statistics that were calculated in its border band alone: said
// as such, never as the Zone's points. 0 for a vertical plane or one with statistics.
inline std::uint64_t BorderBandOnlyPoints(const ZoneDrawing& d) {
    return d.statistics.count == 0 && !d.vertical && d.grid ? Simulation::GridPointsOutsideStatistics(*d.grid) : 0;
}

} // namespace Kandelor::Archicad
