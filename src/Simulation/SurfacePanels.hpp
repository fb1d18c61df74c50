#pragma once
// A zone's walls, ceiling and floor as calculation panels, the ceiling height found in the scene, the reflectances
// of a room's surfaces, and the walls an interior elevation sees.

#include "Simulation/CalculationGrid.hpp"
#include "Simulation/SimulationRecords.hpp"
#include "Simulation/SurfacePanel.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

// Reference illuminances of a room's walls and ceiling.
struct SurfaceRequirement {
    double wallEm = 50.0;
    double ceilingEm = 30.0;
    double u0 = 0.1;
};

enum PanelKind : std::int32_t { PanelWall = 0, PanelCeiling = 1, PanelReveal = 2, PanelFloor = 3 };

struct CeilingDetection {
    bool found = false;
    double height = 0.0; // above the zone's floor level
    double coverage = 0.0;
};

struct RoomReflectanceValues {
    double ceiling = 0.0;
    double walls = 0.0;
    double floor = 0.0;
    bool hasCeiling = false;
    bool hasWalls = false;
    bool hasFloor = false;
};

struct FacingWallSegment {
    std::uint64_t panelIndex = 0;
    double startX = 0.0;
    double startY = 0.0;
    double axisX = 1.0;
    double axisY = 0.0;
    double normalX = 0.0;
    double normalY = 1.0;
    double t0 = 0.0;
    double t1 = 0.0;
    double depth = 0.0;
    double u0 = 0.0;
    double axisCosine = 1.0;
};

std::vector<SurfacePanel> ZoneSurfacePanels(const Polygon2D& outline, double floorLevel, double height);
void WallPanels(const std::vector<Point2D>& ring, const Polygon2D& outline, double floorLevel, double height,
                std::vector<SurfacePanel>& panels);
double PanelSpacing(const Polygon2D& outline);
CalculationPlane PanelCalculationPlane(const SurfacePanel& panel, const std::string& name, double wallOffset);
// The offset a panel's points keep from its edges: the calculation's, at most 1 cm on a reveal.
double PanelWallOffset(const SurfacePanel& panel, double wallOffset);
SurfaceRequirement SurfaceRequirementDefaults(const std::string& category);
CeilingDetection DetectCeiling(const Polygon2D& outline, double floorLevel, const std::vector<ScenePolygon>& polygons);
void RoomReflectances(const Scene& scene, double minX, double minY, double maxX, double maxY, double floorLevel,
                      double height, double splitHeight, RoomReflectanceValues& values);
std::vector<FacingWallSegment> FacingWallSegments(const std::vector<SurfacePanel>& panels, Point2D origin, double axisX,
                                                  double axisY, double width, double viewX, double viewY,
                                                  double depthLimit);

} // namespace Kandelor::Simulation
