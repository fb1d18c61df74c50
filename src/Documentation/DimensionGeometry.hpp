#pragma once
// Axis lines and dimension chains of the luminaires in one room: the room's principal directions, luminaire axes
// grouped by a same-axis tolerance, rows cut where a wall lies between two luminaires, and chains that measure
// every axis once from wall to wall. Also the persistent dimension style with its stored text.

#include "LightSources/PlanGeometry.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct DimensionStyle {
    std::int32_t axisPen = 1;
    double sameAxisTolerance = 0.02; // metres, 0.001 to 0.5
};

struct DimensionOptions {
    bool drawAxes = true;
    bool drawDimensions = true;
    double horizontalOffset = 0.3;
    double verticalOffset = 0.3;
    double sameAxisTolerance = 0.02;
};

struct ZoneFrame {
    Simulation::Point2D axis{1.0, 0.0};
    Simulation::Polygon2D outline; // frame coordinates
    std::vector<Simulation::Point2D> points;
};

struct AxisLine {
    Simulation::Point2D start;
    Simulation::Point2D end;
};

struct DimensionChain {
    std::vector<Simulation::Point2D> referencePoints; // plan
    std::vector<Simulation::Point2D> linePoints;      // plan, on the dimension line
    Simulation::Point2D direction;                    // plan unit vector
};

struct CoordinateGroups {
    std::vector<std::int32_t> groupOf;
    std::int32_t count = 0;
};

inline constexpr char kDimensionStyleTag[] = "KDDIMS01";

Simulation::Point2D ToZoneFrame(Simulation::Point2D p, Simulation::Point2D axis);
Simulation::Point2D FromZoneFrame(Simulation::Point2D p, Simulation::Point2D axis);
Simulation::Point2D PrincipalAxis(const Simulation::Polygon2D& outline);
ZoneFrame MakeZoneFrame(const Simulation::Polygon2D& outline, const std::vector<Simulation::Point2D>& points);
double RayDistanceToOutline(const Simulation::Polygon2D& frameOutline, Simulation::Point2D origin,
                            Simulation::Point2D direction);
CoordinateGroups GroupCoordinates(const std::vector<double>& coordinates, double tolerance);
// Chains of point indices, each in ascending along order.
std::vector<std::vector<std::int32_t>>
BuildDimensionChains(const Simulation::Polygon2D& frameOutline, const std::vector<Simulation::Point2D>& framePoints,
                     const std::vector<double>& along, const CoordinateGroups& groups, Simulation::Point2D direction);
void BuildDirectionDimensions(const ZoneFrame& frame, Simulation::Point2D direction, double offset, double tolerance,
                              std::vector<DimensionChain>& chains);
std::vector<AxisLine> BuildZoneAxisLines(const Simulation::Polygon2D& outline,
                                         const std::vector<Simulation::Point2D>& points,
                                         const DimensionOptions& options);
std::vector<DimensionChain> BuildZoneDimensions(const Simulation::Polygon2D& outline,
                                                const std::vector<Simulation::Point2D>& points,
                                                const DimensionOptions& options);

DimensionStyle DefaultDimensionStyle();
DimensionStyle ClampDimensionStyle(const DimensionStyle& style);
bool ParseDimensionStyle(const std::string& text, DimensionStyle& style);
std::string FormatDimensionStyle(const DimensionStyle& style);
DimensionStyle LoadDimensionStyle();
void SaveDimensionStyle(const DimensionStyle& style);

} // namespace Kandelor::Commands
