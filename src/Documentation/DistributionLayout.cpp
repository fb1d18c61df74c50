#include "Documentation/DistributionLayout.hpp"

#include "Analysis/AnalysisLuminaire.hpp"
#include "Analysis/RoomModel.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LuminairePlacement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace Kandelor::Commands {

namespace {

using Simulation::Point2D;
using Simulation::Point3D;

// The most nodes an estimate grid has (about; the spacing grows with the zone past this).
constexpr double kMaxEstimateNodes = 10000.0;
// Above this many node-patch pairs the view factors are computed per evaluation instead of kept.
constexpr std::size_t kMaxCachedViewFactors = std::size_t(8) << 20;

double RoundHalfAway(double value) {
    return std::round(value);
}

Simulation::RoomBox BoxOf(const DistributionRoom& room) {
    Simulation::RoomBox box;
    box.sizeX = room.length;
    box.sizeY = room.width;
    box.height = room.ceilingHeight;
    box.ceilingReflectance = room.ceilingReflectance;
    box.wallReflectance = room.wallReflectance;
    box.floorReflectance = room.floorReflectance;
    return box;
}

double PatchSizeOf(const DistributionRoom& room) {
    return std::max(std::max({room.length, room.width, room.ceilingHeight}) / 8.0, 0.4);
}

// What all grids of one search share: the nodes, the room's patches with their form factors and view factors to
// the nodes, and the model prepared for intensity lookups. Only the luminaire positions differ between grids.
struct EstimateModel {
    const Simulation::Luminaire* model = nullptr;
    const Simulation::CalculationGrid* grid = nullptr;
    std::vector<Simulation::SensorPoint> nodes;
    Simulation::CalculationLuminaire calculation;
    Simulation::PreparedLuminaire prepared;
    Point3D centreAtOrigin; // photometric centre of the model moved to plan position (0, 0)
    double emittedPerLuminaire = 0.0;
    std::vector<Simulation::RoomPatch> patches;
    std::vector<float> formFactors;
    std::vector<float> viewFactors; // nodes x patches, empty when not kept
    bool reflections = false;

    EstimateModel() = default;
    // `prepared` refers to `calculation`'s photometry, so the record stays where it was built.
    EstimateModel(const EstimateModel&) = delete;
    EstimateModel& operator=(const EstimateModel&) = delete;
};

void BuildEstimateModel(EstimateModel& m, const Simulation::Luminaire& model, const DistributionRoom& room,
                        const Simulation::CalculationGrid& grid) {
    m.model = &model;
    m.grid = &grid;
    // Only the task-area nodes count in the statistics, so only they are evaluated.
    const std::vector<Point2D> points = Simulation::GridPoints(grid);
    const std::vector<bool> counted = Simulation::StatisticsMaskIndex(grid);
    for (std::size_t i = 0; i < points.size() && i < counted.size(); ++i) {
        if (counted[i]) {
            m.nodes.push_back({points[i].x, points[i].y, grid.z, 0.0, 0.0, 1.0});
        }
    }
    Simulation::Luminaire atOrigin = model;
    atOrigin.x = 0.0;
    atOrigin.y = 0.0;
    m.calculation = Simulation::CalculationLuminaire(atOrigin);
    m.prepared = Simulation::PrepareLuminaire(m.calculation.luminaire, m.calculation.photometry);
    m.centreAtOrigin = m.prepared.centre;
    // A flux that cannot be computed adds nothing.
    const double flux = Photometry::TotalLuminousFlux(m.calculation.photometry);
    m.emittedPerLuminaire = flux > 0.0 ? flux * m.prepared.fluxFactor : 0.0;

    // A box without volume has no surfaces to reflect from (and its patch sizes would divide by zero).
    if (!(room.length > 0.0) || !(room.width > 0.0) || !(room.ceilingHeight > 0.0)) {
        return;
    }
    try {
        const Simulation::RoomBox box = BoxOf(room);
        m.patches = Simulation::BuildRoomPatches(box.sizeX, box.sizeY, box.height, box, PatchSizeOf(room));
        std::string error;
        m.reflections = Simulation::BuildFormFactors(m.patches, m.formFactors, error);
        if (m.reflections && m.nodes.size() * m.patches.size() <= kMaxCachedViewFactors) {
            m.viewFactors.resize(m.nodes.size() * m.patches.size());
            for (std::size_t i = 0; i < m.nodes.size(); ++i) {
                const Simulation::SensorPoint& n = m.nodes[i];
                for (std::size_t k = 0; k < m.patches.size(); ++k) {
                    m.viewFactors[i * m.patches.size() + k] = static_cast<float>(
                        Simulation::PatchViewFactor({n.x, n.y, n.z}, {n.dx, n.dy, n.dz}, m.patches[k]));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        m.reflections = false;
        m.viewFactors.clear();
    }
}

std::vector<Point3D> CentresOf(const EstimateModel& m, const std::vector<Point2D>& positions) {
    std::vector<Point3D> centres;
    centres.reserve(positions.size());
    for (const Point2D& p : positions) {
        centres.push_back({m.centreAtOrigin.x + p.x, m.centreAtOrigin.y + p.y, m.centreAtOrigin.z});
    }
    return centres;
}

std::vector<double> DirectAt(const EstimateModel& m, const std::vector<Point3D>& centres,
                             const std::vector<Simulation::SensorPoint>& points) {
    std::vector<double> direct(points.size(), 0.0);
    Simulation::PreparedLuminaire copy = m.prepared;
    for (const Point3D& c : centres) {
        copy.centre = c;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double dx = c.x - points[i].x;
            const double dy = c.y - points[i].y;
            const double dz = c.z - points[i].z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (!(d2 > 1e-12) || !(dz > 0.0)) {
                continue;
            }
            const double d = std::sqrt(d2);
            const double intensity = Simulation::PreparedIntensityToward(copy, {points[i].x, points[i].y, points[i].z});
            direct[i] += intensity * (dz / d) / d2;
        }
    }
    return direct;
}

// The direct illuminance of every patch from one copy, tabulated over the copy's plan position inside the room's
// box at half the patch size: what lands on the patches varies on the scale of a patch, and it is scaled to
// the emitted flux afterwards, so the reflected light it feeds agrees with the exact sum to a fraction of a percent.
struct PatchTable {
    double step = 0.0;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    std::vector<float> values; // per table position (y outer), every patch
};

double PatchTablePositions(const DistributionRoom& room) {
    const double step = PatchSizeOf(room) / 2.0;
    return (std::ceil(room.length / step) + 1.0) * (std::ceil(room.width / step) + 1.0);
}

void BuildPatchTable(PatchTable& t, const EstimateModel& m, const DistributionRoom& room) {
    t.step = PatchSizeOf(room) / 2.0;
    t.nx = static_cast<std::int64_t>(std::ceil(room.length / t.step)) + 1;
    t.ny = static_cast<std::int64_t>(std::ceil(room.width / t.step)) + 1;
    const std::size_t np = m.patches.size();
    try {
        t.values.assign(static_cast<std::size_t>(t.nx * t.ny) * np, 0.0f);
    } catch (const std::bad_alloc&) {
        t.values.clear();
        return;
    }
    for (std::int64_t j = 0; j < t.ny; ++j) {
        for (std::int64_t i = 0; i < t.nx; ++i) {
            const Point3D c{m.centreAtOrigin.x + double(i) * t.step, m.centreAtOrigin.y + double(j) * t.step,
                            m.centreAtOrigin.z};
            const std::vector<double> E = Simulation::DirectPatchIlluminanceOfType(m.patches, m.prepared, {c});
            float* row = &t.values[static_cast<std::size_t>(j * t.nx + i) * np];
            for (std::size_t k = 0; k < np && k < E.size(); ++k) {
                row[k] = static_cast<float>(E[k]);
            }
        }
    }
}

std::vector<double> PatchesFromTable(const PatchTable& t, std::size_t np, const std::vector<Point2D>& positions) {
    std::vector<double> E(np, 0.0);
    const double inverse = 1.0 / t.step;
    for (const Point2D& p : positions) {
        const double fx = p.x * inverse;
        const double fy = p.y * inverse;
        const auto i = std::clamp<std::int64_t>(static_cast<std::int64_t>(fx), 0, std::max<std::int64_t>(t.nx - 2, 0));
        const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(fy), 0, std::max<std::int64_t>(t.ny - 2, 0));
        const double u = t.nx > 1 ? std::clamp(fx - double(i), 0.0, 1.0) : 0.0;
        const double v = t.ny > 1 ? std::clamp(fy - double(j), 0.0, 1.0) : 0.0;
        const std::int64_t i1 = std::min(i + 1, t.nx - 1);
        const std::int64_t j1 = std::min(j + 1, t.ny - 1);
        const float* a = &t.values[static_cast<std::size_t>(j * t.nx + i) * np];
        const float* b = &t.values[static_cast<std::size_t>(j * t.nx + i1) * np];
        const float* c = &t.values[static_cast<std::size_t>(j1 * t.nx + i) * np];
        const float* d = &t.values[static_cast<std::size_t>(j1 * t.nx + i1) * np];
        const double wa = (1 - u) * (1 - v), wb = u * (1 - v), wc = (1 - u) * v, wd = u * v;
        for (std::size_t k = 0; k < np; ++k) {
            E[k] += wa * a[k] + wb * b[k] + wc * c[k] + wd * d[k];
        }
    }
    return E;
}

std::vector<double> ReflectedAt(const EstimateModel& m, const std::vector<Point3D>& centres,
                                const std::vector<Point2D>& positions, const PatchTable* table) {
    std::vector<double> reflected(m.nodes.size(), 0.0);
    if (!m.reflections || centres.empty()) {
        return reflected;
    }
    std::vector<double> E = table != nullptr && !table->values.empty()
                                ? PatchesFromTable(*table, m.patches.size(), positions)
                                : Simulation::DirectPatchIlluminanceOfType(m.patches, m.prepared, centres);
    Simulation::ScaleToEmittedFlux(m.patches, m.emittedPerLuminaire * double(centres.size()), E);
    const std::vector<double> M = Simulation::SolveExitance(m.patches, E, m.formFactors);
    if (m.viewFactors.empty()) {
        return Simulation::ReflectedIlluminance(m.nodes, m.patches, M);
    }
    const std::size_t np = m.patches.size();
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const float* row = &m.viewFactors[i * np];
        double sum = 0.0;
        for (std::size_t k = 0; k < np; ++k) {
            sum += double(row[k]) * M[k];
        }
        reflected[i] = sum;
    }
    return reflected;
}

// The direct light of one copy of the model at every node, tabulated over the node's offset from the copy's plan
// position: all copies of a search hang at one height with one rotation, so one table serves every grid, and a grid
// then costs a bilinear lookup per node and copy instead of an intensity lookup. The step is a fiftieth of the height
// above the work plane (a 5-degree step of the photometry spans about 0.09 of it), between 5 mm and 5 cm.
struct DirectTable {
    double x0 = 0.0;
    double y0 = 0.0;
    double step = 0.0;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    std::vector<float> values; // row by row (y outer)
};

// Nodes times copies of a whole search above which it reports its progress (some tenths of a second).
constexpr double kReportFrom = 3.0e7;
// The table's entries are bounded; a coarser step keeps a huge zone within it.
constexpr double kMaxTableEntries = 4.0e6;

// The step and extent of the direct table; the entries it would have (0 when the copies give no direct light).
double DirectTableLayout(DirectTable& t, const EstimateModel& m, const DistributionRoom& room) {
    const double dz = m.centreAtOrigin.z - (m.nodes.empty() ? 0.0 : m.nodes.front().z);
    if (m.nodes.empty() || !(dz > 0.0)) {
        return 0.0;
    }
    double minX = m.nodes.front().x, maxX = minX, minY = m.nodes.front().y, maxY = minY;
    for (const Simulation::SensorPoint& n : m.nodes) {
        minX = std::min(minX, n.x);
        maxX = std::max(maxX, n.x);
        minY = std::min(minY, n.y);
        maxY = std::max(maxY, n.y);
    }
    // Copies stand inside [0, length] x [0, width].
    const double spanX = maxX - minX + room.length;
    const double spanY = maxY - minY + room.width;
    double step = std::clamp(dz / 50.0, 0.005, 0.05);
    step = std::max(step, std::sqrt(spanX * spanY / kMaxTableEntries));
    t.step = step;
    t.x0 = minX - room.length - step;
    t.y0 = minY - room.width - step;
    t.nx = static_cast<std::int64_t>(std::ceil(spanX / step)) + 3;
    t.ny = static_cast<std::int64_t>(std::ceil(spanY / step)) + 3;
    return double(t.nx) * double(t.ny);
}

double DirectTableEntries(const EstimateModel& m, const DistributionRoom& room) {
    DirectTable t;
    return DirectTableLayout(t, m, room);
}

bool BuildDirectTable(DirectTable& t, const EstimateModel& m, const DistributionRoom& room) {
    if (!(DirectTableLayout(t, m, room) > 0.0)) {
        return false;
    }
    const double dz = m.centreAtOrigin.z - m.nodes.front().z;
    const double step = t.step;
    try {
        t.values.assign(static_cast<std::size_t>(t.nx * t.ny), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const Point3D c = m.centreAtOrigin;
    const double z = m.nodes.front().z;
    for (std::int64_t j = 0; j < t.ny; ++j) {
        for (std::int64_t i = 0; i < t.nx; ++i) {
            const Point3D node{t.x0 + double(i) * step, t.y0 + double(j) * step, z};
            const double dx = c.x - node.x;
            const double dy = c.y - node.y;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (!(d2 > 1e-12)) {
                continue;
            }
            const double d = std::sqrt(d2);
            t.values[static_cast<std::size_t>(j * t.nx + i)] =
                static_cast<float>(Simulation::PreparedIntensityToward(m.prepared, node) * (dz / d) / d2);
        }
    }
    return true;
}

std::vector<double> DirectFromTable(const DirectTable& t, const std::vector<Simulation::SensorPoint>& nodes,
                                    const std::vector<Point2D>& positions) {
    std::vector<double> direct(nodes.size(), 0.0);
    const double inverse = 1.0 / t.step;
    std::vector<double> nodeX(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        nodeX[k] = (nodes[k].x - t.x0) * inverse;
    }
    // Nodes come row by row: along a row the table row and its weight are the same for each copy.
    for (std::size_t begin = 0; begin < nodes.size();) {
        std::size_t end = begin + 1;
        while (end < nodes.size() && nodes[end].y == nodes[begin].y) {
            ++end;
        }
        const double rowY = (nodes[begin].y - t.y0) * inverse;
        for (const Point2D& p : positions) {
            const double fy = rowY - p.y * inverse;
            const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(fy), 0, t.ny - 2);
            const double v = fy - double(j);
            const float* r0 = &t.values[static_cast<std::size_t>(j * t.nx)];
            const float* r1 = r0 + t.nx;
            const double px = p.x * inverse;
            for (std::size_t k = begin; k < end; ++k) {
                const double fx = nodeX[k] - px;
                const auto i = std::clamp<std::int64_t>(static_cast<std::int64_t>(fx), 0, t.nx - 2);
                const double u = fx - double(i);
                const double a = r0[i] + u * (r0[i + 1] - r0[i]);
                const double b = r1[i] + u * (r1[i + 1] - r1[i]);
                direct[k] += a + v * (b - a);
            }
        }
        begin = end;
    }
    return direct;
}

LayoutEstimate Evaluate(const EstimateModel& m, const DistributionRoom& room, std::int32_t columns, std::int32_t rows,
                        const DirectTable* table = nullptr, const PatchTable* patchTable = nullptr) {
    LayoutEstimate result;
    result.columns = columns;
    result.rows = rows;
    result.spacingX = columns > 0 ? room.length / columns : 0.0;
    result.spacingY = rows > 0 ? room.width / rows : 0.0;
    result.positions = LayoutPositions(room, columns, rows);
    if (result.positions.empty()) {
        return result;
    }
    const std::vector<Point3D> centres = CentresOf(m, result.positions);
    const std::vector<double> direct = table != nullptr && !table->values.empty()
                                           ? DirectFromTable(*table, m.nodes, result.positions)
                                           : DirectAt(m, centres, m.nodes);
    const std::vector<double> reflected = ReflectedAt(m, centres, result.positions, patchTable);
    const double maintenance = m.model->settings.maintenanceFactor;
    std::vector<double> values(m.nodes.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = (direct[i] + reflected[i]) * maintenance;
    }
    result.statistics = Simulation::GridStatisticsOf(values);
    return result;
}

bool MeetsRequest(const LayoutEstimate& estimate, double target, double requiredUniformity) {
    if (RoundHalfAway(estimate.statistics.mean) < target - 1e-9) {
        return false;
    }
    return requiredUniformity <= 0.0 ||
           RoundHalfAway(estimate.statistics.uniformity * 100.0) / 100.0 >= requiredUniformity - 1e-9;
}

// Within 1 % of the illuminance asked for, or 0.01 of the uniformity: where a tabulated estimate could decide
// otherwise than the exact one.
bool NearRequest(const LayoutEstimate& estimate, double target, double requiredUniformity) {
    const double em = estimate.statistics.mean;
    if (std::abs(em - target) <= 0.01 * std::abs(target) + 1.0) {
        return true;
    }
    return requiredUniformity > 0.0 && em >= target &&
           std::abs(estimate.statistics.uniformity - requiredUniformity) <= 0.01;
}

} // namespace

Point2D RotatePoint(Point2D v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Point2D LayoutToPlan(Point2D local, double angle, Point2D origin) {
    const Point2D r = RotatePoint(local, angle);
    return {origin.x + r.x, origin.y + r.y};
}

ZoneOrientationResult ZoneOrientation(const Simulation::Polygon2D& planOutline) {
    ZoneOrientationResult result;
    const std::vector<Point2D>& ring = planOutline.outer;
    double best = -1.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2D a = ring[i];
        const Point2D b = ring[(i + 1) % ring.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length > best + 1e-9) {
            best = length;
            result.angle = std::atan2(b.y - a.y, b.x - a.x);
        }
    }
    auto turn = [&](std::vector<Point2D>& points) {
        for (Point2D& p : points) {
            p = RotatePoint(p, -result.angle);
        }
    };
    DistributionRoom& room = result.room;
    room.outline = planOutline;
    turn(room.outline.outer);
    for (auto& hole : room.outline.holes) {
        turn(hole);
    }
    if (room.outline.outer.empty()) {
        return result;
    }
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const Point2D& p : room.outline.outer) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    auto shift = [&](std::vector<Point2D>& points) {
        for (Point2D& p : points) {
            p = {p.x - minX, p.y - minY};
        }
    };
    shift(room.outline.outer);
    for (auto& hole : room.outline.holes) {
        shift(hole);
    }
    room.length = maxX - minX;
    room.width = maxY - minY;
    result.origin = RotatePoint({minX, minY}, result.angle);
    return result;
}

std::vector<Point2D> LayoutPositions(const DistributionRoom& room, std::int32_t columns, std::int32_t rows) {
    std::vector<Point2D> positions;
    // A zone without area has no cells: its centres would all fall on one line, copies stacked on each other.
    if (columns < 1 || rows < 1 || !(room.length > 0.0) || !(room.width > 0.0)) {
        return positions;
    }
    for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < columns; ++i) {
            const Point2D p{(i + 0.5) * room.length / columns, (j + 0.5) * room.width / rows};
            if (Simulation::PointInPolygon(room.outline, p)) {
                positions.push_back(p);
            }
        }
    }
    return positions;
}

Simulation::CalculationGrid EstimateGrid(const DistributionRoom& room) {
    Simulation::GridOptions options;
    options.workPlaneHeight = room.workPlaneHeight;
    options.statisticsBorder = room.taskBorder;
    options.wallOffset = 0.05;
    options.spacing = std::clamp(std::sqrt(std::max(room.length * room.width, 0.01) / 1500.0), 0.1, 0.2);
    // Beyond some 400 m2 the nodes are spread wider, so that a search over a hall stays bounded.
    options.spacing = std::max(options.spacing, std::sqrt(std::max(room.length * room.width, 0.0) / kMaxEstimateNodes));
    return Simulation::CalculationGridFor(room.outline, 0.0, options);
}

LayoutEstimate EvaluateLayout(const Simulation::Luminaire& model, const DistributionRoom& room,
                              const Simulation::CalculationGrid& grid, std::int32_t columns, std::int32_t rows) {
    if (LayoutPositions(room, columns, rows).empty()) {
        LayoutEstimate empty;
        empty.columns = columns;
        empty.rows = rows;
        empty.spacingX = columns > 0 ? room.length / columns : 0.0;
        empty.spacingY = rows > 0 ? room.width / rows : 0.0;
        return empty;
    }
    EstimateModel m;
    BuildEstimateModel(m, model, room, grid);
    return Evaluate(m, room, columns, rows);
}

LayoutEstimate EstimateLayout(const Simulation::Luminaire& model, const DistributionRoom& room, std::int32_t columns,
                              std::int32_t rows) {
    const Simulation::CalculationGrid grid = EstimateGrid(room);
    return EvaluateLayout(model, room, grid, columns, rows);
}

std::vector<GridCandidate> ListGridCandidates(const DistributionRoom& room, std::int32_t maxCount) {
    std::vector<GridCandidate> candidates;
    if (!(room.length > 0.0) || !(room.width > 0.0)) {
        return candidates;
    }
    const double limit = std::log(2.0) + 1e-9;
    for (std::int32_t c = 1; c <= kMaxGridCells; ++c) {
        for (std::int32_t r = 1; r <= kMaxGridCells; ++r) {
            const double aspect = std::fabs(std::log((room.length / c) / (room.width / r)));
            if (aspect > limit) {
                continue;
            }
            // Counting stops past the limit: such a grid is left out whatever its full count.
            std::int32_t count = 0;
            for (std::int32_t j = 0; j < r && count <= maxCount; ++j) {
                for (std::int32_t i = 0; i < c && count <= maxCount; ++i) {
                    count += Simulation::PointInPolygon(room.outline,
                                                        {(i + 0.5) * room.length / c, (j + 0.5) * room.width / r})
                                 ? 1
                                 : 0;
                }
            }
            if (count >= 1 && count <= maxCount) {
                candidates.push_back({c, r, count, aspect});
            }
        }
    }
    // A zone too long for any grid of square-ish cells gets the grid of the nearest square cells that the limits
    // allow: one row, as many columns as fit both limits.
    if (candidates.empty()) {
        const std::int32_t wanted =
            static_cast<std::int32_t>(std::clamp(RoundHalfAway(room.length / room.width), 1.0, double(kMaxGridCells)));
        for (std::int32_t c = std::min(wanted, maxCount); c >= 1; --c) {
            const auto count = static_cast<std::int32_t>(LayoutPositions(room, c, 1).size());
            if (count >= 1 && count <= maxCount) {
                candidates.push_back({c, 1, count, std::fabs(std::log((room.length / c) / room.width))});
                break;
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const GridCandidate& a, const GridCandidate& b) {
        return a.count != b.count ? a.count < b.count : a.aspect < b.aspect;
    });
    return candidates;
}

GridSearch SearchGrids(const Simulation::Luminaire& model, const DistributionRoom& room, double targetLux,
                       double requiredUniformity, std::int32_t maxCount, const SearchControl& control) {
    GridSearch search;
    const std::vector<GridCandidate> candidates = ListGridCandidates(room, maxCount);
    if (candidates.empty()) {
        return search;
    }
    const Simulation::CalculationGrid grid = EstimateGrid(room);
    EstimateModel m;
    BuildEstimateModel(m, model, room, grid);
    double work = 0.0;
    for (const GridCandidate& candidate : candidates) {
        work += double(candidate.count);
    }
    // The tables are built once exact evaluations have cost about as much as building them: a short search stays
    // exact, a long one gets fast.
    DirectTable table;
    PatchTable patchTable;
    const double directEntries = DirectTableEntries(m, room);
    const double patchPositions = PatchTablePositions(room);
    double directSpent = 0.0;
    double patchSpent = 0.0;
    // Evaluated in sorted order until one meets the whole request; the first that meets the illuminance alone is
    // kept beside it, and the greatest Em answers when none does.
    LayoutEstimate best;
    bool haveBest = false;
    bool bestExact = true;
    bool haveEmOnly = false;
    bool exact = true;
    double done = 0.0;
    const bool report = control.progress && work * double(m.nodes.size()) > kReportFrom;
    if (report) {
        control.progress(0.0);
    }
    for (const GridCandidate& candidate : candidates) {
        if (control.cancelled && control.cancelled()) {
            search.cancelled = true;
            return search;
        }
        if (table.values.empty() && directSpent > directEntries && directEntries > 0.0) {
            BuildDirectTable(table, m, room);
        }
        if (patchTable.values.empty() && m.reflections && patchSpent > 2.0 * patchPositions) {
            BuildPatchTable(patchTable, m, room);
        }
        LayoutEstimate estimate = Evaluate(m, room, candidate.columns, candidate.rows, &table, &patchTable);
        const bool tabulated = !table.values.empty() || !patchTable.values.empty();
        // A tabulated estimate close to the request is settled by the exact one, so the tables never decide.
        if (tabulated && NearRequest(estimate, targetLux, requiredUniformity)) {
            estimate = Evaluate(m, room, candidate.columns, candidate.rows);
            exact = true;
        } else {
            exact = !tabulated;
        }
        directSpent += table.values.empty() ? double(candidate.count) * double(m.nodes.size()) : 0.0;
        patchSpent += patchTable.values.empty() ? double(candidate.count) : 0.0;
        done += double(candidate.count);
        if (report) {
            control.progress(done / work);
        }
        // What is returned carries the exact estimate's numbers.
        auto exactly = [&](LayoutEstimate e) { return exact ? e : Evaluate(m, room, e.columns, e.rows); };
        if (!haveEmOnly && MeetsRequest(estimate, targetLux, 0.0)) {
            haveEmOnly = true;
            search.emOnly = exactly(estimate);
            search.emOnly.meetsRequest = true;
        }
        if (MeetsRequest(estimate, targetLux, requiredUniformity)) {
            search.chosen = exactly(std::move(estimate));
            search.chosen.meetsRequest = true;
            if (!haveEmOnly) {
                search.emOnly = search.chosen;
            }
            return search;
        }
        if (!haveBest || best.positions.empty() || estimate.statistics.mean > best.statistics.mean) {
            best = std::move(estimate);
            bestExact = exact;
            haveBest = true;
        }
    }
    search.chosen = bestExact ? std::move(best) : Evaluate(m, room, best.columns, best.rows);
    if (!haveEmOnly) {
        search.emOnly = search.chosen;
    }
    return search;
}

LayoutEstimate CandidateGrids(const Simulation::Luminaire& model, const DistributionRoom& room, double targetLux,
                              double requiredUniformity, std::int32_t maxCount) {
    return SearchGrids(model, room, targetLux, requiredUniformity, maxCount, {}).chosen;
}

std::vector<double> DirectIlluminance(const Simulation::Luminaire& model, const std::vector<Point2D>& positions,
                                      const std::vector<Simulation::SensorPoint>& points) {
    Simulation::Luminaire atOrigin = model;
    atOrigin.x = 0.0;
    atOrigin.y = 0.0;
    EstimateModel m;
    m.model = &model;
    m.calculation = Simulation::CalculationLuminaire(atOrigin);
    m.prepared = Simulation::PrepareLuminaire(m.calculation.luminaire, m.calculation.photometry);
    m.centreAtOrigin = m.prepared.centre;
    return DirectAt(m, CentresOf(m, positions), points);
}

} // namespace Kandelor::Commands
