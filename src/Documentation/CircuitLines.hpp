#pragma once
// The dashed indication arcs of the circuits: which points are joined (a minimum spanning tree per circuit, and
// each switch key to the nearest luminaire of its circuit), the circular arc through a chord with a given rise,
// and the persistent line settings with their stored text.

#include "Documentation/CircuitModel.hpp"

#include <string>
#include <vector>

namespace Kandelor::Commands {

struct CircuitLineSettings {
    bool joinLuminaires = true;
    bool joinSwitches = true;
    double arcRise = 0.15; // metres, 0.01 to 2.0
    std::int32_t luminairePen = 1;
    std::int32_t switchPen = 1;
};

struct IndicationChord {
    Simulation::Point2D from;
    Simulation::Point2D to;
};

struct IndicationChords {
    std::vector<IndicationChord> luminaireChords;
    std::vector<IndicationChord> switchChords;
};

// Counter-clockwise from beginAngle to endAngle (radians, endAngle >= beginAngle).
struct CircuitArc {
    Simulation::Point2D centre;
    double radius = 0.0;
    double beginAngle = 0.0;
    double endAngle = 0.0;
};

inline constexpr char kCircuitLinesTag[] = "KDCIRC01";

double PointDistance(Simulation::Point2D a, Simulation::Point2D b);
double SegmentLength(const IndicationChord& chord);
// Both lists non-empty.
IndicationChord ClosestPointPair(const std::vector<Simulation::Point2D>& a, const std::vector<Simulation::Point2D>& b);
IndicationChords CircuitChords(const CircuitAssignments& assignments);
CircuitArc ArcFromChord(const IndicationChord& chord, double rise);
CircuitLineSettings ClampCircuitLineSettings(const CircuitLineSettings& settings);
std::string FormatCircuitLineSettings(const CircuitLineSettings& settings);
bool ParseCircuitLineSettings(const std::string& text, CircuitLineSettings& settings);
CircuitLineSettings LoadCircuitLineSettings();
void SaveCircuitLineSettings(const CircuitLineSettings& settings);

} // namespace Kandelor::Commands
