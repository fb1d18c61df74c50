#include "Simulation/SolidBodies.hpp"

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/DisjointSets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <tuple>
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

// An edge of a face between two distinct points, as vertex ids with the smaller first.
struct FaceEdge {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t face = 0;
};

// The edges of the faces of three points or more, sorted so that the faces sharing an edge follow one another.
// Sorting flat lists keeps a slab of hundreds of thousands of vertices to a fraction of a second and of the memory
// a map of its edges would take.
std::vector<FaceEdge> SortedEdges(const std::vector<std::vector<Point3D>>& faces) {
    std::vector<std::pair<Key, std::uint32_t>> corners;
    for (const std::vector<Point3D>& ring : faces)
        if (ring.size() >= 3)
            for (const Point3D& p : ring)
                corners.push_back({KeyOf(p), static_cast<std::uint32_t>(corners.size())});
    std::sort(corners.begin(), corners.end());
    std::vector<std::uint32_t> vertexOf(corners.size());
    std::uint32_t vertex = 0;
    for (std::size_t c = 0; c < corners.size(); ++c) {
        if (c > 0 && corners[c].first != corners[c - 1].first)
            ++vertex;
        vertexOf[corners[c].second] = vertex;
    }
    std::vector<FaceEdge> edges;
    edges.reserve(corners.size());
    std::size_t first = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t n = faces[f].size();
        if (n < 3)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t a = vertexOf[first + i], b = vertexOf[first + (i + 1) % n];
            if (a == b)
                continue;
            if (b < a)
                std::swap(a, b);
            edges.push_back({a, b, static_cast<std::uint32_t>(f)});
        }
        first += n;
    }
    std::sort(edges.begin(), edges.end(), [](const FaceEdge& x, const FaceEdge& y) {
        return std::tie(x.a, x.b, x.face) < std::tie(y.a, y.b, y.face);
    });
    return edges;
}

bool SameEdge(const FaceEdge& x, const FaceEdge& y) {
    return x.a == y.a && x.b == y.b;
}

// Whether every edge borders an even number of faces.
bool EvenEdges(const std::vector<FaceEdge>& edges) {
    for (std::size_t e = 0; e < edges.size();) {
        std::size_t run = e + 1;
        while (run < edges.size() && SameEdge(edges[run], edges[e]))
            ++run;
        if ((run - e) % 2 != 0)
            return false;
        e = run;
    }
    return true;
}

// Faces joined by an edge, as ids 0, 1, ... in the order of their first face.
std::vector<std::uint32_t> ShellsOf(std::size_t faceCount, const std::vector<FaceEdge>& edges) {
    DisjointSets<std::uint32_t> faces(faceCount);
    for (std::size_t e = 1; e < edges.size(); ++e)
        if (SameEdge(edges[e], edges[e - 1]))
            faces.Join(edges[e].face, edges[e - 1].face);
    std::vector<std::uint32_t> shells(faceCount);
    std::vector<std::uint32_t> idOfRoot(faceCount, UINT32_MAX);
    std::uint32_t count = 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t& id = idOfRoot[faces.Find(f)];
        if (id == UINT32_MAX)
            id = count++;
        shells[f] = id;
    }
    return shells;
}

std::uint32_t ShellCount(const SolidBody& body) {
    std::uint32_t count = 1;
    for (const std::uint32_t shell : body.shellOfFace)
        count = std::max(count, shell + 1);
    return count;
}

std::uint32_t ShellOf(const SolidBody& body, std::size_t face) {
    return face < body.shellOfFace.size() ? body.shellOfFace[face] : 0u;
}

// A direction no model edge or face is likely to run along, so that a ray from a point never grazes one.
constexpr Point3D kRayDirection{0.5281, 0.7093, 0.4669};

// Whether the point lies inside the shell of these faces, by its ray's crossings.
bool InsideShell(const std::vector<std::vector<Point3D>>& faces, const std::vector<std::uint32_t>& shellFaces,
                 const Point3D& point) {
    bool odd = false;
    for (const std::uint32_t f : shellFaces)
        if (RayCrossesFace(point, kRayDirection, faces[f]))
            odd = !odd;
    return odd;
}

// Bodies of more faces than this keep their faces' boxes in the index.
constexpr std::size_t kBoxedFaces = 64;
// The cells of the plan grid that finds the shells around a shell, at most along each side.
constexpr double kMaxShellCells = 256.0;

// What each shell adds to the matter inside it. A shell's faces look out of the volume it encloses when its signed
// volume is positive. A shell inside another (every corner of it inside the other; the smallest such other is its
// parent) that looks the other way than its parent is a cavity of it; one that looks the same way is matter in
// matter. A shell inside no other encloses matter whichever way it looks: a flipped body is still a body.
std::vector<std::int8_t> ShellWindings(const std::vector<std::vector<Point3D>>& faces,
                                       const std::vector<std::uint32_t>& shellOfFace, std::uint32_t shellCount) {
    if (shellCount <= 1)
        return {};
    struct Shell {
        std::vector<std::uint32_t> faces;
        Point3D min, max;
        Point3D reference; // volumes are summed from a corner of the shell, not from the model's far origin
        double volume = 0.0;
    };
    std::vector<Shell> shells(shellCount);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        Shell& shell = shells[shellOfFace[f]];
        if (shell.faces.empty())
            shell.min = shell.max = shell.reference = faces[f].front();
        shell.faces.push_back(f);
        for (const Point3D& p : faces[f]) {
            shell.min = {std::min(shell.min.x, p.x), std::min(shell.min.y, p.y), std::min(shell.min.z, p.z)};
            shell.max = {std::max(shell.max.x, p.x), std::max(shell.max.y, p.y), std::max(shell.max.z, p.z)};
        }
        // Divergence theorem over a plane face: (a point of it) . (its area vector) / 3; Newell's normal is twice
        // the area vector.
        shell.volume += Dot(Sub(faces[f].front(), shell.reference), RingNormal(faces[f])) / 6.0;
    }
    auto within = [](const Shell& inner, const Shell& outer) {
        return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z &&
               inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
    };
    // A shell's parent covers the corner of its box: each shell is asked only about the shells whose plan boxes
    // cover the cell of that corner, so an element of thousands of small shells (a model's fittings) stays cheap.
    Point3D low = shells.front().min, high = shells.front().max;
    for (const Shell& shell : shells) {
        low = {std::min(low.x, shell.min.x), std::min(low.y, shell.min.y), 0.0};
        high = {std::max(high.x, shell.max.x), std::max(high.y, shell.max.y), 0.0};
    }
    const double cell = std::max({std::sqrt((high.x - low.x) * (high.y - low.y) / double(shellCount)),
                                  (high.x - low.x) / kMaxShellCells, (high.y - low.y) / kMaxShellCells, 1e-9});
    const std::int64_t nx = std::int64_t((high.x - low.x) / cell) + 1, ny = std::int64_t((high.y - low.y) / cell) + 1;
    auto cellOf = [&](double v, double origin, std::int64_t count) {
        return std::clamp<std::int64_t>(std::int64_t((v - origin) / cell), 0, count - 1);
    };
    std::vector<std::vector<std::uint32_t>> covering(std::size_t(nx * ny));
    for (std::uint32_t a = 0; a < shellCount; ++a)
        for (std::int64_t j = cellOf(shells[a].min.y, low.y, ny); j <= cellOf(shells[a].max.y, low.y, ny); ++j)
            for (std::int64_t i = cellOf(shells[a].min.x, low.x, nx); i <= cellOf(shells[a].max.x, low.x, nx); ++i)
                covering[std::size_t(j * nx + i)].push_back(a);
    std::vector<std::int64_t> parent(shellCount, -1);
    for (std::uint32_t s = 0; s < shellCount; ++s)
        for (const std::uint32_t a :
             covering[std::size_t(cellOf(shells[s].min.y, low.y, ny) * nx + cellOf(shells[s].min.x, low.x, nx))]) {
            const Shell &inner = shells[s], &outer = shells[a];
            if (a == s || !(std::abs(outer.volume) > std::abs(inner.volume)) || !within(inner, outer))
                continue;
            if (parent[s] >= 0 && !(std::abs(outer.volume) < std::abs(shells[std::size_t(parent[s])].volume)))
                continue;
            const bool inside = std::all_of(inner.faces.begin(), inner.faces.end(), [&](std::uint32_t f) {
                return std::all_of(faces[f].begin(), faces[f].end(),
                                   [&](const Point3D& p) { return InsideShell(faces, outer.faces, p); });
            });
            if (inside)
                parent[s] = a;
        }
    // Parents enclose more than their children: the larger shells are settled first.
    std::vector<std::uint32_t> order(shellCount);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::abs(shells[a].volume) > std::abs(shells[b].volume);
    });
    std::vector<std::int8_t> winding(shellCount, 1);
    for (const std::uint32_t s : order)
        if (parent[s] >= 0) {
            const std::size_t p = std::size_t(parent[s]);
            const bool sameWay = (shells[s].volume < 0.0) == (shells[p].volume < 0.0);
            winding[s] = static_cast<std::int8_t>(sameWay ? winding[p] : -winding[p]);
        }
    return winding;
}

// Boundary tolerance of the section tests, as the outline's own edge rule.
constexpr double kOnFace = kOnEdgeTolerance;
// Heights within this of a plane's level count as at the level (metres): a desk's top modelled at 0.75 m meets a
// work plane at 0.75 m whatever the rounding of the storey's level.
constexpr double kTouch = 1e-6;
// A column's footprint holds from 2 cm below its bottom to 2 cm above its top.
constexpr double kColumnReach = 0.02;
// Boxes over more cells than this are kept apart from the cells' lists.
constexpr std::int64_t kWideCells = 64;
constexpr std::int32_t kMaxIndexCells = 1024;

// One piece of a body's cut at a level, in plan, with the shell it bounds.
struct SectionSegment {
    Point2D a;
    Point2D b;
    std::uint32_t shell = 0;
};

// A plane's own frame: u and v across it (its grid's coordinates), w off it; solids are cut at w = cut.
struct CutFrame {
    Point3D origin;
    Point3D u{1.0, 0.0, 0.0};
    Point3D v{0.0, 1.0, 0.0};
    Point3D w{0.0, 0.0, 1.0};
    double cut = 0.0;
};

Point3D Local(const CutFrame& frame, const Point3D& p) {
    const Point3D d = Sub(p, frame.origin);
    return {Dot(d, frame.u), Dot(d, frame.v), Dot(d, frame.w)};
}

// The frame of the plane's points, cut just where they look. A horizontal plane keeps the model's own coordinates,
// its grid's; a vertical one runs u along its axis from its origin, v up (absolute heights, as its grid) and w
// towards where its points look.
CutFrame FrameOf(const CalculationPlane& plane) {
    CutFrame frame;
    if (!plane.vertical) {
        frame.cut = plane.facesDown ? plane.grid.z - kTouch : plane.grid.z + kTouch;
        return frame;
    }
    frame.origin = {plane.originX, plane.originY, 0.0};
    frame.u = {plane.axisX, plane.axisY, 0.0};
    frame.v = {0.0, 0.0, 1.0};
    const double side = plane.normalY * plane.axisX - plane.normalX * plane.axisY < 0.0 ? -1.0 : 1.0;
    frame.w = {-side * plane.axisY, side * plane.axisX, 0.0};
    frame.cut = kTouch;
    return frame;
}

// Where an edge crosses the cut, computed from its ends in one order so that both faces sharing the edge get the
// same point and the cut's loops close exactly.
Point2D EdgeCrossing(Point3D p, Point3D q, double cut) {
    if (std::tie(q.x, q.y, q.z) < std::tie(p.x, p.y, p.z))
        std::swap(p, q);
    const double t = std::clamp((cut - p.z) / (q.z - p.z), 0.0, 1.0);
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

// The body cut by the frame's plane, in the frame's (u, v): each face's stretches inside it along the cut's line. A
// vertex counts beyond the cut only when strictly beyond, so every ring crosses an even number of times and a face
// lying in the cut adds nothing.
void AppendSection(const SolidBody& body, const std::vector<SolidIndex::FaceBox>& faceBoxes, const CutFrame& frame,
                   std::vector<SectionSegment>& segments) {
    std::vector<Point3D> ring;
    std::vector<Point2D> crossings;
    const Point3D reach{std::abs(frame.w.x) / 2, std::abs(frame.w.y) / 2, std::abs(frame.w.z) / 2};
    for (std::size_t f = 0; f < body.faces.size(); ++f) {
        // Most faces of a large body lie on one side of the cut: the box settles it, then the vertices' distance off
        // the plane before the rest of their coordinates.
        if (f < faceBoxes.size()) {
            const SolidIndex::FaceBox& box = faceBoxes[f];
            const Point3D centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
            const double w = Dot(Sub(centre, frame.origin), frame.w);
            const double half = Dot(Sub(box.max, box.min), reach);
            if (w + half <= frame.cut - kOnFace || w - half > frame.cut + kOnFace)
                continue;
        }
        const std::vector<Point3D>& face = body.faces[f];
        const auto beyond = [&frame](const Point3D& p) { return Dot(Sub(p, frame.origin), frame.w) > frame.cut; };
        const bool first = !face.empty() && beyond(face.front());
        if (std::all_of(face.begin(), face.end(), [&](const Point3D& p) { return beyond(p) == first; }))
            continue;
        ring.clear();
        for (const Point3D& p : face)
            ring.push_back(Local(frame, p));
        crossings.clear();
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point3D& p = ring[i];
            const Point3D& q = ring[(i + 1) % ring.size()];
            if ((p.z > frame.cut) != (q.z > frame.cut))
                crossings.push_back(EdgeCrossing(p, q, frame.cut));
        }
        if (crossings.size() < 2)
            continue;
        // The crossings lie on one line: in order along it, they pair into the face's stretches (a bridged hole's
        // two crossings close up between them).
        const auto [minX, maxX] = std::minmax_element(crossings.begin(), crossings.end(),
                                                      [](const Point2D& a, const Point2D& b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(crossings.begin(), crossings.end(),
                                                      [](const Point2D& a, const Point2D& b) { return a.y < b.y; });
        if (maxX->x - minX->x >= maxY->y - minY->y)
            std::sort(crossings.begin(), crossings.end(), [](const Point2D& a, const Point2D& b) { return a.x < b.x; });
        else
            std::sort(crossings.begin(), crossings.end(), [](const Point2D& a, const Point2D& b) { return a.y < b.y; });
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
            segments.push_back({crossings[k], crossings[k + 1], ShellOf(body, f)});
    }
}

// A column cut by a vertical plane: the rectangle of its plan ring's stretch on the cut's line, between its levels
// as the index widened them.
void AppendColumnSection(const std::vector<Point2D>& outline, double bottom, double top, const CutFrame& frame,
                         std::vector<SectionSegment>& segments) {
    double low = 0.0, high = 0.0;
    bool crossed = false;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point3D p = Local(frame, {outline[i].x, outline[i].y, 0.0});
        const Point3D q = Local(frame, {outline[(i + 1) % outline.size()].x, outline[(i + 1) % outline.size()].y, 0.0});
        if ((p.z > frame.cut) == (q.z > frame.cut))
            continue;
        const double u = EdgeCrossing(p, q, frame.cut).x;
        low = crossed ? std::min(low, u) : u;
        high = crossed ? std::max(high, u) : u;
        crossed = true;
    }
    if (!crossed)
        return;
    const Point2D a{low, bottom}, b{high, bottom}, c{high, top}, d{low, top};
    segments.insert(segments.end(), {{a, b, 0}, {b, c, 0}, {c, d, 0}, {d, a, 0}});
}

// Node index range [first, last] of one grid axis whose coordinates may lie within [low, high].
std::pair<std::int32_t, std::int32_t> NodeRange(double origin, double step, std::int32_t count, double low,
                                                double high) {
    if (!(step > 0.0) || count <= 0)
        return {0, -1};
    const double first = std::floor((low - origin) / step), last = std::ceil((high - origin) / step);
    if (!(first <= last) || last < 0.0 || first > double(count - 1))
        return {0, -1};
    return {static_cast<std::int32_t>(std::max(first, 0.0)),
            static_cast<std::int32_t>(std::min(last, double(count - 1)))};
}

// Clears the calculated nodes in the cut's matter (inside the loops of its shells, even-odd per shell, each shell
// adding its winding; a node on a loop inside) or nearer to a loop than margin less the face tolerance. Returns how
// many were cleared.
std::size_t LeaveOutSection(CalculationGrid& grid, const std::vector<SectionSegment>& segments,
                            const std::vector<std::int8_t>& windings, std::uint32_t shellCount, double margin) {
    if (segments.empty())
        return 0;
    std::size_t leftOut = 0;
    const std::size_t nx = static_cast<std::size_t>(grid.nx);
    auto clear = [&](std::int32_t i, std::int32_t j) {
        const std::size_t k = static_cast<std::size_t>(j) * nx + static_cast<std::size_t>(i);
        if (k >= grid.calculationMask.size() || !grid.calculationMask[k])
            return;
        grid.calculationMask[k] = false;
        if (k < grid.statisticsMask.size())
            grid.statisticsMask[k] = false;
        ++leftOut;
    };

    double minX = segments.front().a.x, maxX = minX, minY = segments.front().a.y, maxY = minY;
    for (const SectionSegment& s : segments)
        for (const Point2D& p : {s.a, s.b}) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }

    // Inside: the crossings of each node row, per shell, pair into the stretches the row runs inside that shell;
    // a node is in matter where the windings of the stretches over it add up above 0.
    const auto [row0, row1] = NodeRange(grid.y0, grid.dy, grid.ny, minY - kOnFace, maxY + kOnFace);
    std::vector<std::vector<double>> crossings(shellCount);
    std::vector<std::int32_t> depth(nx, 0);
    for (std::int32_t j = row0; j <= row1; ++j) {
        const double y = grid.y0 + j * grid.dy;
        for (std::vector<double>& list : crossings)
            list.clear();
        for (const SectionSegment& s : segments)
            if ((s.a.y > y) != (s.b.y > y) && s.shell < shellCount)
                crossings[s.shell].push_back(s.a.x + (y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y));
        std::int32_t first = grid.nx, last = -1;
        for (std::uint32_t shell = 0; shell < shellCount; ++shell) {
            std::vector<double>& list = crossings[shell];
            const std::int32_t winding = shell < windings.size() ? windings[shell] : 1;
            std::sort(list.begin(), list.end());
            for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
                const auto [i0, i1] = NodeRange(grid.x0, grid.dx, grid.nx, list[k] - kOnFace, list[k + 1] + kOnFace);
                for (std::int32_t i = i0; i <= i1; ++i) {
                    const double x = grid.x0 + i * grid.dx;
                    if (x >= list[k] - kOnFace && x <= list[k + 1] + kOnFace) {
                        depth[std::size_t(i)] += winding;
                        first = std::min(first, i), last = std::max(last, i);
                    }
                }
            }
        }
        for (std::int32_t i = first; i <= last; ++i) {
            if (depth[std::size_t(i)] > 0)
                clear(i, j);
            depth[std::size_t(i)] = 0;
        }
    }

    // Near: within margin of a face, or on it.
    const double near = margin - kSolidFaceTolerance;
    const double reach = std::max(near, kOnFace);
    for (const SectionSegment& s : segments) {
        const auto [i0, i1] =
            NodeRange(grid.x0, grid.dx, grid.nx, std::min(s.a.x, s.b.x) - reach, std::max(s.a.x, s.b.x) + reach);
        const auto [j0, j1] =
            NodeRange(grid.y0, grid.dy, grid.ny, std::min(s.a.y, s.b.y) - reach, std::max(s.a.y, s.b.y) + reach);
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i) {
                const double d = DistanceToSegment({grid.x0 + i * grid.dx, grid.y0 + j * grid.dy}, s.a, s.b);
                if (d < near || d <= kOnFace)
                    clear(i, j);
            }
    }
    return leftOut;
}

// The entries whose plan boxes meet [min, max], each once, in index order.
std::vector<std::uint32_t> EntriesNear(const SolidIndex& index, const Point2D& min, const Point2D& max) {
    std::vector<std::uint32_t> found(index.wide);
    if (index.nx > 0 && index.ny > 0) {
        auto cellOf = [&index](double v, double origin, std::int32_t count) {
            const double c = std::floor((v - origin) / index.cell);
            return static_cast<std::int32_t>(std::clamp(c, 0.0, double(count - 1)));
        };
        const std::int32_t i0 = cellOf(min.x, index.x0, index.nx), i1 = cellOf(max.x, index.x0, index.nx);
        const std::int32_t j0 = cellOf(min.y, index.y0, index.ny), j1 = cellOf(max.y, index.y0, index.ny);
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i) {
                const std::size_t c = std::size_t(j) * std::size_t(index.nx) + std::size_t(i);
                found.insert(found.end(), index.cellEntries.begin() + index.cellStart[c],
                             index.cellEntries.begin() + index.cellStart[c + 1]);
            }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::erase_if(found, [&](std::uint32_t e) {
        const SolidIndex::Entry& entry = index.entries[e];
        return entry.max.x < min.x || entry.min.x > max.x || entry.max.y < min.y || entry.min.y > max.y;
    });
    return found;
}

} // namespace

std::optional<SolidBody> MakeClosedSolidBody(std::vector<std::vector<Point3D>> faces) {
    std::erase_if(faces, [](const std::vector<Point3D>& ring) { return ring.size() < 3; });
    // The edges once for both questions: a slab of 300 000 vertices has some 2 million of them.
    const std::vector<FaceEdge> edges = SortedEdges(faces);
    if (faces.empty() || !EvenEdges(edges))
        return std::nullopt;
    SolidBody body;
    body.min = body.max = faces.front().front();
    for (const std::vector<Point3D>& ring : faces)
        for (const Point3D& p : ring) {
            body.min = {std::min(body.min.x, p.x), std::min(body.min.y, p.y), std::min(body.min.z, p.z)};
            body.max = {std::max(body.max.x, p.x), std::max(body.max.y, p.y), std::max(body.max.z, p.z)};
        }
    body.shellOfFace = ShellsOf(faces.size(), edges);
    body.shellWinding = ShellWindings(faces, body.shellOfFace, ShellCount(body));
    body.faces = std::move(faces);
    return body;
}

SolidIndex IndexSolids(const std::vector<SolidFootprint>& columns, const std::vector<SolidBody>& bodies) {
    SolidIndex index;
    index.columns = &columns;
    index.bodies = &bodies;
    auto finite = [](const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const SolidFootprint& column = columns[c];
        if (column.outline.size() < 3)
            continue;
        SolidIndex::Entry entry;
        entry.column = static_cast<std::int32_t>(c);
        entry.min = entry.max = {column.outline.front().x, column.outline.front().y, 0.0};
        for (const Point2D& p : column.outline) {
            entry.min.x = std::min(entry.min.x, p.x), entry.max.x = std::max(entry.max.x, p.x);
            entry.min.y = std::min(entry.min.y, p.y), entry.max.y = std::max(entry.max.y, p.y);
        }
        entry.min.z = column.bottom - kColumnReach;
        entry.max.z = column.top + kColumnReach;
        if (finite(entry.min) && finite(entry.max))
            index.entries.push_back(entry);
    }
    index.faceBoxes.resize(bodies.size());
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        if (bodies[b].faces.empty() || !finite(bodies[b].min) || !finite(bodies[b].max))
            continue;
        index.entries.push_back({bodies[b].min, bodies[b].max, -1, static_cast<std::int32_t>(b)});
        if (bodies[b].faces.size() <= kBoxedFaces)
            continue;
        for (const std::vector<Point3D>& face : bodies[b].faces) {
            SolidIndex::FaceBox box{face.front(), face.front()};
            for (const Point3D& p : face) {
                box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
                box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
            }
            index.faceBoxes[b].push_back(box);
        }
    }
    if (index.entries.empty())
        return index;

    Point2D low{index.entries.front().min.x, index.entries.front().min.y}, high{low};
    for (const SolidIndex::Entry& e : index.entries) {
        low = {std::min(low.x, e.min.x), std::min(low.y, e.min.y)};
        high = {std::max(high.x, e.max.x), std::max(high.y, e.max.y)};
    }
    // About one cell per entry over the solids' extent.
    const double width = high.x - low.x, depth = high.y - low.y;
    index.cell = std::max({std::sqrt(width * depth / double(index.entries.size())), width / kMaxIndexCells,
                           depth / kMaxIndexCells, 1e-6});
    index.x0 = low.x;
    index.y0 = low.y;
    index.nx = std::min<std::int32_t>(kMaxIndexCells, static_cast<std::int32_t>(width / index.cell) + 1);
    index.ny = std::min<std::int32_t>(kMaxIndexCells, static_cast<std::int32_t>(depth / index.cell) + 1);
    auto cells = [&index](const SolidIndex::Entry& e) {
        auto at = [&index](double v, double origin, std::int32_t count) {
            return std::clamp(static_cast<std::int32_t>((v - origin) / index.cell), 0, count - 1);
        };
        return std::array<std::int32_t, 4>{at(e.min.x, index.x0, index.nx), at(e.max.x, index.x0, index.nx),
                                           at(e.min.y, index.y0, index.ny), at(e.max.y, index.y0, index.ny)};
    };
    const std::size_t cellCount = std::size_t(index.nx) * std::size_t(index.ny);
    index.cellStart.assign(cellCount + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint32_t> fill;
        if (pass == 1) {
            std::partial_sum(index.cellStart.begin(), index.cellStart.end(), index.cellStart.begin());
            index.cellEntries.resize(index.cellStart.back());
            fill.assign(index.cellStart.begin(), index.cellStart.end() - 1);
        }
        for (std::uint32_t e = 0; e < index.entries.size(); ++e) {
            const auto [i0, i1, j0, j1] = cells(index.entries[e]);
            if (std::int64_t(i1 - i0 + 1) * std::int64_t(j1 - j0 + 1) > kWideCells) {
                if (pass == 0)
                    index.wide.push_back(e);
                continue;
            }
            for (std::int32_t j = j0; j <= j1; ++j)
                for (std::int32_t i = i0; i <= i1; ++i) {
                    const std::size_t c = std::size_t(j) * std::size_t(index.nx) + std::size_t(i);
                    if (pass == 0)
                        ++index.cellStart[c + 1];
                    else
                        index.cellEntries[fill[c]++] = e;
                }
        }
    }
    return index;
}

std::size_t LeaveOutSolidsOnPlane(CalculationPlane& plane, const SolidIndex& index, double margin) {
    CalculationGrid& grid = plane.grid;
    if (grid.nx <= 0 || grid.ny <= 0 || index.entries.empty())
        return 0;
    margin = margin > 0.0 ? margin : 0.0;
    const CutFrame frame = FrameOf(plane);
    // The grid's extent in its own (u, v), grown by the margin, and in plan.
    const double u0 = grid.x0 - margin, u1 = grid.x0 + (grid.nx - 1) * grid.dx + margin;
    const double v0 = grid.y0 - margin, v1 = grid.y0 + (grid.ny - 1) * grid.dy + margin;
    Point2D low{u0, v0}, high{u1, v1};
    if (plane.vertical) {
        low = high = {plane.originX + u0 * plane.axisX, plane.originY + u0 * plane.axisY};
        const Point2D end{plane.originX + u1 * plane.axisX, plane.originY + u1 * plane.axisY};
        low = {std::min(low.x, end.x) - margin, std::min(low.y, end.y) - margin};
        high = {std::max(high.x, end.x) + margin, std::max(high.y, end.y) + margin};
    }
    std::size_t leftOut = 0;
    std::vector<SectionSegment> segments;
    for (const std::uint32_t e : EntriesNear(index, low, high)) {
        const SolidIndex::Entry& entry = index.entries[e];
        // The box's reach across and off the plane: only a solid the cut passes through and that comes within the
        // margin of the grid can take its points.
        Point3D boxLow{1e300, 1e300, 1e300}, boxHigh{-1e300, -1e300, -1e300};
        for (const double x : {entry.min.x, entry.max.x})
            for (const double y : {entry.min.y, entry.max.y})
                for (const double z : {entry.min.z, entry.max.z}) {
                    const Point3D p = Local(frame, {x, y, z});
                    boxLow = {std::min(boxLow.x, p.x), std::min(boxLow.y, p.y), std::min(boxLow.z, p.z)};
                    boxHigh = {std::max(boxHigh.x, p.x), std::max(boxHigh.y, p.y), std::max(boxHigh.z, p.z)};
                }
        if (boxHigh.x < u0 || boxLow.x > u1 || boxHigh.y < v0 || boxLow.y > v1)
            continue;
        segments.clear();
        if (entry.column >= 0) {
            const SolidFootprint& column = (*index.columns)[std::size_t(entry.column)];
            if (!plane.vertical) {
                if (grid.z < entry.min.z || grid.z > entry.max.z)
                    continue;
                for (std::size_t i = 0; i < column.outline.size(); ++i)
                    segments.push_back({column.outline[i], column.outline[(i + 1) % column.outline.size()], 0});
            } else {
                AppendColumnSection(column.outline, entry.min.z, entry.max.z, frame, segments);
            }
            leftOut += LeaveOutSection(grid, segments, {}, 1, margin);
        } else {
            if (!(boxHigh.z > frame.cut && boxLow.z <= frame.cut))
                continue;
            const SolidBody& body = (*index.bodies)[std::size_t(entry.body)];
            AppendSection(body, index.faceBoxes[std::size_t(entry.body)], frame, segments);
            leftOut += LeaveOutSection(grid, segments, body.shellWinding, ShellCount(body), margin);
        }
    }
    return leftOut;
}

} // namespace Kandelor::Simulation
