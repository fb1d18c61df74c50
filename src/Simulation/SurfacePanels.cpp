/*
 * Builds the surfaces of a Zone on which illuminance is calculated and turns each into a
 * calculation plane. The Zone gets one wall panel for each outline side at least 0.2 m long, then
 * a ceiling panel and a floor panel; grid spacing follows each panel's size. It also finds a
 * ceiling height from flat scene faces over the Zone by sampling its box, and averages the
 * reflectances of the ceiling, wall and floor faces clipped to a room's box. Last, it finds the
 * wall segments that face back along a view direction, with the nearer walls hiding the farther
 * ones.
 */
#include "Simulation/SurfacePanels.hpp"

#include "LightSources/OutlineIndex.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Kandelor::Simulation {

namespace {

// Starts inverted, so the first point sets both limits; an empty ring leaves it inverted and its
// widths negative, which PanelSpacing clamps to zero.
struct Box2 {
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
};

Box2 RingBox(const std::vector<Point2D>& ring) {
    Box2 box;
    for (const Point2D& p : ring) {
        box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// Each edge adds to a vector normal to the ring whose length is twice the ring's area; it points
// along the ring's winding by the right-hand rule. Example: the unit square
// (0,0,0),(1,0,0),(1,1,0),(0,1,0) gives n.z = (1-0)(1+1) = 2, and the other edges add 0.
Point3D Newell(const std::vector<Point3D>& v) {
    Point3D n;
    for (size_t i = 0; i < v.size(); ++i) {
        const Point3D& a = v[i];
        const Point3D& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The mean of the vertices, not the area centroid; callers pass only rings of three or more
// points.
Point3D Centroid(const std::vector<Point3D>& v) {
    Point3D c;
    for (const Point3D& p : v)
        c.x += p.x, c.y += p.y, c.z += p.z;
    const double count = double(v.size());
    return {c.x / count, c.y / count, c.z / count};
}

// The part of a planar polygon inside an axis-aligned box (Sutherland-Hodgman, one face of the box at a time).
std::vector<Point3D> ClipToBox(std::vector<Point3D> ring, const Point3D& low, const Point3D& high) {
    // One pass keeps the side where coordinate >= limit (keepAbove) or <= limit, and adds the
    // crossing point where an edge changes side. Example: a at -1, b at 1, limit 0: t = -1 / (-1 -
    // 1) = 0.5, the midpoint. Once the ring has fewer than three points the loop does not run, so
    // the ring becomes empty and stays empty through the later passes.
    auto clip = [&ring](auto coordinate, double limit, bool keepAbove) {
        std::vector<Point3D> out;
        for (size_t i = 0; i < ring.size() && ring.size() >= 3; ++i) {
            const Point3D& a = ring[i];
            const Point3D& b = ring[(i + 1) % ring.size()];
            const double da = keepAbove ? coordinate(a) - limit : limit - coordinate(a);
            const double db = keepAbove ? coordinate(b) - limit : limit - coordinate(b);
            // A point exactly on the limit (da == 0) is kept and adds no crossing.
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                const double t = da / (da - db);
                out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
            }
        }
        ring = std::move(out);
    };
    const auto x = [](const Point3D& p) { return p.x; };
    const auto y = [](const Point3D& p) { return p.y; };
    const auto z = [](const Point3D& p) { return p.z; };
    // Six passes, low then high on each axis; the box is convex, so clipping one face at a time
    // gives its whole intersection.
    clip(x, low.x, true), clip(x, high.x, false);
    clip(y, low.y, true), clip(y, high.y, false);
    clip(z, low.z, true), clip(z, high.z, false);
    return ring;
}

// The probe of each side asks the outline indexed once, on the first side long enough for a panel: a Zone of many
// sides would otherwise cost sides times vertices, and one drawn finely has few such sides or none.
void IndexedWallPanels(const std::vector<Point2D>& ring, const Polygon2D& outline, std::optional<OutlineIndex>& index,
                       double floorLevel, double height, std::vector<SurfacePanel>& panels) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const Point2D a = ring[i], b = ring[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // A short side gets no panel and takes no number, so wall numbers stay consecutive.
        if (length < 0.2)
            continue;
        const double ex = (b.x - a.x) / length, ey = (b.y - a.y) / length;
        // The left normal of a→b. The probe 2 cm off the side's midpoint decides whether it points
        // into the outline; if not, the normal is flipped. Walls therefore face the Zone whatever
        // the ring's winding. Example: a (0,0), b (4,0): the normal is (0,1) and the probe is (2,
        // 0.02).
        double nx = -ey, ny = ex;
        const Point2D probe{(a.x + b.x) / 2 + 0.02 * nx, (a.y + b.y) / 2 + 0.02 * ny};
        // The index is built only on the first side long enough, and the optional carries it
        // across the outer ring and every hole.
        if (!index)
            index = OutlineIndexFor(outline);
        if (!PointInPolygon(*index, probe))
            nx = ey, ny = -ex;
        SurfacePanel panel;
        panel.kind = PanelWall;
        // Counts every panel already in the list, so numbers are positions from 1 only while walls
        // come first, as ZoneSurfacePanels lays them.
        panel.number = static_cast<std::int32_t>(panels.size()) + 1;
        // The outline uses distance along the side and absolute height, from floorLevel up to
        // floorLevel + height.
        panel.outline.outer = {
            {0, floorLevel}, {length, floorLevel}, {length, floorLevel + height}, {0, floorLevel + height}};
        panel.vertical = true;
        // The calculation plane's origin lies 1 cm into the room, while start and end stay on the
        // side itself, where PanelToWorld places points.
        panel.originX = a.x + 0.01 * nx;
        panel.originY = a.y + 0.01 * ny;
        panel.axisX = ex, panel.axisY = ey;
        panel.normalX = nx, panel.normalY = ny;
        panel.startX = a.x, panel.startY = a.y;
        panel.endX = b.x, panel.endY = b.y;
        panel.facingX = nx, panel.facingY = ny;
        panels.push_back(std::move(panel));
    }
}

} // namespace

void WallPanels(const std::vector<Point2D>& ring, const Polygon2D& outline, double floorLevel, double height,
                std::vector<SurfacePanel>& panels) {
    // A fresh index for each call; it stays empty when no side reaches 0.2 m.
    std::optional<OutlineIndex> index;
    IndexedWallPanels(ring, outline, index, floorLevel, height, panels);
}

std::vector<SurfacePanel> ZoneSurfacePanels(const Polygon2D& outline, double floorLevel, double height) {
    std::vector<SurfacePanel> panels;
    // The negated test also rejects a NaN height.
    if (outline.outer.size() < 3 || !(height > 0))
        return panels;
    std::optional<OutlineIndex> index;
    IndexedWallPanels(outline.outer, outline, index, floorLevel, height, panels);
    for (const auto& hole : outline.holes)
        if (hole.size() >= 3)
            IndexedWallPanels(hole, outline, index, floorLevel, height, panels);
    // Order: outer walls, then hole walls, then the ceiling and the floor.
    SurfacePanel ceiling;
    ceiling.kind = PanelCeiling;
    ceiling.outline = outline;
    ceiling.facesDown = true;
    // The ceiling plane lies 1 cm below the ceiling and the floor plane 1 cm above the floor.
    // PanelToWorld adds back the same centimetre, so panel points fall on floorLevel + height and
    // floorLevel.
    ceiling.level = floorLevel + height - 0.01;
    panels.push_back(ceiling);
    SurfacePanel floor;
    floor.kind = PanelFloor;
    floor.outline = outline;
    floor.level = floorLevel + 0.01;
    panels.push_back(std::move(floor));
    return panels;
}

// Aims at about 300 cells over the outline's box, clamped to 0.2–0.5 m. Example: 10 × 6 m gives
// sqrt(60 / 300) = 0.447; 20 × 15 m gives 1.0, clamped to 0.5. For a vertical panel the box is the
// side's length by the wall's height; an empty outline gives 0, so 0.2.
double PanelSpacing(const Polygon2D& outline) {
    const Box2 box = RingBox(outline.outer);
    const double w = std::max(box.maxX - box.minX, 0.0), h = std::max(box.maxY - box.minY, 0.0);
    const double s = std::sqrt(w * h / 300.0);
    return s > 0.5 ? 0.5 : s < 0.2 ? 0.2 : s;
}

double PanelWallOffset(const SurfacePanel& panel, double wallOffset) {
    // Reveals are narrow, so their offset is at most 1 cm.
    return panel.kind == PanelReveal ? std::min(wallOffset, 0.01) : wallOffset;
}

CalculationPlane PanelCalculationPlane(const SurfacePanel& panel, const std::string& name, double wallOffset) {
    GridOptions options = SurfaceGridOptions(PanelWallOffset(panel, wallOffset), PanelSpacing(panel.outline));
    if (panel.kind == PanelReveal) {
        const Box2 box = RingBox(panel.outline.outer);
        // A reveal aims at about 40 cells, clamped to 0.02–0.1 m. Example: 0.1 × 1 m gives
        // sqrt(0.1 / 40) = 0.05.
        const double s = std::sqrt((box.maxY - box.minY) * (box.maxX - box.minX) / 40.0);
        options.spacing = s > 0.1 ? 0.1 : s < 0.02 ? 0.02 : s;
    }
    CalculationPlane plane;
    plane.name = name;
    plane.vertical = panel.vertical;
    plane.facesDown = panel.facesDown;
    plane.originX = panel.originX, plane.originY = panel.originY;
    plane.axisX = panel.axisX, plane.axisY = panel.axisY;
    plane.normalX = panel.normalX, plane.normalY = panel.normalY;
    // A vertical outline already holds absolute heights, so it is passed level 0.
    plane.grid = CalculationGridFor(panel.outline, panel.vertical ? 0.0 : panel.level, options);
    return plane;
}

SurfaceRequirement SurfaceRequirementDefaults(const std::string& category) {
    SurfaceRequirement requirement;
    requirement.wallEm = 50.0;
    requirement.ceilingEm = 30.0;
    requirement.u0 = 0.1;
    // Categories are matched as exact strings; any other one, an empty one included, keeps 50 lx
    // for walls, 30 lx for ceilings and u0 0.1.
    if (category == "Escritórios" || category == "Construções educacionais" ||
        category == "Locais de assistência médica") {
        requirement.wallEm = 75.0;
        requirement.ceilingEm = 50.0;
    }
    return requirement;
}

CeilingDetection DetectCeiling(const Polygon2D& outline, double floorLevel, const std::vector<ScenePolygon>& polygons) {
    CeilingDetection result;
    if (outline.outer.size() < 3)
        return result;
    struct Candidate {
        Polygon2D plan;
        double z = 0.0;
    };
    // Only faces whose plan box meets the Zone's can cover one of its samples: on a floor of many rooms the others
    // are most of the scene, and testing every sample against them made the rooms' detection grow as their square.
    const Box2 box = RingBox(outline.outer);
    std::vector<Candidate> candidates;
    for (const ScenePolygon& polygon : polygons) {
        if (polygon.vertices.size() < 3)
            continue;
        const double z = polygon.vertices.front().z;
        // Only faces whose first vertex is at least 1.8 m above the floor can be a ceiling; the
        // negated test also drops a NaN height.
        if (!(z >= floorLevel + 1.8))
            continue;
        Box2 plan;
        bool flat = true;
        for (const Point3D& v : polygon.vertices) {
            // All vertices must lie within 2 mm of the first one's height, so sloped or vertical
            // faces are dropped.
            flat = flat && std::abs(v.z - z) < 0.002;
            plan.minX = std::min(plan.minX, v.x), plan.maxX = std::max(plan.maxX, v.x);
            plan.minY = std::min(plan.minY, v.y), plan.maxY = std::max(plan.maxY, v.y);
        }
        if (!flat || plan.maxX < box.minX || plan.minX > box.maxX || plan.maxY < box.minY || plan.minY > box.maxY)
            continue;
        Candidate candidate;
        candidate.z = z;
        for (const Point3D& v : polygon.vertices)
            candidate.plan.outer.push_back({v.x, v.y});
        candidates.push_back(std::move(candidate));
    }
    if (candidates.empty())
        return result;
    // A slab drawn with many vertices asks its edges' index: every sample walked them all.
    std::vector<std::optional<OutlineIndex>> indexed(candidates.size());
    // Only faces of more than 64 vertices are indexed; smaller ones are tested directly.
    for (size_t c = 0; c < candidates.size(); ++c)
        if (candidates[c].plan.outer.size() > 64)
            indexed[c] = OutlineIndexFor(candidates[c].plan);
    std::map<long long, int> counts;
    int inside = 0, covered = 0;
    const OutlineIndex zone = OutlineIndexFor(outline);
    // Samples the centres of a 24 × 24 grid over the Zone's box; only samples inside the outline
    // count.
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j) {
            const Point2D p{box.minX + (i + 0.5) * (box.maxX - box.minX) / 24,
                            box.minY + (j + 0.5) * (box.maxY - box.minY) / 24};
            if (!PointInPolygon(zone, p))
                continue;
            ++inside;
            const Candidate* lowest = nullptr;
            for (size_t c = 0; c < candidates.size(); ++c) {
                const Candidate& candidate = candidates[c];
                // Height is tested first, so the containment test runs only for a face lower than
                // the one found so far. The sample takes the lowest covering face.
                if ((lowest == nullptr || candidate.z < lowest->z) &&
                    (indexed[c] ? PointInPolygon(*indexed[c], p) : PointInPolygon(candidate.plan, p)))
                    lowest = &candidate;
            }
            if (lowest) {
                ++covered;
                // Heights are tallied in whole centimetres. Example: 2.704 m counts under 270.
                ++counts[std::llround(lowest->z * 100.0)];
            }
        }
    if (inside == 0 || covered == 0)
        return result;
    long long winner = 0;
    int best = 0;
    for (const auto& [centimetres, count] : counts)
        if (count > best) { // ascending keys: on equal counts the lower height stays
            best = count;
            winner = centimetres;
        }
    // Coverage is the winning height's share of the inside samples; below one half nothing is
    // found, though coverage is still returned.
    result.coverage = double(best) / double(inside);
    if (result.coverage < 0.5)
        return result;
    result.found = true;
    double height = double(winner) / 100.0;
    // Just over half a centimetre: a face that rounded into the winning key lies at most 0.005 m
    // from it. So the height is snapped to the nearest exact face height. Example: winner 270,
    // faces at 2.704 and 2.698 give 2.698.
    double closest = 0.0051;
    for (const Candidate& c : candidates) {
        const double distance = std::abs(c.z - double(winner) / 100.0);
        if (distance < closest) {
            closest = distance;
            height = c.z;
        }
    }
    // Returned relative to the floor.
    result.height = height - floorLevel;
    return result;
}

void RoomReflectances(const Scene& scene, double minX, double minY, double maxX, double maxY, double floorLevel,
                      double height, double splitHeight, RoomReflectanceValues& values) {
    // Only the faces the room's occupants see count: a floor faces up and a ceiling down, a wall looks into the
    // room; each counts with its part over the room. Classing by height alone took the underside of the wall
    // bases resting on the slab for floor and the top of the walls for ceiling, and a slab or a wall face running
    // past several rooms, whose middle lies in one of them, was missing from all the others.
    constexpr double kMargin = 0.3, kProbe = 0.05;
    const double centreX = (minX + maxX) / 2, centreY = (minY + maxY) / 2;
    double area[3] = {0, 0, 0}, weighted[3] = {0, 0, 0}; // ceiling, walls, floor
    for (const ScenePolygon& polygon : scene.polygons) {
        // Faces without a valid material index, or with glass, add nothing.
        if (polygon.vertices.size() < 3 || polygon.material < 0 || size_t(polygon.material) >= scene.materials.size())
            continue;
        const Material& material = scene.materials[size_t(polygon.material)];
        if (material.glass)
            continue;
        // Faces wholly beside the room's box give nothing: the many sides of a slab drawn finely are not clipped.
        Box2 plan;
        double lowest = 1e30, highest = -1e30;
        for (const Point3D& v : polygon.vertices) {
            plan.minX = std::min(plan.minX, v.x), plan.maxX = std::max(plan.maxX, v.x);
            plan.minY = std::min(plan.minY, v.y), plan.maxY = std::max(plan.maxY, v.y);
            lowest = std::min(lowest, v.z), highest = std::max(highest, v.z);
        }
        if (plan.maxX < minX - kMargin || plan.minX > maxX + kMargin || plan.maxY < minY - kMargin ||
            plan.minY > maxY + kMargin)
            continue;
        const Point3D n = Newell(polygon.vertices);
        const double a = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A face of zero or NaN area is skipped.
        if (!(a > 0))
            continue;
        const double nz = n.z / a;
        int k = -1;
        std::vector<Point3D> piece;
        // A face counts as a wall when |nz| < 0.3 and as a floor or ceiling when |nz| >= 0.7;
        // sloped faces between the two are ignored.
        if (std::abs(nz) < 0.3) {
            // A wall must reach strictly between the floor and the ceiling heights.
            if (lowest >= floorLevel + height || highest <= floorLevel)
                continue; // at most an edge on the room's floor or ceiling
            // Walls are cut to the room's height and to its plan box widened by 0.3 m, so a wall
            // standing on the box edge keeps its part.
            piece = ClipToBox(polygon.vertices, {minX - kMargin, minY - kMargin, floorLevel},
                              {maxX + kMargin, maxY + kMargin, floorLevel + height});
            if (piece.size() < 3)
                continue;
            const Point3D c = Centroid(piece);
            const double hx = n.x / a, hy = n.y / a;
            // A wall counts when a point 5 cm along its normal from its clipped centroid lies
            // strictly inside the room's box, or when it faces the box centre. Example: a wall at
            // x = maxX facing −x probes at maxX − 0.05, inside.
            const bool probeInside = c.x + kProbe * hx > minX && c.x + kProbe * hx < maxX && c.y + kProbe * hy > minY &&
                                     c.y + kProbe * hy < maxY;
            const bool facesCentre = hx * (centreX - c.x) + hy * (centreY - c.y) > 0;
            if (!probeInside && !facesCentre)
                continue;
            k = 1;
        } else if (std::abs(nz) >= 0.7) {
            const Point3D c = Centroid(polygon.vertices);
            if (c.z < floorLevel - kMargin || c.z > floorLevel + height + kMargin)
                continue;
            // Below the split height only up-facing faces count, as floor; above it only
            // down-facing ones, as ceiling.
            const bool low = c.z < floorLevel + splitHeight;
            if (low && nz > 0)
                k = 2;
            else if (!low && nz < 0)
                k = 0;
            else
                continue;
            // Floors and ceilings are cut to the room's plan box exactly, with no margin and at
            // any height.
            piece = ClipToBox(polygon.vertices, {minX, minY, -1e30}, {maxX, maxY, 1e30});
            if (piece.size() < 3)
                continue;
        } else {
            continue;
        }
        const Point3D pn = Newell(piece);
        const double pieceArea = std::sqrt(pn.x * pn.x + pn.y * pn.y + pn.z * pn.z);
        area[k] += pieceArea;
        // The weights sum to 1, so a grey material with r = g = b contributes its own value.
        // Newell lengths are twice the areas, but the factor cancels in the means below.
        weighted[k] += pieceArea * (0.265 * material.r + 0.67 * material.g + 0.065 * material.b);
    }
    // A class with no area leaves its value and flag as the caller set them.
    if (area[0] > 0)
        values.ceiling = weighted[0] / area[0], values.hasCeiling = true;
    if (area[1] > 0)
        values.walls = weighted[1] / area[1], values.hasWalls = true;
    if (area[2] > 0)
        values.floor = weighted[2] / area[2], values.hasFloor = true;
}

std::vector<FacingWallSegment> FacingWallSegments(const std::vector<SurfacePanel>& panels, Point2D origin, double axisX,
                                                  double axisY, double width, double viewX, double viewY,
                                                  double depthLimit) {
    struct Candidate {
        FacingWallSegment segment;
        double lo = 0, hi = 0;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < panels.size(); ++i) {
        const SurfacePanel& panel = panels[i];
        if (panel.kind != PanelWall)
            continue;
        const double along = panel.axisX * axisX + panel.axisY * axisY;
        // Keeps only walls within cos 0.9995 of parallel to the axis whose facing points back
        // against the view direction.
        if (std::abs(along) < 0.9995 || panel.facingX * viewX + panel.facingY * viewY > -0.9995)
            continue;
        FacingWallSegment s;
        s.panelIndex = i;
        // A wall running against the axis is read from its end with its axis flipped, so its
        // parameter grows with u.
        const bool reversed = along < 0;
        s.startX = reversed ? panel.endX : panel.startX;
        s.startY = reversed ? panel.endY : panel.startY;
        s.axisX = reversed ? -panel.axisX : panel.axisX;
        s.axisY = reversed ? -panel.axisY : panel.axisY;
        s.normalX = panel.facingX;
        s.normalY = panel.facingY;
        s.axisCosine = std::abs(along);
        // u0 is the wall start's coordinate along the axis. The span is clipped to [0, width] and
        // must stay at least 0.2 m. Example: origin (0,0), axis (1,0), wall from x = −1 to 3,
        // width 2: u0 = −1, lo 0, hi 2.
        s.u0 = (s.startX - origin.x) * axisX + (s.startY - origin.y) * axisY;
        const double length = std::hypot(panel.endX - panel.startX, panel.endY - panel.startY);
        const double lo = std::max(s.u0, 0.0), hi = std::min(s.u0 + s.axisCosine * length, width);
        if (hi - lo < 0.2)
            continue;
        // Depth is measured at the middle of the visible span along the view direction. It must be
        // positive, and within depthLimit when that is positive.
        const double t = ((lo + hi) / 2 - s.u0) / s.axisCosine;
        const Point2D p{s.startX + t * s.axisX, s.startY + t * s.axisY};
        s.depth = (p.x - origin.x) * viewX + (p.y - origin.y) * viewY;
        if (!(s.depth > 0) || (depthLimit > 0 && s.depth > depthLimit))
            continue;
        candidates.push_back({s, lo, hi});
    }
    // Nearest first; the stable sort keeps panel order for equal depths.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.segment.depth < b.segment.depth; });
    std::vector<std::pair<double, double>> accepted;
    std::vector<FacingWallSegment> segments;
    for (const Candidate& c : candidates) {
        // Each candidate loses whatever nearer walls' full ranges cover, since accepted stores
        // c.lo..c.hi even when that wall was itself partly hidden. Example: a nearer wall over
        // [0.5, 1.5] leaves a farther [0, 2] as [0, 0.5] and [1.5, 2].
        std::vector<std::pair<double, double>> pieces = {{c.lo, c.hi}};
        for (const auto& [p, q] : accepted) {
            std::vector<std::pair<double, double>> next;
            for (const auto& [a, b] : pieces) {
                if (q <= a || b <= p) {
                    next.push_back({a, b});
                    continue;
                }
                if (a < p)
                    next.push_back({a, p});
                if (q < b)
                    next.push_back({q, b});
            }
            pieces = std::move(next);
        }
        for (const auto& [a, b] : pieces)
            if (b - a >= 0.2) {
                FacingWallSegment s = c.segment;
                s.t0 = (a - s.u0) / s.axisCosine;
                s.t1 = (b - s.u0) / s.axisCosine;
                segments.push_back(s);
            }
        accepted.push_back({c.lo, c.hi});
    }
    // The result is ordered by where each segment starts along the axis.
    std::stable_sort(segments.begin(), segments.end(), [](const FacingWallSegment& a, const FacingWallSegment& b) {
        return a.u0 + a.t0 * a.axisCosine < b.u0 + b.t0 * b.axisCosine;
    });
    return segments;
}

} // namespace Kandelor::Simulation
