#pragma once
// The parts of a wall the model really covers, traced from the scene on a raster of about 1 cm, with its openings
// as holes and the reveal faces of each opening measured by probe rays.

#include "Simulation/SurfacePanels.hpp"

#include <cstdint>
#include <vector>

namespace Kandelor::Simulation {

struct WallPanelFrame {
    double startX = 0.0;
    double startY = 0.0;
    double axisX = 1.0;
    double axisY = 0.0;
    double normalX = 0.0;
    double normalY = 1.0;
    double minU = 0.0;
    double maxU = 0.0;
    double minV = 0.0;
    double maxV = 0.0;
};

struct ElevationWallResult {
    bool traced = false;
    std::vector<Polygon2D> pieces; // (u, v); outer rings counter-clockwise, openings as clockwise holes
    std::vector<SurfacePanel> reveals;
    std::int32_t openingCount = 0;
};

// Free or covered cells; corner (0, 0) of cell (0, 0) lies at the frame's (minU, minV).
struct CellRaster {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> covered; // row after row
    bool At(std::int64_t i, std::int64_t j) const {
        return i >= 0 && j >= 0 && i < columns && j < rows && covered[size_t(j) * size_t(columns) + size_t(i)];
    }
};

struct CellCorner {
    std::int32_t i = 0;
    std::int32_t j = 0;
    friend bool operator==(const CellCorner&, const CellCorner&) = default;
    friend auto operator<=>(const CellCorner&, const CellCorner&) = default;
};

// The raster never holds more cells than this: a longer wall gets cells a little larger than 1 cm.
inline constexpr std::int64_t kMaxWallCells = 4'000'000;

WallPanelFrame WallPanelFrameOf(const SurfacePanel& panel);
ElevationWallResult ElevationWalls(const WallPanelFrame& frame, const Scene& scene, std::int32_t wallNumber);
Point3D PolygonUnitNormal(const std::vector<Point3D>& vertices);
double RayHitDistance(const Scene& scene, const Point3D& start, const Point3D& direction);
std::vector<std::vector<CellCorner>> TraceCoveredCells(const CellRaster& raster);

} // namespace Kandelor::Simulation
