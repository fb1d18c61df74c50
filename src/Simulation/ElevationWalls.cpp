/*
 * Works out which parts of one wall panel's side are solid, and adds reveal panels around its
 * openings. ElevationWalls works in the frame WallPanelFrameOf gives: u runs along the panel's
 * axis and v is height z. It marks cells of about 1 cm that are covered by scene faces lying
 * parallel to the wall and close to it, with glass kept in a separate mask. TraceCoveredCells
 * turns the covered cells into outline rings, which become pieces with holes. Along each ring edge
 * that borders an opening, RayHitDistance measures how deep the opening goes behind the wall. When
 * the frame is degenerate or under 5 % of its cells are covered, the result is just the frame
 * rectangle, with traced left false.
 */
#include "Simulation/ElevationWalls.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Simulation {

namespace {

// An index below zero or past the material list counts as not glass.
bool IsGlass(const Scene& scene, std::int32_t material) {
    return material >= 0 && size_t(material) < scene.materials.size() && scene.materials[size_t(material)].glass;
}

// Shoelace formula: positive for a counter-clockwise ring, in the square units of its points.
double SignedArea(const std::vector<Point2D>& ring) {
    double s = 0;
    for (size_t k = 0; k < ring.size(); ++k) {
        const Point2D& a = ring[k];
        const Point2D& b = ring[(k + 1) % ring.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s / 2;
}

// Sizes of the free regions (4-connected), in cells.
std::vector<std::int64_t> FreeRegions(const CellRaster& raster) {
    // Covered cells start out marked as seen, so the flood fill only spreads over free cells, and
    // that includes glazed ones.
    std::vector<std::uint8_t> seen(raster.covered);
    std::vector<std::int64_t> sizes;
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    for (std::int32_t j = 0; j < raster.rows; ++j)
        for (std::int32_t i = 0; i < raster.columns; ++i) {
            if (seen[size_t(j) * size_t(raster.columns) + size_t(i)])
                continue;
            std::int64_t size = 0;
            stack.push_back({i, j});
            seen[size_t(j) * size_t(raster.columns) + size_t(i)] = 1;
            while (!stack.empty()) {
                const auto [ci, cj] = stack.back();
                stack.pop_back();
                ++size;
                const std::pair<std::int32_t, std::int32_t> next[4] = {
                    {ci - 1, cj}, {ci + 1, cj}, {ci, cj - 1}, {ci, cj + 1}};
                for (const auto& [ni, nj] : next) {
                    if (ni < 0 || nj < 0 || ni >= raster.columns || nj >= raster.rows)
                        continue;
                    std::uint8_t& cell = seen[size_t(nj) * size_t(raster.columns) + size_t(ni)];
                    if (!cell) {
                        cell = 1;
                        stack.push_back({ni, nj});
                    }
                }
            }
            sizes.push_back(size);
        }
    return sizes;
}

} // namespace

// The panel's facing becomes the frame normal, and the outline's bounding box in (u, v) becomes
// the min/max range; an empty outline leaves the range inverted at ±1e30.
WallPanelFrame WallPanelFrameOf(const SurfacePanel& panel) {
    WallPanelFrame frame;
    frame.startX = panel.startX, frame.startY = panel.startY;
    frame.axisX = panel.axisX, frame.axisY = panel.axisY;
    frame.normalX = panel.facingX, frame.normalY = panel.facingY;
    frame.minU = frame.minV = 1e30;
    frame.maxU = frame.maxV = -1e30;
    for (const Point2D& p : panel.outline.outer) {
        frame.minU = std::min(frame.minU, p.x), frame.maxU = std::max(frame.maxU, p.x);
        frame.minV = std::min(frame.minV, p.y), frame.maxV = std::max(frame.maxV, p.y);
    }
    return frame;
}

// Newell's method, which also works for non-planar or concave rings; a near-zero length gives the
// zero vector, and RayHitDistance then skips that polygon through its nd test.
Point3D PolygonUnitNormal(const std::vector<Point3D>& vertices) {
    Point3D n;
    for (size_t k = 0; k < vertices.size(); ++k) {
        const Point3D& a = vertices[k];
        const Point3D& b = vertices[(k + 1) % vertices.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length <= 1e-12)
        return {};
    return {n.x / length, n.y / length, n.z / length};
}

// Returns the smallest t above 0.0001 at which p + t·d lies inside any polygon, or -1 for no hit;
// t is in units of d, so it is metres only for a unit d.
double RayHitDistance(const Scene& scene, const Point3D& p, const Point3D& d) {
    double best = -1.0;
    for (const ScenePolygon& polygon : scene.polygons) {
        if (polygon.vertices.size() < 3)
            continue;
        const Point3D n = PolygonUnitNormal(polygon.vertices);
        const double nd = n.x * d.x + n.y * d.y + n.z * d.z;
        if (std::abs(nd) < 1e-9)
            continue;
        const Point3D& v = polygon.vertices.front();
        const double t = (n.x * (v.x - p.x) + n.y * (v.y - p.y) + n.z * (v.z - p.z)) / nd;
        if (!(t > 0.0001) || (best >= 0 && t >= best))
            continue;
        const Point3D hit{p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
        const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
        // Drops the normal's largest component, so the polygon is tested in the 2D plane where it
        // is least foreshortened.
        auto project = [&](const Point3D& q) -> Point2D {
            if (az >= ax && az >= ay)
                return {q.x, q.y};
            if (ay < ax)
                return {q.y, q.z};
            return {q.x, q.z};
        };
        std::vector<Point2D> ring;
        ring.reserve(polygon.vertices.size());
        for (const Point3D& q : polygon.vertices)
            ring.push_back(project(q));
        if (InsideRing(ring, project(hit)))
            best = t;
    }
    return best;
}

// Each covered cell gives its free-bordering sides as directed edges, running counter-clockwise
// around the cell, so covered cells always lie on the left. Outer boundaries therefore come out
// counter-clockwise with positive area, and holes clockwise with negative area.
std::vector<std::vector<CellCorner>> TraceCoveredCells(const CellRaster& raster) {
    std::multimap<CellCorner, CellCorner> edges;
    for (std::int32_t j = 0; j < raster.rows; ++j)
        for (std::int32_t i = 0; i < raster.columns; ++i) {
            if (!raster.At(i, j))
                continue;
            if (!raster.At(i, j - 1))
                edges.insert({{i, j}, {i + 1, j}});
            if (!raster.At(i + 1, j))
                edges.insert({{i + 1, j}, {i + 1, j + 1}});
            if (!raster.At(i, j + 1))
                edges.insert({{i + 1, j + 1}, {i, j + 1}});
            if (!raster.At(i - 1, j))
                edges.insert({{i, j + 1}, {i, j}});
        }
    std::vector<std::vector<CellCorner>> rings;
    // Each walk starts from the smallest remaining edge and consumes edges until it is back at its
    // start; it stops early if a corner has no outgoing edge left.
    while (!edges.empty()) {
        auto first = edges.begin();
        const CellCorner start = first->first;
        CellCorner current = first->second;
        std::int32_t dx = current.i - start.i, dy = current.j - start.j;
        edges.erase(first);
        std::vector<CellCorner> ring = {start};
        while (!(current == start)) {
            ring.push_back(current);
            auto [from, to] = edges.equal_range(current);
            if (from == to)
                break;
            auto chosen = to;
            int chosenRank = 3;
            for (auto it = from; it != to; ++it) {
                const std::int32_t ex = it->second.i - current.i, ey = it->second.j - current.j;
                const std::int64_t cross = std::int64_t(dx) * ey - std::int64_t(dy) * ex;
                // At a corner where two covered cells touch only diagonally, the left turn wins,
                // then straight, then right. For cells (0,0) and (1,1), arriving at corner (1,1)
                // from (1,0) turns to (0,1), so each cell gets its own ring.
                const int rank = cross > 0 ? 0 : cross == 0 ? 1 : 2;
                if (rank < chosenRank) {
                    chosenRank = rank;
                    chosen = it;
                }
            }
            const CellCorner next = chosen->second;
            dx = next.i - current.i, dy = next.j - current.j;
            edges.erase(chosen);
            current = next;
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

ElevationWallResult ElevationWalls(const WallPanelFrame& f, const Scene& scene, std::int32_t wallNumber) {
    ElevationWallResult result;
    Polygon2D frameRect;
    frameRect.outer = {{f.minU, f.minV}, {f.maxU, f.minV}, {f.maxU, f.maxV}, {f.minU, f.maxV}};
    const double width = f.maxU - f.minU, height = f.maxV - f.minV;
    // Under 1 cm either way, or not finite: the whole rectangle is returned untraced.
    if (!(width > 0.01) || !(height > 0.01) || !std::isfinite(width) || !std::isfinite(height)) {
        result.pieces = {frameRect};
        return result;
    }
    // About 1 cm cells, but never more than the cap: the cell grows evenly for a very long or tall wall.
    double cell = 0.01;
    // cell = sqrt(area / cap) makes width·height/cell² equal the cap, so both axes coarsen by the
    // same factor.
    if (width / cell * (height / cell) > double(kMaxWallCells))
        cell = std::sqrt(width * height / double(kMaxWallCells));
    CellRaster raster;
    // The slack keeps an exact multiple of the cell from gaining a column. sx and sy then make the
    // cells tile the frame exactly, each at most cell wide.
    raster.columns = std::max<std::int32_t>(1, std::int32_t(std::ceil(width / cell - 1e-9)));
    raster.rows = std::max<std::int32_t>(1, std::int32_t(std::ceil(height / cell - 1e-9)));
    raster.covered.assign(size_t(raster.columns) * size_t(raster.rows), 0);
    const double sx = width / raster.columns, sy = height / raster.rows;

    std::int64_t coveredCount = 0;
    // Glass parallel to the wall and at most a reveal's depth behind it covers nothing, but shows that the model
    // has a wall here: a window filling nearly the whole side must not turn it into an open side calculated whole.
    std::vector<std::uint8_t> glazed;
    for (const ScenePolygon& polygon : scene.polygons) {
        if (polygon.vertices.size() < 3)
            continue;
        // Faces wholly in front of the wall or more than a reveal behind it, or beside or above its cells, cover
        // none of them: they are most faces of a floor, and are passed over before their normal is taken.
        double nearest = 1e300, farthest = -1e300, umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
        for (const Point3D& v : polygon.vertices) {
            // d is the signed distance along the frame normal, positive in front of the wall line;
            // u is the position along the axis, and v is the vertex height.
            const double d = (v.x - f.startX) * f.normalX + (v.y - f.startY) * f.normalY;
            const double u = (v.x - f.startX) * f.axisX + (v.y - f.startY) * f.axisY;
            nearest = std::min(nearest, d), farthest = std::max(farthest, d);
            umin = std::min(umin, u), umax = std::max(umax, u);
            vmin = std::min(vmin, v.z), vmax = std::max(vmax, v.z);
        }
        const double i0 = std::max(std::floor((umin - f.minU) / sx), 0.0);
        const double i1 = std::min(std::floor((umax - f.minU) / sx), double(raster.columns - 1));
        const double j0 = std::max(std::floor((vmin - f.minV) / sy), 0.0);
        const double j1 = std::min(std::floor((vmax - f.minV) / sy), double(raster.rows - 1));
        // This is the vertex-range test: more than 1 m behind, more than 5 cm in front, or no cell
        // in its (u, v) box. An empty cell range shows up as i0 > i1 or j0 > j1.
        if (farthest < -1.0 || nearest > 0.05 || !(i0 <= i1) || !(j0 <= j1))
            continue;
        const bool glass = IsGlass(scene, polygon.material);
        const Point3D n = PolygonUnitNormal(polygon.vertices);
        // |cos| of at least 0.995 keeps only faces within about 5.7° of parallel, facing either
        // way.
        if (std::abs(n.x * f.normalX + n.y * f.normalY) < 0.995)
            continue;
        double distance = 0;
        for (const Point3D& v : polygon.vertices)
            distance += (v.x - f.startX) * f.normalX + (v.y - f.startY) * f.normalY;
        distance /= double(polygon.vertices.size());
        // Opaque faces must lie within ±5 cm of the wall line; glass may sit up to 1 m behind it.
        if (glass ? distance > 0.05 || distance < -1.0 : std::abs(distance) > 0.05)
            continue;
        // The glass mask is only allocated once some glass qualifies, so glazedCount stays 0 for
        // walls without glass.
        if (glass && glazed.empty())
            glazed.assign(raster.covered.size(), 0);
        std::vector<Point2D> ring;
        ring.reserve(polygon.vertices.size());
        for (const Point3D& v : polygon.vertices)
            ring.push_back({(v.x - f.startX) * f.axisX + (v.y - f.startY) * f.axisY, v.z});
        for (std::int64_t j = std::int64_t(j0); j <= std::int64_t(j1); ++j)
            for (std::int64_t i = std::int64_t(i0); i <= std::int64_t(i1); ++i) {
                const size_t k = size_t(j) * size_t(raster.columns) + size_t(i);
                std::uint8_t& c = glass ? glazed[k] : raster.covered[k];
                // A cell counts as covered when its centre lies inside the face's projection;
                // cells already marked are not tested again.
                if (!c && InsideRing(ring, {f.minU + (double(i) + 0.5) * sx, f.minV + (double(j) + 0.5) * sy})) {
                    c = 1;
                    if (!glass)
                        ++coveredCount;
                }
            }
    }
    std::int64_t glazedCount = 0;
    for (size_t k = 0; k < glazed.size(); ++k)
        glazedCount += glazed[k] && !raster.covered[k];
    const std::int64_t total = std::int64_t(raster.columns) * raster.rows;
    // The test uses integer division: 1000 × 300 cells gives a threshold of 15,000.
    if (coveredCount + glazedCount < total / 20) {
        result.pieces = {frameRect};
        return result;
    }
    result.traced = true;
    // Openings are free regions (gaps or glass) of at least 0.05 m², which is 500 cells at 1 cm.
    for (const std::int64_t size : FreeRegions(raster))
        if (double(size) * sx * sy >= 0.05)
            ++result.openingCount;

    struct Ring {
        std::vector<Point2D> points;
        double area = 0;
    };
    std::vector<Ring> rings;
    for (const std::vector<CellCorner>& traced : TraceCoveredCells(raster)) {
        std::vector<CellCorner> kept;
        const size_t n = traced.size();
        for (size_t k = 0; k < n; ++k) {
            const CellCorner& p = traced[(k + n - 1) % n];
            const CellCorner& c = traced[k];
            const CellCorner& s = traced[(k + 1) % n];
            // The cross product of the incoming and outgoing steps is zero for a straight run, so
            // only the ring's turning corners are kept.
            if (std::int64_t(s.j - c.j) * (c.i - p.i) != std::int64_t(c.j - p.j) * (s.i - c.i))
                kept.push_back(c);
        }
        if (kept.size() < 3)
            continue;
        Ring ring;
        for (const CellCorner& c : kept)
            ring.points.push_back({f.minU + c.i * sx, f.minV + c.j * sy});
        ring.area = SignedArea(ring.points);
        // Rings smaller than 4 cm² (2 × 2 cm), whether outer rings or holes, are dropped entirely,
        // reveals included.
        if (std::abs(ring.area) < 0.0004)
            continue;
        rings.push_back(std::move(ring));
    }
    std::vector<double> pieceAreas;
    // Only counter-clockwise rings of at least 0.02 m² become pieces; smaller outer rings stay in
    // rings and can still yield reveals.
    for (const Ring& ring : rings)
        if (ring.area >= 0.02) {
            Polygon2D piece;
            piece.outer = ring.points;
            result.pieces.push_back(std::move(piece));
            pieceAreas.push_back(ring.area);
        }
    // Clockwise rings are holes; each goes to the smallest piece that contains it, and a hole no
    // piece contains is dropped.
    for (const Ring& ring : rings) {
        if (ring.area > 0)
            continue;
        const Point2D first = ring.points.front();
        int chosen = -1;
        for (size_t k = 0; k < result.pieces.size(); ++k) {
            // The first corner lies on the hole's own edge, so a point nudged inward is tried
            // first, with the corner itself as a fallback.
            const bool contains = InsideRing(result.pieces[k].outer, {first.x + 1e-6, first.y + 1e-6}) ||
                                  PointInPolygon(result.pieces[k], first);
            if (contains && (chosen < 0 || pieceAreas[k] < pieceAreas[size_t(chosen)]))
                chosen = int(k);
        }
        if (chosen >= 0)
            result.pieces[size_t(chosen)].holes.push_back(ring.points);
    }
    // A side that is nearly all glass may leave no opaque piece: there is then nothing to calculate on it.
    if (result.pieces.empty() && glazedCount == 0)
        result.pieces = {frameRect};

    // Half a cell: edges closer than this to the frame's border lie on the border itself and get
    // no reveal.
    const double h = std::min(sx, sy) / 2;
    for (const Ring& ring : rings) {
        const size_t n = ring.points.size();
        for (size_t k = 0; k < n; ++k) {
            const Point2D p = ring.points[k], q = ring.points[(k + 1) % n];
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            if (length < 0.05)
                continue;
            const bool horizontal = std::abs(q.x - p.x) >= 1e-9;
            if (horizontal && (std::abs(p.y - f.minV) < h || std::abs(p.y - f.maxV) < h))
                continue;
            if (!horizontal && (std::abs(p.x - f.minU) < h || std::abs(p.x - f.maxU) < h))
                continue;
            // Because the covered cells are on each edge's left, this right-hand normal always
            // points off the solid into the opening.
            const Point2D r{(q.y - p.y) / length, -(q.x - p.x) / length};
            const Point2D m{(p.x + q.x) / 2 + 0.03 * r.x, (p.y + q.y) / 2 + 0.03 * r.y};
            const Point3D probe{f.startX + m.x * f.axisX + 0.02 * f.normalX,
                                f.startY + m.x * f.axisY + 0.02 * f.normalY, m.y};
            // The probe sits 2 cm in front of the wall plane and 3 cm into the opening, and looks
            // straight into the wall. depth is how far behind the plane the first hit lies: for
            // glass 15 cm back, t = 0.17 gives depth = 0.15.
            const double t = RayHitDistance(scene, probe, {-f.normalX, -f.normalY, 0.0});
            const double depth = t - 0.02;
            // Depths under 2 cm or over 1 m, or no hit at all, give no reveal.
            if (!(t >= 0) || depth < 0.02 || depth > 1.0)
                continue;
            SurfacePanel reveal;
            reveal.kind = PanelReveal;
            reveal.number = wallNumber;
            if (horizontal) {
                const double umin = std::min(p.x, q.x), umax = std::max(p.x, q.x);
                const Point2D a{f.startX + umin * f.axisX, f.startY + umin * f.axisY};
                const Point2D b{f.startX + umax * f.axisX, f.startY + umax * f.axisY};
                std::vector<Point2D> quad = {a,
                                             b,
                                             {b.x - depth * f.normalX, b.y - depth * f.normalY},
                                             {a.x - depth * f.normalX, a.y - depth * f.normalY}};
                if (SignedArea(quad) < 0)
                    std::reverse(quad.begin(), quad.end());
                reveal.outline.outer = quad;
                // With the opening below the edge, this is a head that faces down; with the
                // opening above, it is a sill that faces up. level is set 1 cm into the opening.
                reveal.facesDown = r.y < 0;
                reveal.level = reveal.facesDown ? p.y - 0.01 : p.y + 0.01;
                reveal.startX = a.x, reveal.startY = a.y;
                reveal.endX = b.x, reveal.endY = b.y;
            } else {
                // A jamb runs from the wall line back by depth, and its normal points along the
                // wall axis toward the opening; its origin sits 1 cm into that side.
                const double sigma = r.x > 0 ? 1.0 : -1.0;
                reveal.vertical = true;
                reveal.startX = f.startX + p.x * f.axisX;
                reveal.startY = f.startY + p.x * f.axisY;
                reveal.endX = reveal.startX - depth * f.normalX;
                reveal.endY = reveal.startY - depth * f.normalY;
                reveal.axisX = -f.normalX, reveal.axisY = -f.normalY;
                reveal.normalX = reveal.facingX = sigma * f.axisX;
                reveal.normalY = reveal.facingY = sigma * f.axisY;
                reveal.originX = reveal.startX + 0.01 * reveal.normalX;
                reveal.originY = reveal.startY + 0.01 * reveal.normalY;
                const double vmin = std::min(p.y, q.y), vmax = std::max(p.y, q.y);
                reveal.outline.outer = {{0, vmin}, {depth, vmin}, {depth, vmax}, {0, vmax}};
            }
            result.reveals.push_back(std::move(reveal));
        }
    }
    return result;
}

} // namespace Kandelor::Simulation
