#include "Simulation/Enclosures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "Simulation/DisjointSets.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/PolygonPieces.hpp"

namespace Kandelor::Simulation {

namespace {

// Cells are this fine, or a little coarser on a large site; an opening narrower than about three cells may be
// taken as closed, so beyond the coarsest cell the scene is not cut at all.
constexpr double kFinestCell = 0.05;
constexpr double kCoarsestCell = 0.1;
// Cross-section cells of the grid (columns along its longest axis), and blocked stretches the cut may hold.
constexpr double kMaxColumns = 4.0e6;
constexpr std::size_t kMaxStretches = 48'000'000;
// Free space smaller than this (m3) is no room but a pocket cut off by the cells: a reveal, a niche.
constexpr double kSmallestRoom = 1.0;
// A piece of a polygon in a cell with less area than this (in cells squared) only grazes the cell.
constexpr double kLeastArea = 1e-9;
// Shifts the cells off round coordinates, so a wall face rarely lies on a cell boundary (it would block both).
constexpr double kOriginShift = 0.37;

using Vec = std::array<double, 3>;

// Cells in grid order: axis 0 runs along the columns, columns are indexed by axes 1 and 2.
struct Grid {
    std::array<int, 3> worldAxis{0, 1, 2};
    Vec origin{};
    double cell = kFinestCell;
    std::array<std::int32_t, 3> count{};

    Vec ToGrid(const Point3D& p) const {
        const Vec world{p.x, p.y, p.z};
        Vec g{};
        for (int k = 0; k < 3; ++k)
            g[k] = (world[worldAxis[k]] - origin[k]) / cell;
        return g;
    }
    Point3D ToWorld(const Vec& g) const {
        Vec world{};
        for (int k = 0; k < 3; ++k)
            world[worldAxis[k]] = origin[k] + g[k] * cell;
        return {world[0], world[1], world[2]};
    }
    std::size_t Column(std::int32_t j, std::int32_t k) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(count[1]) + static_cast<std::size_t>(j);
    }
};

struct Stretch {
    std::uint32_t column = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::uint32_t surface = 0; // the surface blocking it
};

// What cuts the cells: a polygon of the scene, or a piece of one of many vertices (the cells it touches and a sight
// line's test then cost its few vertices, not all of the polygon's).
struct Surface {
    std::uint32_t polygon = 0;
    std::int64_t piece = -1; // among the polygon's pieces; -1: the whole polygon
};

struct Run {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// Free space as runs of cells along axis 0, column by column, joined into enclosures.
struct FreeSpace {
    Grid grid;
    std::vector<std::uint32_t> columnStart; // runs of column c: [columnStart[c], columnStart[c + 1])
    std::vector<Run> runs;
    DisjointSets<std::uint32_t> enclosures;
    std::vector<Stretch> blocked; // by column, then first cell: which surfaces touch which cells
    std::vector<Surface> surfaces;
    const ScenePieces* pieces = nullptr;

    const std::vector<Point3D>& Vertices(const Scene& scene, std::uint32_t surface) const {
        const Surface& s = surfaces[surface];
        return s.piece < 0 ? scene.polygons[s.polygon].vertices
                           : (*pieces)[s.polygon][static_cast<std::size_t>(s.piece)];
    }

    std::uint32_t Find(std::uint32_t r) { return enclosures.Find(r); }
    void Join(std::uint32_t a, std::uint32_t b) { enclosures.Join(a, b); }
    // The enclosure of a cell; -1 when the cell is blocked or outside the grid.
    std::int64_t At(std::int32_t i, std::int32_t j, std::int32_t k) {
        if (i < 0 || j < 0 || k < 0 || i >= grid.count[0] || j >= grid.count[1] || k >= grid.count[2])
            return -1;
        const std::size_t c = grid.Column(j, k);
        const auto begin = runs.begin() + columnStart[c], end = runs.begin() + columnStart[c + 1];
        const auto it = std::upper_bound(begin, end, i, [](std::int32_t v, const Run& r) { return v < r.first; });
        if (it == begin || (it - 1)->last < i)
            return -1;
        return Find(static_cast<std::uint32_t>(it - 1 - runs.begin()));
    }
};

// A surface that cuts the cells: opaque, or a pane of glass (the rooms on its sides stay apart, each traced with the
// luminaires of the other).
// A polygon's normal by Newell's method, its length twice the polygon's area; its winding sets the side.
Vec Normal(const std::vector<Point3D>& vertices) {
    Vec n{};
    const std::size_t count = vertices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Point3D& p = vertices[i];
        const Point3D& q = vertices[(i + 1) % count];
        n[0] += (p.y - q.y) * (p.z + q.z);
        n[1] += (p.z - q.z) * (p.x + q.x);
        n[2] += (p.x - q.x) * (p.y + q.y);
    }
    return n;
}

bool Cuts(const Scene& scene, const ScenePolygon& p) {
    return p.vertices.size() >= 3 && p.material >= 0 && static_cast<std::size_t>(p.material) < scene.materials.size();
}

bool Glass(const Scene& scene, const ScenePolygon& p) {
    return Cuts(scene, p) && scene.materials[static_cast<std::size_t>(p.material)].glass;
}

bool Opaque(const Scene& scene, const ScenePolygon& p) {
    return Cuts(scene, p) && !Glass(scene, p);
}

// Buffers the cells of one surface after another reuse: a slab drawn finely has hundreds of thousands of sides.
struct Scratch {
    std::vector<Vec> grid, half, slab, piece;
    std::vector<double> xs;
};

// Keeps the part of a polygon with lo <= v[axis] <= hi, in `out`; `half` holds the part above lo.
void Clip(const std::vector<Vec>& polygon, int axis, double lo, double hi, std::vector<Vec>& half,
          std::vector<Vec>& out) {
    for (const int side : {0, 1}) {
        const std::vector<Vec>& in = side == 0 ? polygon : half;
        std::vector<Vec>& result = side == 0 ? half : out;
        result.clear();
        const auto inside = [&](const Vec& v) { return side == 0 ? v[axis] >= lo : v[axis] <= hi; };
        const double bound = side == 0 ? lo : hi;
        for (std::size_t n = 0; n < in.size(); ++n) {
            const Vec& a = in[n];
            const Vec& b = in[(n + 1) % in.size()];
            if (inside(a))
                result.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = (bound - a[axis]) / (b[axis] - a[axis]);
                Vec m{};
                for (int q = 0; q < 3; ++q)
                    m[q] = a[q] + t * (b[q] - a[q]);
                m[axis] = bound;
                result.push_back(m);
            }
        }
    }
}

// Twice the area of a planar polygon. Clipping a concave polygon (a wall face around a doorway) leaves edges of no
// area across its notch, which touch cells the face does not cover.
double Area(const std::vector<Vec>& polygon) {
    Vec n{};
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec& a = polygon[i];
        const Vec& b = polygon[(i + 1) % polygon.size()];
        n[0] += a[1] * b[2] - a[2] * b[1];
        n[1] += a[2] * b[0] - a[0] * b[2];
        n[2] += a[0] * b[1] - a[1] * b[0];
    }
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

std::int32_t CellIndex(double g, std::int32_t count) {
    return static_cast<std::int32_t>(std::clamp(std::floor(g), 0.0, static_cast<double>(count - 1)));
}

// The stretches along axis 0 that a piece of a polygon, clipped to one column, covers with some area. A wall face
// running along axis 0 is one polygon around its doorways and windows (a hole joined to the outline by a cut of no
// width, a notch): the span of its vertices would fill the opening, so its cross-section is followed along the axis.
// A piece facing along axis 0 spans a cell or two of it whatever holes it has: its whole span is taken.
void CoveredSpans(const std::vector<Vec>& piece, std::vector<std::pair<double, double>>& spans,
                  std::vector<double>& xs) {
    spans.clear();
    Vec n{};
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const Vec& a = piece[i];
        const Vec& b = piece[(i + 1) % piece.size()];
        n[0] += a[1] * b[2] - a[2] * b[1];
        n[1] += a[2] * b[0] - a[0] * b[2];
        n[2] += a[0] * b[1] - a[1] * b[0];
    }
    double first = 1e300, last = -1e300;
    for (const Vec& v : piece) {
        first = std::min(first, v[0]);
        last = std::max(last, v[0]);
    }
    if (std::abs(n[0]) >= std::abs(n[1]) && std::abs(n[0]) >= std::abs(n[2])) {
        spans.push_back({first, last});
        return;
    }
    // Its projection on axis 0 and the other axis it leans on least, where its cross-section at x is the signed sum
    // of the edges crossing x: linear between the vertices' x, the cuts of no width cancelling out.
    const int u = std::abs(n[1]) >= std::abs(n[2]) ? 2 : 1;
    xs.clear();
    for (const Vec& v : piece)
        xs.push_back(v[0]);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (std::size_t m = 0; m + 1 < xs.size(); ++m) {
        const double a = xs[m], b = xs[m + 1], x = 0.5 * (a + b);
        double section = 0.0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Vec& p = piece[i];
            const Vec& q = piece[(i + 1) % piece.size()];
            if ((p[0] < x) != (q[0] < x))
                section += (q[0] > p[0] ? 1.0 : -1.0) * (p[u] + (q[u] - p[u]) * (x - p[0]) / (q[0] - p[0]));
        }
        if (!(std::abs(section) * (b - a) > kLeastArea))
            continue;
        if (!spans.empty() && spans.back().second == a)
            spans.back().second = b;
        else
            spans.push_back({a, b});
    }
}

// The cells a surface touches, as stretches along axis 0; false when there are more than the cut may hold.
bool SurfaceStretches(const std::vector<Point3D>& vertices, std::uint32_t surface, const Grid& grid,
                      std::vector<Stretch>& stretches, std::vector<std::pair<double, double>>& spans,
                      Scratch& scratch) {
    std::vector<Vec>& g = scratch.grid;
    g.clear();
    Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const Point3D& p : vertices) {
        g.push_back(grid.ToGrid(p));
        for (int q = 0; q < 3; ++q) {
            lo[q] = std::min(lo[q], g.back()[q]);
            hi[q] = std::max(hi[q], g.back()[q]);
        }
    }
    for (std::int32_t k = CellIndex(lo[2], grid.count[2]); k <= CellIndex(hi[2], grid.count[2]); ++k) {
        std::vector<Vec>& slab = scratch.slab;
        Clip(g, 2, k, k + 1.0, scratch.half, slab);
        if (slab.empty())
            continue;
        for (std::int32_t j = CellIndex(lo[1], grid.count[1]); j <= CellIndex(hi[1], grid.count[1]); ++j) {
            std::vector<Vec>& piece = scratch.piece;
            Clip(slab, 1, j, j + 1.0, scratch.half, piece);
            if (piece.empty() || !(Area(piece) > kLeastArea))
                continue;
            CoveredSpans(piece, spans, scratch.xs);
            for (const auto& [first, last] : spans) {
                if (stretches.size() >= kMaxStretches)
                    return false;
                stretches.push_back({static_cast<std::uint32_t>(grid.Column(j, k)), CellIndex(first, grid.count[0]),
                                     CellIndex(last, grid.count[0]), surface});
            }
        }
    }
    return true;
}

// Every cell an opaque polygon or a pane touches is blocked; false when the scene cannot be cut within the limits.
bool BlockedStretches(const Scene& scene, FreeSpace& space) {
    std::vector<std::pair<double, double>> spans;
    for (std::size_t n = 0; n < scene.polygons.size(); ++n) {
        const ScenePolygon& polygon = scene.polygons[n];
        if (!Cuts(scene, polygon))
            continue;
        if (n >= space.pieces->size() || (*space.pieces)[n].empty()) {
            space.surfaces.push_back({static_cast<std::uint32_t>(n), -1});
        } else {
            for (std::size_t j = 0; j < (*space.pieces)[n].size(); ++j)
                space.surfaces.push_back({static_cast<std::uint32_t>(n), static_cast<std::int64_t>(j)});
        }
    }
    if (space.surfaces.size() >= 0xFFFFFFFFu)
        return false;
    Scratch scratch;
    for (std::size_t s = 0; s < space.surfaces.size(); ++s) {
        if (!SurfaceStretches(space.Vertices(scene, static_cast<std::uint32_t>(s)), static_cast<std::uint32_t>(s),
                              space.grid, space.blocked, spans, scratch))
            return false;
    }
    return true;
}

bool BuildFreeSpace(const Scene& scene, FreeSpace& space) {
    Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    const auto extend = [&](const Point3D& p) {
        const Vec v{p.x, p.y, p.z};
        for (int q = 0; q < 3; ++q) {
            lo[q] = std::min(lo[q], v[q]);
            hi[q] = std::max(hi[q], v[q]);
        }
    };
    bool anyOpaque = false;
    for (const ScenePolygon& polygon : scene.polygons) {
        if (!Cuts(scene, polygon))
            continue;
        anyOpaque = true;
        for (const Point3D& p : polygon.vertices)
            extend(p);
    }
    if (!anyOpaque)
        return false;
    for (const Luminaire& l : scene.luminaires)
        extend(PhotometricCentre(l));

    Vec extent{};
    for (int q = 0; q < 3; ++q)
        extent[q] = hi[q] - lo[q];
    Grid& grid = space.grid;
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return extent[a] > extent[b]; });
    grid.worldAxis = order;
    grid.cell = std::max(kFinestCell, std::sqrt(extent[order[1]] * extent[order[2]] / kMaxColumns));
    if (!(grid.cell <= kCoarsestCell))
        return false;
    // A margin of free cells all round joins the space outside the building into one enclosure.
    for (int k = 0; k < 3; ++k) {
        const double margin = (2.0 + kOriginShift) * grid.cell;
        grid.origin[k] = lo[order[k]] - margin;
        const double cells = std::ceil((extent[order[k]] + 2.0 * margin) / grid.cell) + 1.0;
        if (!(cells < 2.0e9))
            return false;
        grid.count[k] = static_cast<std::int32_t>(cells);
    }

    std::vector<Stretch>& stretches = space.blocked;
    if (scene.polygons.size() >= 0xFFFFFFFFu || !BlockedStretches(scene, space))
        return false;
    std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) {
        return a.column != b.column ? a.column < b.column : a.first < b.first;
    });

    const std::size_t columns = static_cast<std::size_t>(grid.count[1]) * static_cast<std::size_t>(grid.count[2]);
    space.columnStart.assign(columns + 1, 0);
    std::size_t s = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        space.columnStart[c] = static_cast<std::uint32_t>(space.runs.size());
        std::int32_t next = 0; // first cell not yet known to be blocked
        for (; s < stretches.size() && stretches[s].column == c; ++s) {
            if (stretches[s].first > next)
                space.runs.push_back({next, stretches[s].first - 1});
            next = std::max(next, stretches[s].last + 1);
        }
        if (next < grid.count[0])
            space.runs.push_back({next, grid.count[0] - 1});
        if (space.runs.size() >= 0xFFFFFFF0u)
            return false;
    }
    space.columnStart[columns] = static_cast<std::uint32_t>(space.runs.size());
    space.enclosures = DisjointSets<std::uint32_t>(space.runs.size());

    // Runs of neighbouring columns that share a face are one enclosure.
    const auto joinColumns = [&](std::size_t a, std::size_t b) {
        std::uint32_t p = space.columnStart[a], q = space.columnStart[b];
        while (p < space.columnStart[a + 1] && q < space.columnStart[b + 1]) {
            const Run& x = space.runs[p];
            const Run& y = space.runs[q];
            if (x.first <= y.last && y.first <= x.last)
                space.Join(p, q);
            if (x.last < y.last)
                ++p;
            else
                ++q;
        }
    };
    for (std::int32_t k = 0; k < grid.count[2]; ++k) {
        for (std::int32_t j = 0; j < grid.count[1]; ++j) {
            if (j + 1 < grid.count[1])
                joinColumns(grid.Column(j, k), grid.Column(j + 1, k));
            if (k + 1 < grid.count[2])
                joinColumns(grid.Column(j, k), grid.Column(j, k + 1));
        }
    }
    return true;
}

// Whether a segment crosses an opaque polygon. A cell is blocked when any polygon touches it, so the cells alone
// cannot tell a point's own room from the room behind the thin wall beside it; the polygons touching the cells of the
// segment's box are tested exactly. A point sees through glass: a window's reveal outside its pane sees the room it
// belongs to.
struct Sight {
    const Scene& scene;
    const FreeSpace& space;
    std::vector<std::uint32_t> surfaces; // scratch

    static bool Crosses(const std::vector<Point3D>& vertices, const Vec& a, const Vec& b) {
        const Vec n = Normal(vertices);
        const Vec d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double along = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(std::abs(along) > 1e-12 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * length))
            return false;
        const Point3D& v = vertices[0];
        const double t = (n[0] * (v.x - a[0]) + n[1] * (v.y - a[1]) + n[2] * (v.z - a[2])) / along;
        // A point lying on a surface itself does not cross it on its way out.
        if (!(t * length > 1e-6) || !(t < 1.0))
            return false;
        const Vec hit{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
        // Even-odd test in the plane of the two axes the normal leans on least.
        const int drop = std::abs(n[2]) >= std::abs(n[0]) && std::abs(n[2]) >= std::abs(n[1]) ? 2
                         : std::abs(n[0]) >= std::abs(n[1])                                   ? 0
                                                                                              : 1;
        const int u = drop == 0 ? 1 : 0, w = drop == 2 ? 1 : 2;
        const auto coord = [](const Point3D& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
        bool inside = false;
        const std::size_t count = vertices.size();
        for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
            const double ui = coord(vertices[i], u), wi = coord(vertices[i], w);
            const double uj = coord(vertices[j], u), wj = coord(vertices[j], w);
            if ((wi > hit[w]) != (wj > hit[w]) && hit[u] < (uj - ui) * (hit[w] - wi) / (wj - wi) + ui)
                inside = !inside;
        }
        return inside;
    }

    // True when no opaque polygon, nor a pane when `panes` block, lies between a and b.
    bool Clear(const Point3D& a, const Point3D& b, bool panes = false) {
        const Grid& grid = space.grid;
        const Vec ga = grid.ToGrid(a), gb = grid.ToGrid(b);
        std::array<std::int32_t, 3> lo{}, hi{};
        for (int q = 0; q < 3; ++q) {
            lo[q] = CellIndex(std::min(ga[q], gb[q]), grid.count[q]);
            hi[q] = CellIndex(std::max(ga[q], gb[q]), grid.count[q]);
        }
        surfaces.clear();
        for (std::int32_t k = lo[2]; k <= hi[2]; ++k) {
            for (std::int32_t j = lo[1]; j <= hi[1]; ++j) {
                const auto column = static_cast<std::uint32_t>(grid.Column(j, k));
                auto it = std::lower_bound(space.blocked.begin(), space.blocked.end(), column,
                                           [](const Stretch& s, std::uint32_t c) { return s.column < c; });
                for (; it != space.blocked.end() && it->column == column && it->first <= hi[0]; ++it) {
                    if (it->last >= lo[0])
                        surfaces.push_back(it->surface);
                }
            }
        }
        std::sort(surfaces.begin(), surfaces.end());
        surfaces.erase(std::unique(surfaces.begin(), surfaces.end()), surfaces.end());
        const Vec wa{a.x, a.y, a.z}, wb{b.x, b.y, b.z};
        for (const std::uint32_t n : surfaces) {
            const ScenePolygon& polygon = scene.polygons[space.surfaces[n].polygon];
            if ((Opaque(scene, polygon) || (panes && Cuts(scene, polygon))) &&
                Crosses(space.Vertices(scene, n), wa, wb))
                return false;
        }
        return true;
    }
};

// The enclosures of the free cells in a box of cells around a grid position, on the side `facing` points to (any
// side when it is zero); with a sight, only those of the cells whose centres `from` sees.
void EnclosuresAround(FreeSpace& space, const Vec& g, std::int32_t reach, std::vector<std::uint32_t>& found,
                      const Vec& facing = {}, Sight* sight = nullptr, const Point3D& from = {}) {
    const auto centre = [&](int q) { return static_cast<std::int32_t>(std::floor(g[q])); };
    for (std::int32_t k = centre(2) - reach; k <= centre(2) + reach; ++k) {
        for (std::int32_t j = centre(1) - reach; j <= centre(1) + reach; ++j) {
            for (std::int32_t i = centre(0) - reach; i <= centre(0) + reach; ++i) {
                const double ahead =
                    (i + 0.5 - g[0]) * facing[0] + (j + 0.5 - g[1]) * facing[1] + (k + 0.5 - g[2]) * facing[2];
                if (ahead < 0.0)
                    continue;
                const std::int64_t e = space.At(i, j, k);
                if (e < 0)
                    continue;
                if (sight != nullptr &&
                    (std::find(found.begin(), found.end(), static_cast<std::uint32_t>(e)) != found.end() ||
                     !sight->Clear(from, space.grid.ToWorld({i + 0.5, j + 0.5, k + 0.5}))))
                    continue;
                found.push_back(static_cast<std::uint32_t>(e));
            }
        }
    }
}

// The enclosure of a measuring point: its own cell, else a few cells off along the direction it faces (a point on
// a wall or ceiling lies on the surface itself), else the free cells around it in front of its surface that it sees
// (the light behind a surface does not reach it, nor that of the room behind the thin wall beside it in a corner),
// else any free cells around it in front of it, else every free cell around it. False when none is free.
bool PointEnclosures(FreeSpace& space, Sight& sight, const Point3D& p, const Point3D& direction,
                     std::vector<std::uint32_t>& found) {
    const Grid& grid = space.grid;
    for (int step = 0; step <= 3; ++step) {
        const double d = step * grid.cell;
        const Point3D q{p.x + d * direction.x, p.y + d * direction.y, p.z + d * direction.z};
        const Vec g = grid.ToGrid(q);
        const std::int64_t e =
            space.At(static_cast<std::int32_t>(std::floor(g[0])), static_cast<std::int32_t>(std::floor(g[1])),
                     static_cast<std::int32_t>(std::floor(g[2])));
        if (e < 0)
            continue;
        if (step > 0 && !sight.Clear(p, q))
            break; // a surface lies across its steps
        found.push_back(static_cast<std::uint32_t>(e));
        return true;
    }
    const Vec world{direction.x, direction.y, direction.z};
    Vec facing{};
    for (int q = 0; q < 3; ++q)
        facing[q] = world[grid.worldAxis[q]];
    const std::size_t before = found.size();
    const Vec g = grid.ToGrid(p);
    for (std::int32_t reach = 1; reach <= 2 && found.size() == before; ++reach) {
        std::vector<std::uint32_t> around;
        EnclosuresAround(space, g, reach, around, facing, &sight, p);
        found.insert(found.end(), around.begin(), around.end());
    }
    for (const bool ahead : {true, false}) {
        for (std::int32_t reach = 1; reach <= 2 && found.size() == before; ++reach)
            EnclosuresAround(space, g, reach, found, ahead ? facing : Vec{});
    }
    return found.size() > before;
}

// Every enclosure the light-emitting part of a luminaire (and of each copy of an array) may touch.
bool LuminaireEnclosures(FreeSpace& space, const Luminaire& l, std::vector<std::uint32_t>& found) {
    const Photometry::IesPhotometry& p = l.photometry;
    const double size = std::max({std::abs(p.width), std::abs(p.length), std::abs(p.height)}) *
                        Photometry::UnitsToMetres(p.unitsType) * std::max(l.lengthFactor, 1.0);
    const Grid& grid = space.grid;
    const auto reach = static_cast<std::int32_t>(std::ceil(0.5 * std::min(size, 10.0) / grid.cell)) + 1;
    const Point3D centre = PhotometricCentre(l);
    const std::size_t before = found.size();
    for (std::int32_t a = 0; a < std::max(l.arrayCountX, 1); ++a) {
        for (std::int32_t b = 0; b < std::max(l.arrayCountY, 1); ++b) {
            if (found.size() > 1'000'000)
                return false;
            const Point3D copy{centre.x + a * l.arraySpacingX, centre.y + b * l.arraySpacingY, centre.z};
            EnclosuresAround(space, grid.ToGrid(copy), reach, found);
            std::sort(found.begin() + static_cast<std::ptrdiff_t>(before), found.end());
            found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(before), found.end()), found.end());
        }
    }
    return found.size() > before;
}

// Which luminaires light the points of each enclosure. A pocket of free space too small to be a room (a door's
// reveal, a doorway beside its leaf, a niche) was cut off by the cells from the rooms it opens into: its points take
// the light of the lit rooms around it, and its own luminaires light those rooms too. A pocket with no lit room around
// it sees every luminaire, erring towards more light sources; a room without a luminaire or a pane sees none, walls,
// slabs and leaves closing it.
// A pane of glass keeps the rooms on its sides apart, each lit by the luminaires of the other too: a corridor behind
// an office's glass partition by the office's. Only one pane is crossed: offices whose windows open onto the outside,
// which has no luminaire, do not light each other.
struct Lighting {
    std::map<std::uint32_t, std::vector<std::size_t>> own;      // enclosure -> the luminaires in it
    std::map<std::uint32_t, std::vector<std::uint32_t>> around; // pocket -> the rooms within reach of its cells
    std::map<std::uint32_t, std::vector<std::uint32_t>> across; // enclosure -> those on the other side of its panes
    std::vector<std::uint64_t> cells;                           // of each enclosure, by its root run
    std::uint64_t roomCells = 0;
    std::size_t luminaireCount = 0;

    bool Pocket(std::uint32_t e) const { return cells[e] < roomCells; }

    // The luminaires in enclosure `e` (a root) and across its panes, added to `out`; false when there are none.
    bool Reaching(std::uint32_t e, std::vector<std::size_t>& out) const {
        bool any = false;
        const auto take = [&](std::uint32_t from) {
            if (const auto lit = own.find(from); lit != own.end()) {
                out.insert(out.end(), lit->second.begin(), lit->second.end());
                any = true;
            }
        };
        take(e);
        if (const auto panes = across.find(e); panes != across.end()) {
            for (const std::uint32_t other : panes->second)
                take(other);
        }
        return any;
    }

    // The luminaires lighting enclosure `e` (a root), added to `out`; false when that is every luminaire.
    bool Add(std::uint32_t e, std::vector<std::size_t>& out) const {
        bool any = Reaching(e, out);
        if (!Pocket(e))
            return any;
        // The light of the lit rooms around it; an unlit room around it adds none.
        if (const auto near = around.find(e); near != around.end()) {
            for (const std::uint32_t room : near->second)
                any = Reaching(room, out) || any;
        }
        return any;
    }

    std::vector<std::size_t> Of(const std::vector<std::uint32_t>& enclosures) const {
        std::vector<std::size_t> out;
        for (const std::uint32_t e : enclosures) {
            // A room closed by walls, slabs and leaves, with no pane, holds no light: tracing it with every luminaire
            // of a floor would cost its points as many light sources for none.
            if (!Add(e, out) && Pocket(e)) {
                out.resize(luminaireCount);
                std::iota(out.begin(), out.end(), std::size_t{0});
                return out;
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

// The enclosures on the two sides of each pane of glass: the first free cells a few cells off its cells, along the
// axis its normal leans on most.
void FindPaneSides(const Scene& scene, FreeSpace& space, Lighting& lighting) {
    constexpr std::int32_t kReach = 3;
    const Grid& grid = space.grid;
    std::map<std::uint32_t, std::pair<int, std::array<std::vector<std::uint32_t>, 2>>> panes; // axis, sides
    for (const Stretch& s : space.blocked) {
        const std::uint32_t pane = space.surfaces[s.surface].polygon;
        const ScenePolygon& polygon = scene.polygons[pane];
        if (!Glass(scene, polygon))
            continue;
        auto [it, added] = panes.try_emplace(pane);
        auto& [axis, sides] = it->second;
        if (added) {
            const Vec n = Normal(polygon.vertices);
            axis = 0;
            for (int q = 1; q < 3; ++q) {
                if (std::abs(n[grid.worldAxis[q]]) > std::abs(n[grid.worldAxis[axis]]))
                    axis = q;
            }
        }
        const auto j = static_cast<std::int32_t>(s.column % static_cast<std::uint32_t>(grid.count[1]));
        const auto k = static_cast<std::int32_t>(s.column / static_cast<std::uint32_t>(grid.count[1]));
        for (std::int32_t i = s.first; i <= s.last; ++i) {
            for (const int side : {0, 1}) {
                for (std::int32_t step = 1; step <= kReach; ++step) {
                    std::array<std::int32_t, 3> c{i, j, k};
                    c[static_cast<std::size_t>(axis)] += side == 0 ? -step : step;
                    const std::int64_t e = space.At(c[0], c[1], c[2]);
                    if (e < 0)
                        continue;
                    std::vector<std::uint32_t>& found = sides[static_cast<std::size_t>(side)];
                    if (found.empty() || found.back() != static_cast<std::uint32_t>(e))
                        found.push_back(static_cast<std::uint32_t>(e));
                    break;
                }
            }
        }
    }
    for (auto& [polygon, pane] : panes) {
        for (std::vector<std::uint32_t>& found : pane.second) {
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        for (const std::uint32_t a : pane.second[0]) {
            for (const std::uint32_t b : pane.second[1]) {
                if (a == b)
                    continue;
                lighting.across[a].push_back(b);
                lighting.across[b].push_back(a);
            }
        }
    }
    for (auto& [e, others] : lighting.across) {
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
    }
}

// The rooms within a few cells of each pocket's cells, along the axes: across the thin layer of blocked cells that
// closed its opening.
void FindRoomsAround(FreeSpace& space, Lighting& lighting, const std::vector<std::uint32_t>& pockets) {
    constexpr std::int32_t kReach = 3;
    const Grid& grid = space.grid;
    for (std::int32_t k = 0; k < grid.count[2]; ++k) {
        for (std::int32_t j = 0; j < grid.count[1]; ++j) {
            const std::size_t c = grid.Column(j, k);
            for (std::uint32_t r = space.columnStart[c]; r < space.columnStart[c + 1]; ++r) {
                const std::uint32_t pocket = space.Find(r);
                if (!std::binary_search(pockets.begin(), pockets.end(), pocket))
                    continue;
                std::vector<std::uint32_t>& rooms = lighting.around[pocket];
                const Run run = space.runs[r];
                for (std::int32_t i = run.first; i <= run.last; ++i) {
                    for (int axis = 0; axis < 3; ++axis) {
                        for (const std::int32_t sign : {-1, 1}) {
                            for (std::int32_t step = 1; step <= kReach; ++step) {
                                const std::int32_t d = sign * step;
                                const std::int64_t e =
                                    space.At(i + (axis == 0 ? d : 0), j + (axis == 1 ? d : 0), k + (axis == 2 ? d : 0));
                                if (e < 0 || static_cast<std::uint32_t>(e) == pocket)
                                    continue;
                                if (!lighting.Pocket(static_cast<std::uint32_t>(e)))
                                    rooms.push_back(static_cast<std::uint32_t>(e));
                                break;
                            }
                        }
                    }
                }
                std::sort(rooms.begin(), rooms.end());
                rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
            }
        }
    }
}

// The room a point faces, among the candidates (the rooms it lies in and the lit rooms around its pockets): of their
// cells in front of it, the nearest one it sees (a leaf or a wall between hides the room behind it); the nearest one
// when it sees none (`lyingIn`; else -1, the candidates being every lit room); -1 when there is none. A door's head
// between its leaf and the meeting room faces the meeting room, not the office across the leaf, and a reveal as deep
// as its wall the room at its mouth.
std::int64_t FacedRoom(FreeSpace& space, Sight& sight, const Point3D& p, const Point3D& direction,
                       const std::vector<std::uint32_t>& candidates, bool lyingIn = true, bool* throughPane = nullptr) {
    if (lyingIn && candidates.size() < 2)
        return candidates.empty() ? -1 : static_cast<std::int64_t>(candidates[0]);
    const Grid& grid = space.grid;
    const Vec g = grid.ToGrid(p);
    const Vec world{direction.x, direction.y, direction.z};
    Vec facing{};
    for (int q = 0; q < 3; ++q)
        facing[q] = world[grid.worldAxis[q]];
    const auto centre = [&](int q) { return static_cast<std::int32_t>(std::floor(g[q])); };
    std::int64_t nearest = -1;
    for (const std::int32_t reach : {6, 12}) {
        if (!lyingIn && reach > 6)
            break;
        std::vector<std::pair<double, std::array<std::int32_t, 3>>> cells;
        for (std::int32_t k = centre(2) - reach; k <= centre(2) + reach; ++k) {
            for (std::int32_t j = centre(1) - reach; j <= centre(1) + reach; ++j) {
                for (std::int32_t i = centre(0) - reach; i <= centre(0) + reach; ++i) {
                    const Vec d{i + 0.5 - g[0], j + 0.5 - g[1], k + 0.5 - g[2]};
                    if (d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2] < 0.0)
                        continue;
                    const std::int64_t e = space.At(i, j, k);
                    if (e < 0 ||
                        !std::binary_search(candidates.begin(), candidates.end(), static_cast<std::uint32_t>(e)))
                        continue;
                    cells.push_back({d[0] * d[0] + d[1] * d[1] + d[2] * d[2], {i, j, k}});
                }
            }
        }
        std::sort(cells.begin(), cells.end());
        // The room on the point's own side of a pane first: a reveal's point 2 cm off a partition's pane lies in the
        // cells of both rooms; else the room it sees through glass (a window's reveal outside its pane).
        for (const bool panes : {true, false}) {
            for (const auto& [squared, c] : cells) {
                if (!sight.Clear(p, grid.ToWorld({c[0] + 0.5, c[1] + 0.5, c[2] + 0.5}), panes))
                    continue;
                if (throughPane != nullptr)
                    *throughPane = !panes;
                return space.At(c[0], c[1], c[2]);
            }
        }
        if (lyingIn && !cells.empty() && nearest < 0)
            nearest = space.At(cells[0].second[0], cells[0].second[1], cells[0].second[2]);
    }
    return nearest;
}

} // namespace

EnclosureGroups OneGroup(const Scene& scene) {
    EnclosureGroups groups;
    groups.luminaires.emplace_back(scene.luminaires.size());
    std::iota(groups.luminaires[0].begin(), groups.luminaires[0].end(), std::size_t{0});
    std::uint64_t points = 0;
    for (const CalculationPlane& plane : scene.planes)
        points += GridPointCount(plane.grid);
    groups.pointGroup.assign(points, 0);
    groups.looseGroup.assign(scene.loosePoints.size(), 0);
    groups.beyondPane.assign(points, 0);
    groups.planeGroups = 1;
    return groups;
}

EnclosureGroups GroupByEnclosure(const Scene& scene, const ScenePieces* pieces) {
    if (scene.planes.size() < 2 || scene.luminaires.empty())
        return OneGroup(scene);
    FreeSpace space;
    const ScenePieces own = pieces ? ScenePieces() : PiecesOfScene(scene);
    space.pieces = pieces ? pieces : &own;
    if (!BuildFreeSpace(scene, space))
        return OneGroup(scene);

    Lighting lighting;
    lighting.luminaireCount = scene.luminaires.size();
    lighting.cells.assign(space.runs.size(), 0);
    for (std::uint32_t r = 0; r < space.runs.size(); ++r)
        lighting.cells[space.Find(r)] += static_cast<std::uint64_t>(space.runs[r].last - space.runs[r].first + 1);
    const double cell = space.grid.cell;
    lighting.roomCells = static_cast<std::uint64_t>(std::ceil(kSmallestRoom / (cell * cell * cell)));
    for (std::size_t i = 0; i < scene.luminaires.size(); ++i) {
        std::vector<std::uint32_t> found;
        if (!LuminaireEnclosures(space, scene.luminaires[i], found))
            return OneGroup(scene);
        for (const std::uint32_t e : found) {
            std::vector<std::size_t>& in = lighting.own[space.Find(e)];
            if (in.empty() || in.back() != i)
                in.push_back(i);
        }
    }
    FindPaneSides(scene, space, lighting);

    // Every calculation point, all planes' points in order, with the direction its surface faces.
    const auto eachPoint = [&scene](const auto& visit) {
        for (const CalculationPlane& plane : scene.planes) {
            const Point3D direction = plane.vertical ? Point3D{plane.normalX, plane.normalY, 0.0}
                                                     : Point3D{0.0, 0.0, plane.facesDown ? -1.0 : 1.0};
            for (const Point2D& q : GridPoints(plane.grid)) {
                const Point3D p =
                    plane.vertical ? Point3D{plane.originX + q.x * plane.axisX, plane.originY + q.x * plane.axisY, q.y}
                                   : Point3D{q.x, q.y, plane.grid.z};
                if (!visit(p, direction))
                    return false;
            }
        }
        return true;
    };
    Sight sight{scene, space, {}};
    // The enclosures of each calculation point, as one of the distinct sets the points find; then of each loose point
    // (empty: in no free space).
    std::vector<std::vector<std::uint32_t>> pointEnclosures;
    std::map<std::vector<std::uint32_t>, std::size_t> setIndex;
    std::vector<std::size_t> pointSet;
    const bool inFreeSpace = eachPoint([&](const Point3D& p, const Point3D& direction) {
        std::vector<std::uint32_t> found;
        if (!PointEnclosures(space, sight, p, direction, found))
            return false;
        for (std::uint32_t& e : found)
            e = space.Find(e);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        if (!pointSet.empty() && pointEnclosures[pointSet.back()] == found) {
            pointSet.push_back(pointSet.back()); // the usual case: the next point of a row in the same enclosure
            return true;
        }
        const auto [it, added] = setIndex.emplace(found, pointEnclosures.size());
        if (added)
            pointEnclosures.push_back(std::move(found));
        pointSet.push_back(it->second);
        return true;
    });
    if (!inFreeSpace)
        return OneGroup(scene);
    std::vector<std::vector<std::uint32_t>> looseEnclosures;
    for (const SensorPoint& p : scene.loosePoints) {
        std::vector<std::uint32_t> found;
        PointEnclosures(space, sight, {p.x, p.y, p.z}, {p.dx, p.dy, p.dz}, found);
        for (std::uint32_t& e : found)
            e = space.Find(e);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        looseEnclosures.push_back(std::move(found));
    }

    // The pockets that hold points or luminaires, and the rooms around them; a pocket's luminaires light those too.
    std::vector<std::uint32_t> pockets;
    for (const auto& list : {pointEnclosures, looseEnclosures}) {
        for (const std::vector<std::uint32_t>& found : list)
            pockets.insert(pockets.end(), found.begin(), found.end());
    }
    for (const auto& [e, luminaires] : lighting.own)
        pockets.push_back(e);
    std::erase_if(pockets, [&](std::uint32_t e) { return !lighting.Pocket(e); });
    std::sort(pockets.begin(), pockets.end());
    pockets.erase(std::unique(pockets.begin(), pockets.end()), pockets.end());
    if (!pockets.empty())
        FindRoomsAround(space, lighting, pockets);
    // The rooms lit by luminaires of their own, before a pocket's luminaires light the rooms around it too (the outside
    // behind a niche's walls among them).
    std::vector<std::uint32_t> litRooms;
    for (const auto& [e, luminaires] : lighting.own)
        litRooms.push_back(e);
    for (const std::uint32_t pocket : pockets) {
        const auto mine = lighting.own.find(pocket);
        if (mine == lighting.own.end())
            continue;
        const std::vector<std::size_t> luminaires = mine->second;
        for (const std::uint32_t room : lighting.around[pocket]) {
            std::vector<std::size_t>& in = lighting.own[room];
            in.insert(in.end(), luminaires.begin(), luminaires.end());
            std::sort(in.begin(), in.end());
            in.erase(std::unique(in.begin(), in.end()), in.end());
        }
    }

    // The lit room a point belongs to: the one it lies in, else the one it faces among the lit rooms it lies in or
    // around its pockets; a point of an unlit room or pocket (a window's reveal outside its pane) belongs to the lit
    // room it sees in front of it, the one on the reveal's inner side. -1: none. A room lit only across a pane is a lit
    // room, but not the outside: its points, outside a window, belong to the room they see through it.
    std::vector<std::uint32_t> rooms; // lit rooms that are no pockets
    for (const std::uint32_t e : litRooms) {
        if (!lighting.Pocket(e))
            rooms.push_back(e);
    }
    const std::int64_t outside = space.At(0, 0, 0);
    for (const auto& [e, others] : lighting.across) {
        std::vector<std::size_t> reaching;
        if (!lighting.Pocket(e) && static_cast<std::int64_t>(e) != outside && lighting.Reaching(e, reaching))
            rooms.push_back(e);
    }
    std::sort(rooms.begin(), rooms.end());
    rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
    bool beyondPane = false; // of the last point homeOf placed
    const auto homeOf = [&](const std::vector<std::uint32_t>& found, const Point3D& p,
                            const Point3D& direction) -> std::int64_t {
        beyondPane = false;
        std::vector<std::uint32_t> candidates;
        for (const std::uint32_t e : found) {
            if (!lighting.Pocket(e)) {
                if (std::binary_search(rooms.begin(), rooms.end(), e))
                    candidates.push_back(e);
            } else if (const auto near = lighting.around.find(e); near != lighting.around.end()) {
                for (const std::uint32_t room : near->second) {
                    if (std::binary_search(rooms.begin(), rooms.end(), room))
                        candidates.push_back(room);
                }
            }
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        if (!candidates.empty())
            return FacedRoom(space, sight, p, direction, candidates);
        return rooms.empty() ? -1 : FacedRoom(space, sight, p, direction, rooms, false, &beyondPane);
    };
    // The luminaires of a point with a lit room: that room's, those of the other lit rooms it lies in and those in its
    // pockets; light from across a leaf or through the outside reaches the room's points no more than its reveals'.
    const auto homeLuminaires = [&](const std::vector<std::uint32_t>& found, std::int64_t home) {
        std::vector<std::uint32_t> lit{static_cast<std::uint32_t>(home)};
        std::vector<std::size_t> extra;
        for (const std::uint32_t e : found) {
            if (!lighting.Pocket(e) && std::binary_search(rooms.begin(), rooms.end(), e))
                lit.push_back(e);
            else if (const auto mine = lighting.own.find(e); lighting.Pocket(e) && mine != lighting.own.end())
                extra.insert(extra.end(), mine->second.begin(), mine->second.end());
        }
        std::vector<std::size_t> out = lighting.Of(lit);
        out.insert(out.end(), extra.begin(), extra.end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };

    // A group is a lit room and the luminaires its points see; the points of no lit room are one group, with every
    // luminaire that may reach any of them.
    EnclosureGroups groups;
    using GroupKey = std::pair<std::vector<std::size_t>, std::int64_t>;
    std::map<GroupKey, std::size_t> byKey;
    std::size_t unlit = static_cast<std::size_t>(-1);
    std::map<std::pair<std::size_t, std::int64_t>, std::size_t> known; // (enclosure set, room) -> group
    const auto groupOf = [&](const std::vector<std::uint32_t>& found, std::size_t set, std::int64_t home) {
        if (const auto it = known.find({set, home}); it != known.end())
            return it->second;
        std::size_t g = 0;
        if (home < 0) {
            std::vector<std::size_t> luminaires;
            if (found.empty()) {
                luminaires.resize(scene.luminaires.size());
                std::iota(luminaires.begin(), luminaires.end(), std::size_t{0});
            } else {
                luminaires = lighting.Of(found);
            }
            if (unlit == static_cast<std::size_t>(-1)) {
                unlit = groups.luminaires.size();
                groups.luminaires.emplace_back();
            }
            std::vector<std::size_t>& all = groups.luminaires[unlit];
            all.insert(all.end(), luminaires.begin(), luminaires.end());
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            g = unlit;
        } else {
            const auto [it, added] =
                byKey.emplace(GroupKey{homeLuminaires(found, home), home}, groups.luminaires.size());
            if (added)
                groups.luminaires.push_back(it->first.first);
            g = it->second;
        }
        known.emplace(std::pair{set, home}, g);
        return g;
    };
    std::size_t next = 0;
    groups.pointGroup.reserve(pointSet.size());
    eachPoint([&](const Point3D& p, const Point3D& direction) {
        const std::size_t set = pointSet[next++];
        const std::vector<std::uint32_t>& found = pointEnclosures[set];
        groups.pointGroup.push_back(groupOf(found, set, homeOf(found, p, direction)));
        groups.beyondPane.push_back(beyondPane ? 1 : 0);
        return true;
    });
    if (groups.luminaires.size() < 2)
        return OneGroup(scene);
    groups.planeGroups = groups.luminaires.size();

    // Loose points join the group of their room that sees the same luminaires, else a group of their own after the
    // planes' groups.
    for (std::size_t k = 0; k < scene.loosePoints.size(); ++k) {
        const SensorPoint& p = scene.loosePoints[k];
        const std::vector<std::uint32_t>& found = looseEnclosures[k];
        groups.looseGroup.push_back(
            groupOf(found, pointEnclosures.size() + k, homeOf(found, {p.x, p.y, p.z}, {p.dx, p.dy, p.dz})));
    }

    return groups;
}

} // namespace Kandelor::Simulation
