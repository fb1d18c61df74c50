#include "Simulation/SolidBodies.hpp"

#include "LightSources/PlanGeometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace Kandelor::Simulation {

namespace {

using Key = std::array<long long, 3>;

// Points closer than 0.01 mm are one point: bodies of several shells repeat their shared corners.
Key KeyOf(const Point3D& p) {
    return {std::llround(p.x * 1e5), std::llround(p.y * 1e5), std::llround(p.z * 1e5)};
}

Point3D Sub(const Point3D& a, const Point3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Newell's normal of a ring (not unit).
Point3D RingNormal(const std::vector<Point3D>& ring) {
    Point3D n;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Whether the ray from origin along direction passes through the face (even-odd inside its ring, which a bridged
// hole keeps right: the bridge's two edges cancel).
bool RayCrossesFace(const Point3D& origin, const Point3D& direction, const std::vector<Point3D>& ring) {
    const Point3D n = RingNormal(ring);
    const double denominator = Dot(n, direction);
    if (std::abs(denominator) < 1e-15)
        return false;
    const double t = Dot(n, Sub(ring.front(), origin)) / denominator;
    if (!(t > 0.0))
        return false;
    const Point3D hit{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
    // Project along the normal's largest component.
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    auto project = [&](const Point3D& p) {
        if (az >= ax && az >= ay)
            return std::pair{p.x, p.y};
        if (ay >= ax)
            return std::pair{p.z, p.x};
        return std::pair{p.y, p.z};
    };
    const auto [hx, hy] = project(hit);
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto [xi, yi] = project(ring[i]);
        const auto [xj, yj] = project(ring[j]);
        if ((yi > hy) != (yj > hy) && hx < (xj - xi) * (hy - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

} // namespace

bool IsClosedSurface(const std::vector<std::vector<Point3D>>& faces) {
    std::map<std::pair<Key, Key>, int> edges;
    bool any = false;
    for (const std::vector<Point3D>& ring : faces) {
        if (ring.size() < 3)
            continue;
        any = true;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            Key a = KeyOf(ring[i]), b = KeyOf(ring[(i + 1) % ring.size()]);
            if (a == b)
                continue;
            if (b < a)
                std::swap(a, b);
            ++edges[{a, b}];
        }
    }
    return any && std::all_of(edges.begin(), edges.end(), [](const auto& edge) { return edge.second % 2 == 0; });
}

SolidBody MakeSolidBody(std::vector<std::vector<Point3D>> faces) {
    SolidBody body;
    std::erase_if(faces, [](const std::vector<Point3D>& ring) { return ring.size() < 3; });
    if (faces.empty())
        return body;
    body.min = body.max = faces.front().front();
    for (const std::vector<Point3D>& ring : faces)
        for (const Point3D& p : ring) {
            body.min = {std::min(body.min.x, p.x), std::min(body.min.y, p.y), std::min(body.min.z, p.z)};
            body.max = {std::max(body.max.x, p.x), std::max(body.max.y, p.y), std::max(body.max.z, p.z)};
        }
    body.faces = std::move(faces);
    return body;
}

bool InsideSolidBody(const SolidBody& body, const Point3D& point) {
    if (body.faces.empty() || point.x < body.min.x || point.x > body.max.x || point.y < body.min.y ||
        point.y > body.max.y || point.z < body.min.z || point.z > body.max.z)
        return false;
    // A direction no model edge or face is likely to run along, so that the ray never grazes one.
    const Point3D direction{0.5281, 0.7093, 0.4669};
    int crossings = 0;
    for (const std::vector<Point3D>& ring : body.faces)
        if (RayCrossesFace(point, direction, ring))
            ++crossings;
    return crossings % 2 == 1;
}

std::size_t LeaveOutSolidsOnVerticalPlane(CalculationPlane& plane, const std::vector<SolidFootprint>& columns,
                                          const std::vector<SolidBody>& bodies, double margin) {
    CalculationGrid& grid = plane.grid;
    if (!plane.vertical || grid.nx <= 0 || (columns.empty() && bodies.empty()))
        return 0;
    std::size_t leftOut = 0;
    const std::size_t count = grid.calculationMask.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (!grid.calculationMask[k])
            continue;
        const double u = grid.x0 + double(k % std::size_t(grid.nx)) * grid.dx;
        const double z = grid.y0 + double(k / std::size_t(grid.nx)) * grid.dy;
        // Where the sensor stands, as the scene's point file places it.
        const Point3D p{plane.originX + u * plane.axisX, plane.originY + u * plane.axisY, z};
        bool inside = false;
        for (const SolidFootprint& column : columns) {
            if (z < column.bottom - 0.02 || z > column.top + 0.02)
                continue;
            if (InsideRing(column.outline, {p.x, p.y}) || DistanceToRing(column.outline, {p.x, p.y}) < margin - 1e-9) {
                inside = true;
                break;
            }
        }
        for (std::size_t b = 0; b < bodies.size() && !inside; ++b)
            inside = InsideSolidBody(bodies[b], p);
        if (inside) {
            grid.calculationMask[k] = false;
            if (k < grid.statisticsMask.size())
                grid.statisticsMask[k] = false;
            ++leftOut;
        }
    }
    return leftOut;
}

} // namespace Kandelor::Simulation
