#include "Simulation/Enclosures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "Simulation/LuminairePlacement.hpp"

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
    std::size_t Column(std::int32_t j, std::int32_t k) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(count[1]) + static_cast<std::size_t>(j);
    }
};

struct Stretch {
    std::uint32_t column = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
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
    std::vector<std::uint32_t> parent;

    std::uint32_t Find(std::uint32_t r) {
        while (parent[r] != r) {
            parent[r] = parent[parent[r]];
            r = parent[r];
        }
        return r;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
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

bool Opaque(const Scene& scene, const ScenePolygon& p) {
    return p.vertices.size() >= 3 && p.material >= 0 && static_cast<std::size_t>(p.material) < scene.materials.size() &&
           !scene.materials[static_cast<std::size_t>(p.material)].glass;
}

// Keeps the part of a polygon with lo <= v[axis] <= hi.
std::vector<Vec> Clip(const std::vector<Vec>& polygon, int axis, double lo, double hi) {
    std::vector<Vec> out = polygon;
    for (const int side : {0, 1}) {
        std::vector<Vec> in;
        in.swap(out);
        const auto inside = [&](const Vec& v) { return side == 0 ? v[axis] >= lo : v[axis] <= hi; };
        const double bound = side == 0 ? lo : hi;
        for (std::size_t n = 0; n < in.size(); ++n) {
            const Vec& a = in[n];
            const Vec& b = in[(n + 1) % in.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = (bound - a[axis]) / (b[axis] - a[axis]);
                Vec m{};
                for (int q = 0; q < 3; ++q)
                    m[q] = a[q] + t * (b[q] - a[q]);
                m[axis] = bound;
                out.push_back(m);
            }
        }
    }
    return out;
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

// Every cell an opaque polygon touches is blocked; false when the scene cannot be cut within the limits.
bool BlockedStretches(const Scene& scene, const Grid& grid, std::vector<Stretch>& stretches) {
    for (const ScenePolygon& polygon : scene.polygons) {
        if (!Opaque(scene, polygon))
            continue;
        std::vector<Vec> g;
        Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (const Point3D& p : polygon.vertices) {
            g.push_back(grid.ToGrid(p));
            for (int q = 0; q < 3; ++q) {
                lo[q] = std::min(lo[q], g.back()[q]);
                hi[q] = std::max(hi[q], g.back()[q]);
            }
        }
        for (std::int32_t k = CellIndex(lo[2], grid.count[2]); k <= CellIndex(hi[2], grid.count[2]); ++k) {
            const std::vector<Vec> slab = Clip(g, 2, k, k + 1.0);
            if (slab.empty())
                continue;
            for (std::int32_t j = CellIndex(lo[1], grid.count[1]); j <= CellIndex(hi[1], grid.count[1]); ++j) {
                const std::vector<Vec> piece = Clip(slab, 1, j, j + 1.0);
                if (piece.empty() || !(Area(piece) > kLeastArea))
                    continue;
                double first = 1e300, last = -1e300;
                for (const Vec& v : piece) {
                    first = std::min(first, v[0]);
                    last = std::max(last, v[0]);
                }
                if (stretches.size() >= kMaxStretches)
                    return false;
                stretches.push_back({static_cast<std::uint32_t>(grid.Column(j, k)), CellIndex(first, grid.count[0]),
                                     CellIndex(last, grid.count[0])});
            }
        }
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
        if (!Opaque(scene, polygon))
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

    std::vector<Stretch> stretches;
    if (!BlockedStretches(scene, grid, stretches))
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
    space.parent.resize(space.runs.size());
    std::iota(space.parent.begin(), space.parent.end(), 0u);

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

// The enclosures of the free cells in a box of cells around a grid position, on the side `facing` points to (any
// side when it is zero).
void EnclosuresAround(FreeSpace& space, const Vec& g, std::int32_t reach, std::vector<std::uint32_t>& found,
                      const Vec& facing = {}) {
    const auto centre = [&](int q) { return static_cast<std::int32_t>(std::floor(g[q])); };
    for (std::int32_t k = centre(2) - reach; k <= centre(2) + reach; ++k) {
        for (std::int32_t j = centre(1) - reach; j <= centre(1) + reach; ++j) {
            for (std::int32_t i = centre(0) - reach; i <= centre(0) + reach; ++i) {
                const double ahead =
                    (i + 0.5 - g[0]) * facing[0] + (j + 0.5 - g[1]) * facing[1] + (k + 0.5 - g[2]) * facing[2];
                if (ahead < 0.0)
                    continue;
                if (const std::int64_t e = space.At(i, j, k); e >= 0)
                    found.push_back(static_cast<std::uint32_t>(e));
            }
        }
    }
}

// The enclosure of a measuring point: its own cell, else a few cells off along the direction it faces (a point on
// a wall or ceiling lies on the surface itself), else the free cells around it in front of its surface (the light
// behind a surface does not reach it), else every free cell around it. False when none is free.
bool PointEnclosures(FreeSpace& space, const Point3D& p, const Point3D& direction, std::vector<std::uint32_t>& found) {
    const Grid& grid = space.grid;
    for (int step = 0; step <= 3; ++step) {
        const double d = step * grid.cell;
        const Vec g = grid.ToGrid({p.x + d * direction.x, p.y + d * direction.y, p.z + d * direction.z});
        const std::int64_t e =
            space.At(static_cast<std::int32_t>(std::floor(g[0])), static_cast<std::int32_t>(std::floor(g[1])),
                     static_cast<std::int32_t>(std::floor(g[2])));
        if (e >= 0) {
            found.push_back(static_cast<std::uint32_t>(e));
            return true;
        }
    }
    const Vec world{direction.x, direction.y, direction.z};
    Vec facing{};
    for (int q = 0; q < 3; ++q)
        facing[q] = world[grid.worldAxis[q]];
    const std::size_t before = found.size();
    for (const bool ahead : {true, false}) {
        for (std::int32_t reach = 1; reach <= 2 && found.size() == before; ++reach)
            EnclosuresAround(space, grid.ToGrid(p), reach, found, ahead ? facing : Vec{});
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
// the light of the lit rooms around it, and its own luminaires light those rooms too. A room without a luminaire, or a
// pocket with no lit room around it, sees every luminaire: every choice errs towards more light sources, never fewer.
struct Lighting {
    std::map<std::uint32_t, std::vector<std::size_t>> own;      // enclosure -> the luminaires in it
    std::map<std::uint32_t, std::vector<std::uint32_t>> around; // pocket -> the rooms within reach of its cells
    std::vector<std::uint64_t> cells;                           // of each enclosure, by its root run
    std::uint64_t roomCells = 0;
    std::size_t luminaireCount = 0;

    bool Pocket(std::uint32_t e) const { return cells[e] < roomCells; }

    // The luminaires lighting enclosure `e` (a root), added to `out`; false when that is every luminaire.
    bool Add(std::uint32_t e, std::vector<std::size_t>& out) const {
        const auto mine = own.find(e);
        if (mine != own.end())
            out.insert(out.end(), mine->second.begin(), mine->second.end());
        if (!Pocket(e))
            return mine != own.end();
        // The light of the lit rooms around it; an unlit room around it adds none.
        bool any = mine != own.end();
        if (const auto near = around.find(e); near != around.end()) {
            for (const std::uint32_t room : near->second) {
                if (const auto lit = own.find(room); lit != own.end()) {
                    out.insert(out.end(), lit->second.begin(), lit->second.end());
                    any = true;
                }
            }
        }
        return any;
    }

    std::vector<std::size_t> Of(const std::vector<std::uint32_t>& enclosures) const {
        std::vector<std::size_t> out;
        for (const std::uint32_t e : enclosures) {
            if (!Add(e, out)) {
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

// The room a point in a pocket or on a leaf faces, among the candidates (the rooms it lies in and the rooms around its
// pockets lit by luminaires of their own): of their cells in front of it within a few cells, the nearest one's
// enclosure (a root); -1 when there is none. A door's head between its leaf and the meeting room faces the meeting
// room, not the office across the leaf.
std::int64_t FacedRoom(FreeSpace& space, const Point3D& p, const Point3D& direction,
                       const std::vector<std::uint32_t>& candidates) {
    if (candidates.size() < 2)
        return candidates.empty() ? -1 : static_cast<std::int64_t>(candidates[0]);
    constexpr std::int32_t kReach = 6;
    const Grid& grid = space.grid;
    const Vec g = grid.ToGrid(p);
    const Vec world{direction.x, direction.y, direction.z};
    Vec facing{};
    for (int q = 0; q < 3; ++q)
        facing[q] = world[grid.worldAxis[q]];
    const auto centre = [&](int q) { return static_cast<std::int32_t>(std::floor(g[q])); };
    std::int64_t best = -1;
    double nearest = 1e300;
    for (std::int32_t k = centre(2) - kReach; k <= centre(2) + kReach; ++k) {
        for (std::int32_t j = centre(1) - kReach; j <= centre(1) + kReach; ++j) {
            for (std::int32_t i = centre(0) - kReach; i <= centre(0) + kReach; ++i) {
                const Vec d{i + 0.5 - g[0], j + 0.5 - g[1], k + 0.5 - g[2]};
                const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2] < 0.0 || !(squared < nearest))
                    continue;
                const std::int64_t e = space.At(i, j, k);
                if (e < 0 || !std::binary_search(candidates.begin(), candidates.end(), static_cast<std::uint32_t>(e)))
                    continue;
                best = e;
                nearest = squared;
            }
        }
    }
    return best;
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
    groups.ambientGroup.assign(1, 0);
    groups.planeGroups = 1;
    return groups;
}

EnclosureGroups GroupByEnclosure(const Scene& scene) {
    if (scene.planes.size() < 2 || scene.luminaires.empty())
        return OneGroup(scene);
    FreeSpace space;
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
    // The enclosures of each calculation point, as one of the distinct sets the points find; then of each loose point
    // (empty: in no free space).
    std::vector<std::vector<std::uint32_t>> pointEnclosures;
    std::map<std::vector<std::uint32_t>, std::size_t> setIndex;
    std::vector<std::size_t> pointSet;
    const bool inFreeSpace = eachPoint([&](const Point3D& p, const Point3D& direction) {
        std::vector<std::uint32_t> found;
        if (!PointEnclosures(space, p, direction, found))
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
        PointEnclosures(space, {p.x, p.y, p.z}, {p.dx, p.dy, p.dz}, found);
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

    EnclosureGroups groups;
    // The room each point in a pocket or on a leaf faces: the point's enclosure set and that room, as one of the
    // distinct pairs the points find.
    using PointKey = std::pair<std::size_t, std::int64_t>;
    std::vector<PointKey> pointKeys;
    std::map<PointKey, std::size_t> keyIndex;
    std::vector<std::size_t> pointKey;
    std::size_t next = 0;
    eachPoint([&](const Point3D& p, const Point3D& direction) {
        const std::size_t set = pointSet[next++];
        const std::vector<std::uint32_t>& found = pointEnclosures[set];
        PointKey key{set, -1};
        if (found.size() != 1 || lighting.Pocket(found[0])) {
            std::vector<std::uint32_t> candidates;
            for (const std::uint32_t e : found) {
                if (!lighting.Pocket(e)) {
                    candidates.push_back(e);
                } else if (const auto near = lighting.around.find(e); near != lighting.around.end()) {
                    for (const std::uint32_t room : near->second) {
                        if (std::binary_search(litRooms.begin(), litRooms.end(), room))
                            candidates.push_back(room);
                    }
                }
            }
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            key.second = FacedRoom(space, p, direction, candidates);
        }
        if (!pointKey.empty() && pointKeys[pointKey.back()] == key) {
            pointKey.push_back(pointKey.back());
            return true;
        }
        const auto [it, added] = keyIndex.emplace(key, pointKeys.size());
        if (added)
            pointKeys.push_back(key);
        pointKey.push_back(it->second);
        return true;
    });

    // A group is the luminaires its points see and, for points in a pocket or on a leaf, those of the room they face,
    // whose reflected light they take: the luminaires err towards more, the reflected light is the room's.
    std::map<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>, std::size_t> byLight;
    std::vector<std::vector<std::size_t>> faced;
    std::vector<std::size_t> keyGroup;
    for (const PointKey& key : pointKeys) {
        std::vector<std::size_t> luminaires = lighting.Of(pointEnclosures[key.first]);
        std::vector<std::size_t> room;
        if (key.second >= 0)
            room = lighting.Of({static_cast<std::uint32_t>(key.second)});
        if (room == luminaires)
            room.clear();
        const auto [it, added] = byLight.emplace(std::pair{std::move(luminaires), std::move(room)}, faced.size());
        if (added) {
            groups.luminaires.push_back(it->first.first);
            faced.push_back(it->first.second);
        }
        keyGroup.push_back(it->second);
    }
    groups.pointGroup.reserve(pointKey.size());
    for (const std::size_t k : pointKey)
        groups.pointGroup.push_back(keyGroup[k]);
    // Each group takes its own reflected light, or that of the faced room's group when one holds points.
    for (std::size_t g = 0; g < faced.size(); ++g) {
        const auto room = faced[g].empty() ? byLight.end() : byLight.find({faced[g], {}});
        groups.ambientGroup.push_back(room != byLight.end() ? room->second : g);
    }
    std::map<std::vector<std::size_t>, std::size_t> byLuminaires;
    for (std::size_t g = 0; g < faced.size(); ++g) {
        if (faced[g].empty())
            byLuminaires.emplace(groups.luminaires[g], g);
    }
    if (groups.luminaires.size() < 2)
        return OneGroup(scene);
    groups.planeGroups = groups.luminaires.size();

    for (const std::vector<std::uint32_t>& found : looseEnclosures) {
        std::vector<std::size_t> luminaires;
        if (found.empty()) {
            luminaires.resize(scene.luminaires.size());
            std::iota(luminaires.begin(), luminaires.end(), std::size_t{0});
        } else {
            luminaires = lighting.Of(found);
        }
        const auto [it, added] = byLuminaires.emplace(std::move(luminaires), groups.luminaires.size());
        if (added) {
            groups.luminaires.push_back(it->first);
            groups.ambientGroup.push_back(it->second);
        }
        groups.looseGroup.push_back(it->second);
    }
    return groups;
}

} // namespace Kandelor::Simulation
