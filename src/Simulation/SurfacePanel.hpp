#pragma once
// A flat surface of a Zone (wall, ceiling, opening reveal, floor) on which illuminance is calculated, and the map
// from its own coordinates to the model.

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <cstdint>

namespace Kandelor::Simulation {

struct SurfacePanel {
    std::int32_t kind = 0;   // 0 wall, 1 ceiling, 2 opening reveal, 3 floor
    std::int32_t number = 0; // walls: position from 1; reveals: their wall's number
    Polygon2D outline;       // vertical: (distance along the axis, absolute height); horizontal: plan points
    bool vertical = false;
    bool facesDown = false;
    double originX = 0.0, originY = 0.0; // vertical: u = 0 of the calculation plane, 0.01 m off the surface
    double axisX = 1.0, axisY = 0.0;
    double normalX = 0.0, normalY = 1.0; // vertical: the direction the surface faces
    double level = 0.0;                  // horizontal: height of the calculation plane
    double startX = 0.0, startY = 0.0;
    double endX = 0.0, endY = 0.0;
    double facingX = 0.0, facingY = 0.0;
};

// The model point of a panel point: a vertical panel gives its start + u along its axis at height v (on the surface,
// not on the calculation plane); a horizontal one
// gives (u, v) on its surface, 0.01 m below its calculation plane (above it when it faces down).
Point3D PanelToWorld(const SurfacePanel& panel, Point2D point);
// The unit normal the panel faces.
Point3D PanelNormal(const SurfacePanel& panel);

} // namespace Kandelor::Simulation
