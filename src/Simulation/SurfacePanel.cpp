/*
 * Maps a panel's own coordinates to model points and gives the direction it faces: vertical panels
 * through their start, axis and normal, horizontal ones through their level.
 */
#include "Simulation/SurfacePanel.hpp"

namespace Kandelor::Simulation {

Point3D PanelToWorld(const SurfacePanel& panel, Point2D point) {
    if (panel.vertical)
        return {panel.startX + point.x * panel.axisX, panel.startY + point.x * panel.axisY, point.y};
    return {point.x, point.y, panel.level + (panel.facesDown ? 0.01 : -0.01)};
}

Point3D PanelNormal(const SurfacePanel& panel) {
    if (panel.vertical)
        return {panel.normalX, panel.normalY, 0.0};
    return {0.0, 0.0, panel.facesDown ? -1.0 : 1.0};
}

} // namespace Kandelor::Simulation
