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

std::vector<double> ReflectedAt(const EstimateModel& m, const std::vector<Point3D>& centres) {
    std::vector<double> reflected(m.nodes.size(), 0.0);
    if (!m.reflections || centres.empty()) {
        return reflected;
    }
    std::vector<double> E = Simulation::DirectPatchIlluminanceOfType(m.patches, m.prepared, centres);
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

LayoutEstimate Evaluate(const EstimateModel& m, const DistributionRoom& room, std::int32_t columns, std::int32_t rows) {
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
    const std::vector<double> direct = DirectAt(m, centres, m.nodes);
    const std::vector<double> reflected = ReflectedAt(m, centres);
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
    if (columns < 1 || rows < 1) {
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
            const auto count = static_cast<std::int32_t>(LayoutPositions(room, c, r).size());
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

LayoutEstimate CandidateGrids(const Simulation::Luminaire& model, const DistributionRoom& room, double targetLux,
                              double requiredUniformity, std::int32_t maxCount) {
    const std::vector<GridCandidate> candidates = ListGridCandidates(room, maxCount);
    if (candidates.empty()) {
        return {};
    }
    const Simulation::CalculationGrid grid = EstimateGrid(room);
    EstimateModel m;
    BuildEstimateModel(m, model, room, grid);
    LayoutEstimate best;
    bool haveBest = false;
    std::int32_t evaluations = 0;
    // Em grows about in proportion to the count: grids far below the count that the last estimate asks for
    // cannot reach the target and are passed over.
    std::int32_t skipBelow = 0;
    for (const GridCandidate& candidate : candidates) {
        if (candidate.count < skipBelow) {
            continue;
        }
        if (evaluations >= kMaxGridEvaluations) {
            break;
        }
        ++evaluations;
        LayoutEstimate estimate = Evaluate(m, room, candidate.columns, candidate.rows);
        if (MeetsRequest(estimate, targetLux, requiredUniformity)) {
            estimate.meetsRequest = true;
            return estimate;
        }
        const double em = estimate.statistics.mean;
        if (em > 0.0 && em < targetLux) {
            // Never past the largest grids, so that an unreachable target still ends on the greatest Em.
            const double wanted = std::min(0.8 * candidate.count * targetLux / em, double(candidates.back().count));
            skipBelow = std::max(skipBelow, static_cast<std::int32_t>(std::floor(wanted)));
        }
        if (!haveBest || best.positions.empty() || em > best.statistics.mean) {
            best = std::move(estimate);
            haveBest = true;
        }
    }
    return best;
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
