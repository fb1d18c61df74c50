#include "Analysis/Isobands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Analysis/GridCells.hpp"
#include "Analysis/Isolines.hpp"

namespace Kandelor::Simulation {

namespace {

struct PerimeterEntry {
    std::int32_t vertex = 0;
    int edge = 0;   // corner number for a corner entry, edge number for a crossing
    int level = -1; // level index of a crossing; -1 for a corner
    bool inside = false;
    int chord = -1; // linked perimeter position
    bool visited = false;
};

std::int32_t Vertex(IsobandContext& context, std::int32_t level, std::int64_t index, Point2D at) {
    if (level < 0) {
        std::int32_t& number = context.nodeVertices[static_cast<std::size_t>(index)];
        if (number < 0) {
            number = static_cast<std::int32_t>(context.vertices.size());
            context.vertices.push_back(at);
        }
        return number;
    }
    auto& table = context.crossingVertices[static_cast<std::size_t>(level)];
    const auto [it, inserted] =
        table.emplace(static_cast<std::uint64_t>(index), static_cast<std::int32_t>(context.vertices.size()));
    if (inserted) {
        context.vertices.push_back(at);
    }
    return it->second;
}

// Adds the directed edge, or cancels the reverse edge that a neighbouring piece added before.
void AddEdge(BandEdgeTable& table, std::int32_t from, std::int32_t to) {
    if (from == to) {
        return;
    }
    const auto reverse = table.find(DirectedEdgeKey(to, from));
    if (reverse != table.end()) {
        if (--reverse->second == 0) {
            table.erase(reverse);
        }
    } else {
        ++table[DirectedEdgeKey(from, to)];
    }
}

void AddPieceEdges(BandEdgeTable& table, const std::vector<std::int32_t>& piece) {
    for (std::size_t m = 0; m < piece.size(); ++m) {
        AddEdge(table, piece[m], piece[(m + 1) % piece.size()]);
    }
}

// The band a value lies in: the number of levels at or below it (levels ascending).
int BandOf(const std::vector<double>& levels, double v) {
    return static_cast<int>(std::upper_bound(levels.begin(), levels.end(), v) - levels.begin());
}

// Whether cell (i, j) exists, has no masked corner and lies wholly inside `band`.
bool WholeCellInBand(const IsobandContext& context, int i, int j, int band) {
    const GridValues& values = *context.values;
    const CalculationGrid& grid = *values.grid;
    if (i < 0 || j < 0 || i + 1 >= grid.nx || j + 1 >= grid.ny) {
        return false;
    }
    if (!context.wholeCellBands.empty()) {
        return context.wholeCellBands[static_cast<std::size_t>(i) +
                                      static_cast<std::size_t>(grid.nx - 1) * static_cast<std::size_t>(j)] == band;
    }
    for (int k = 0; k < 4; ++k) {
        const double v = values.values[static_cast<std::size_t>(
            (i + kCornerDi[k]) + static_cast<std::int64_t>(grid.nx) * (j + kCornerDj[k]))];
        if (std::isnan(v) || BandOf(*context.levels, v) != band) {
            return false;
        }
    }
    return true;
}

void AddWholeCellSides(IsobandContext& context, int i, int j, int band, const std::int64_t (&node)[4]) {
    // Side s runs from corner s to corner s + 1, counter-clockwise; the neighbour across it is (i + di, j + dj).
    static constexpr int kSideDi[4] = {0, 1, 0, -1};
    static constexpr int kSideDj[4] = {-1, 0, 1, 0};
    const CalculationGrid& grid = *context.values->grid;
    std::int32_t vertex[4] = {-1, -1, -1, -1};
    auto corner = [&](int k) {
        if (vertex[k] < 0) {
            vertex[k] = Vertex(context, -1, node[k],
                               {grid.x0 + (i + kCornerDi[k]) * grid.dx, grid.y0 + (j + kCornerDj[k]) * grid.dy});
        }
        return vertex[k];
    };
    for (int side = 0; side < 4; ++side) {
        if (WholeCellInBand(context, i + kSideDi[side], j + kSideDj[side], band)) {
            continue;
        }
        AddEdge(context.bands[static_cast<std::size_t>(band)], corner(side), corner((side + 1) % 4));
    }
}

double Cross(Point2D a, Point2D b) {
    return a.x * b.y - a.y * b.x;
}
double Dot(Point2D a, Point2D b) {
    return a.x * b.x + a.y * b.y;
}
Point2D Minus(Point2D a, Point2D b) {
    return {a.x - b.x, a.y - b.y};
}

} // namespace

bool RingContainsPoint(const Polygon2D& polygon, const Point2D& point) {
    return InsideRing(polygon.outer, point);
}

double RingArea(const std::vector<Point2D>& ring) {
    if (ring.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    Point2D q = ring.back();
    for (const Point2D& p : ring) {
        sum += q.x * p.y - p.x * q.y;
        q = p;
    }
    return sum * 0.5;
}

std::vector<Point2D> SimplifyRing(const std::vector<Point2D>& ring) {
    std::vector<Point2D> points = ring;
    bool removed = true;
    while (removed && points.size() >= 3) {
        removed = false;
        std::size_t k = 0;
        while (k < points.size() && points.size() >= 3) {
            const std::size_t n = points.size();
            const Point2D prev = points[(k + n - 1) % n];
            const Point2D cur = points[k];
            const Point2D next = points[(k + 1) % n];
            const Point2D a = Minus(cur, prev);
            const Point2D b = Minus(next, cur);
            const double la = std::hypot(a.x, a.y);
            const double lb = std::hypot(b.x, b.y);
            if (la < 0.0001 || (lb > 1e-12 && std::abs(Cross(a, b)) <= la * 1e-9 * lb && Dot(a, b) > 0.0)) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(k));
                removed = true;
            } else {
                ++k;
            }
        }
    }
    return points;
}

void ClipCellToBand(IsobandContext& context, int i, int j) {
    const GridValues& values = *context.values;
    const CalculationGrid& grid = *values.grid;
    const std::vector<double>& levels = *context.levels;
    const int n = static_cast<int>(levels.size());

    std::int64_t node[4];
    for (int k = 0; k < 4; ++k) {
        node[k] = (i + kCornerDi[k]) + static_cast<std::int64_t>(grid.nx) * (j + kCornerDj[k]);
    }
    // Most cells lie wholly inside one band. Such a cell adds only the sides it shares with another band, the mask
    // or the grid's edge: a side shared with a cell wholly in the same band would be added twice and cancelled.
    if (!context.wholeCellBands.empty()) {
        if (const int band =
                context.wholeCellBands[static_cast<std::size_t>(i) +
                                       static_cast<std::size_t>(grid.nx - 1) * static_cast<std::size_t>(j)];
            band >= 0) {
            AddWholeCellSides(context, i, j, band, node);
            return;
        }
    }
    double c[4];
    for (int k = 0; k < 4; ++k) {
        c[k] = values.values[static_cast<std::size_t>(node[k])];
        if (std::isnan(c[k])) {
            return;
        }
    }
    const double vmin = std::min(std::min(c[0], c[1]), std::min(c[2], c[3]));
    const double vmax = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
    if (context.wholeCellBands.empty()) { // a caller that did not classify the cells first
        if (const int band = BandOf(levels, vmin); band == BandOf(levels, vmax)) {
            AddWholeCellSides(context, i, j, band, node);
            return;
        }
    }

    // Reused from cell to cell: most cells need none, the rest a few entries each.
    thread_local std::vector<PerimeterEntry> perimeter;
    thread_local std::vector<std::int32_t> piece;
    for (int k = 0; k <= n; ++k) {
        if ((k > 0 && levels[k - 1] > vmax) || (k < n && vmin >= levels[k])) {
            continue;
        }
        const bool hasLower = k > 0;
        const bool hasUpper = k < n;
        auto inBand = [&](double v) { return (!hasLower || v >= levels[k - 1]) && (!hasUpper || v < levels[k]); };

        perimeter.clear();
        for (int corner = 0; corner < 4; ++corner) {
            PerimeterEntry entry;
            entry.vertex =
                Vertex(context, -1, node[corner],
                       {grid.x0 + (i + kCornerDi[corner]) * grid.dx, grid.y0 + (j + kCornerDj[corner]) * grid.dy});
            entry.edge = corner;
            entry.inside = inBand(c[corner]);
            perimeter.push_back(entry);

            // Walk from this corner to the next along edge `corner`.
            const int edge = corner;
            const int nextCorner = (corner + 1) % 4;
            const int s = kEdgeStart[edge];
            const int e = kEdgeEnd[edge];
            PerimeterEntry crossings[2];
            int count = 0;
            for (int which = 0; which < 2; ++which) {
                const int m = which == 0 ? k - 1 : k;
                if ((which == 0 && !hasLower) || (which == 1 && !hasUpper)) {
                    continue;
                }
                const double L = levels[m];
                if ((c[s] >= L) == (c[e] >= L)) {
                    continue;
                }
                const double t = (L - c[s]) / (c[e] - c[s]);
                const Point2D a{grid.x0 + (i + kCornerDi[s]) * grid.dx, grid.y0 + (j + kCornerDj[s]) * grid.dy};
                const Point2D b{grid.x0 + (i + kCornerDi[e]) * grid.dx, grid.y0 + (j + kCornerDj[e]) * grid.dy};
                PerimeterEntry crossing;
                crossing.vertex =
                    Vertex(context, m, EdgeKey(grid, i, j, edge), {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
                crossing.edge = edge;
                crossing.level = m;
                crossing.inside = (c[nextCorner] >= L) == (which == 0);
                crossings[count++] = crossing;
            }
            if (count == 2 && !(c[nextCorner] >= c[corner])) {
                std::swap(crossings[0], crossings[1]); // falling along the walk: the upper level comes first
            }
            for (int q = 0; q < count; ++q) {
                perimeter.push_back(crossings[q]);
            }
        }

        // Chords: the marching-squares segments of each bounding level join crossings across the cell.
        for (int which = 0; which < 2; ++which) {
            const int m = which == 0 ? k - 1 : k;
            if ((which == 0 && !hasLower) || (which == 1 && !hasUpper)) {
                continue;
            }
            int edges[4];
            const int segments = MarchingSquaresCase(c[0], c[1], c[2], c[3], levels[m], edges);
            for (int sgm = 0; sgm < segments; ++sgm) {
                int posA = -1;
                int posB = -1;
                for (int p = 0; p < static_cast<int>(perimeter.size()); ++p) {
                    if (perimeter[p].level == m && perimeter[p].edge == edges[2 * sgm]) {
                        posA = p;
                    }
                    if (perimeter[p].level == m && perimeter[p].edge == edges[2 * sgm + 1]) {
                        posB = p;
                    }
                }
                if (posA >= 0 && posB >= 0) {
                    perimeter[posA].chord = posB;
                    perimeter[posB].chord = posA;
                }
            }
        }

        const int size = static_cast<int>(perimeter.size());
        for (int start = 0; start < size; ++start) {
            if (!perimeter[start].inside || perimeter[start].visited) {
                continue;
            }
            piece.clear();
            int current = start;
            bool complete = false;
            for (int steps = 0; steps <= 4 * size + 4; ++steps) {
                if (steps > 0 && current == start) {
                    complete = true;
                    break;
                }
                piece.push_back(perimeter[current].vertex);
                perimeter[current].visited = true;
                const int next = (current + 1) % size;
                if (perimeter[next].inside) {
                    current = next;
                    continue;
                }
                piece.push_back(perimeter[next].vertex);
                const int linked = perimeter[next].chord;
                if (linked < 0 || !perimeter[linked].inside) {
                    break;
                }
                current = linked;
            }
            if (complete && piece.size() >= 3) {
                AddPieceEdges(context.bands[static_cast<std::size_t>(k)], piece);
            }
        }
    }
}

std::vector<Polygon2D> AssembleBandRings(const IsobandContext& context, const BandEdgeTable& edges) {
    std::multimap<std::int32_t, std::int32_t> remaining;
    std::vector<std::pair<std::uint64_t, std::int32_t>> sorted(edges.begin(), edges.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [edge, count] : sorted) {
        const auto from = static_cast<std::int32_t>(edge >> 32);
        const auto to = static_cast<std::int32_t>(edge & 0xFFFFFFFFu);
        for (std::int32_t c = 0; c < count; ++c) {
            remaining.emplace_hint(remaining.end(), from, to);
        }
    }
    const std::size_t stepLimit = edges.size() + 1;
    std::vector<std::vector<Point2D>> outers;
    std::vector<std::vector<Point2D>> holes;
    while (!remaining.empty()) {
        const auto first = remaining.begin();
        const std::int32_t s = first->first;
        std::int32_t prev = s;
        std::int32_t cur = first->second;
        remaining.erase(first);
        std::vector<Point2D> ring{context.vertices[static_cast<std::size_t>(s)]};
        bool abandoned = false;
        std::size_t steps = 0;
        while (cur != s) {
            if (++steps > stepLimit) {
                abandoned = true;
                break;
            }
            const Point2D pc = context.vertices[static_cast<std::size_t>(cur)];
            ring.push_back(pc);
            const auto range = remaining.equal_range(cur);
            if (range.first == range.second) {
                abandoned = true;
                break;
            }
            const Point2D din = Minus(pc, context.vertices[static_cast<std::size_t>(prev)]);
            auto best = range.second;
            double bestTurn = -1e9;
            for (auto it = range.first; it != range.second; ++it) {
                const Point2D dout = Minus(context.vertices[static_cast<std::size_t>(it->second)], pc);
                const double turn = std::atan2(Cross(din, dout), Dot(din, dout));
                if (turn > bestTurn) {
                    bestTurn = turn;
                    best = it;
                }
            }
            prev = cur;
            cur = best->second;
            remaining.erase(best);
        }
        if (abandoned) {
            continue;
        }
        std::vector<Point2D> simple = SimplifyRing(ring);
        if (simple.size() < 3) {
            continue;
        }
        const double area = RingArea(simple);
        if (area > 0.0) {
            outers.push_back(std::move(simple));
        } else if (area < 0.0) {
            holes.push_back(std::move(simple));
        }
    }

    std::vector<Polygon2D> polygons;
    std::vector<double> areas;
    for (std::vector<Point2D>& outer : outers) {
        areas.push_back(std::abs(RingArea(outer)));
        polygons.push_back(Polygon2D{std::move(outer), {}});
    }
    const CalculationGrid& grid = *context.values->grid;
    const double offset = 1e-6 * std::min(grid.dx, grid.dy);
    for (std::vector<Point2D>& hole : holes) {
        const Point2D p0 = hole[0];
        const Point2D p1 = hole[1];
        const Point2D d = Minus(p1, p0);
        const double length = std::hypot(d.x, d.y);
        const Point2D probe{(p0.x + p1.x) / 2 - d.y / length * offset, (p0.y + p1.y) / 2 + d.x / length * offset};
        std::size_t owner = polygons.size();
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            if (RingContainsPoint(polygons[k], probe) && (owner == polygons.size() || areas[k] < areas[owner])) {
                owner = k;
            }
        }
        if (owner < polygons.size()) {
            polygons[owner].holes.push_back(std::move(hole));
        }
    }
    return polygons;
}

std::vector<Isoband> ComputeIsobandRow(IsobandContext& context) {
    const CalculationGrid& grid = *context.values->grid;
    // Each node's band once (-1 where masked), then each cell's whole band, so that neighbours are compared by one
    // look-up and no cell searches the levels again.
    const std::vector<double>& values = context.values->values;
    const std::size_t nx = static_cast<std::size_t>(grid.nx);
    std::vector<std::int32_t> nodeBands(nx * static_cast<std::size_t>(grid.ny));
    for (std::size_t n = 0; n < nodeBands.size(); ++n) {
        nodeBands[n] = std::isnan(values[n]) ? -1 : BandOf(*context.levels, values[n]);
    }
    context.wholeCellBands.assign((nx - 1) * static_cast<std::size_t>(grid.ny - 1), -1);
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(grid.ny); ++j) {
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            const std::int32_t b = nodeBands[i + nx * j];
            if (b >= 0 && nodeBands[i + 1 + nx * j] == b && nodeBands[i + nx * (j + 1)] == b &&
                nodeBands[i + 1 + nx * (j + 1)] == b) {
                context.wholeCellBands[i + (nx - 1) * j] = b;
            }
        }
    }
    const std::vector<std::int32_t>& whole = context.wholeCellBands;
    const std::size_t cx = nx - 1;
    const std::size_t cy = static_cast<std::size_t>(grid.ny - 1);
    for (std::size_t j = 0; j < cy; ++j) {
        for (std::size_t i = 0; i < cx; ++i) {
            // A whole cell amid whole cells of its own band has no side to add.
            const std::size_t cell = i + cx * j;
            const std::int32_t b = whole[cell];
            if (b >= 0 && i > 0 && j > 0 && i + 1 < cx && j + 1 < cy && whole[cell - 1] == b && whole[cell + 1] == b &&
                whole[cell - cx] == b && whole[cell + cx] == b) {
                continue;
            }
            ClipCellToBand(context, static_cast<int>(i), static_cast<int>(j));
        }
    }
    const std::vector<double>& levels = *context.levels;
    std::vector<Isoband> result;
    for (std::size_t k = 0; k < context.bands.size(); ++k) {
        std::vector<Polygon2D> polygons = AssembleBandRings(context, context.bands[k]);
        if (polygons.empty()) {
            continue;
        }
        Isoband band;
        band.band = k;
        band.lower = k == 0 ? -std::numeric_limits<double>::infinity() : levels[k - 1];
        band.upper = k == levels.size() ? std::numeric_limits<double>::infinity() : levels[k];
        band.polygons = std::move(polygons);
        result.push_back(std::move(band));
    }
    return result;
}

std::vector<Isoband> ComputeIsobands(const GridValues& values, const std::vector<double>& levels) {
    if (values.grid == nullptr || values.grid->nx < 2 || values.grid->ny < 2) {
        return {};
    }
    const std::size_t nodes = static_cast<std::size_t>(values.grid->nx) * static_cast<std::size_t>(values.grid->ny);
    if (values.values.size() < nodes) {
        return {};
    }
    IsobandContext context;
    context.values = &values;
    context.levels = &levels;
    context.bands.resize(levels.size() + 1);
    context.crossingVertices.resize(levels.size());
    context.nodeVertices.assign(nodes, -1);
    return ComputeIsobandRow(context);
}

} // namespace Kandelor::Simulation
