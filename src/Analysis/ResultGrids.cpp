#include "Analysis/ResultGrids.hpp"

#include "LightSources/OutlineIndex.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Simulation {

namespace {

void Bounds(const std::vector<Point2D>& ring, double& w, double& h) {
    double minX = 1e30;
    double minY = 1e30;
    double maxX = -1e30;
    double maxY = -1e30;
    for (const Point2D& p : ring) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    w = std::max(maxX - minX, 0.0);
    h = std::max(maxY - minY, 0.0);
}

std::size_t Index(const CalculationGrid& grid, int i, int j) {
    return static_cast<std::size_t>(i) + static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(j);
}

Isoline Thinned(const Isoline& line) {
    if (line.points.size() <= 2) {
        return line;
    }
    Isoline thin{line.level, {line.points.front()}, line.closed};
    for (std::size_t k = 1; k + 1 < line.points.size(); ++k) {
        const Point2D kept = thin.points.back();
        const Point2D p = line.points[k];
        const Point2D next = line.points[k + 1];
        const double ax = p.x - kept.x;
        const double ay = p.y - kept.y;
        const double bx = next.x - p.x;
        const double by = next.y - p.y;
        if (std::abs(ax * by - ay * bx) > 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by)) {
            thin.points.push_back(p);
        }
    }
    thin.points.push_back(line.points.back());
    return thin;
}

} // namespace

bool NodeInMask(const CalculationGrid& grid, int i, int j) {
    if (i < 0 || j < 0 || i >= grid.nx || j >= grid.ny) {
        return false;
    }
    const std::size_t index = Index(grid, i, j);
    return index < grid.calculationMask.size() && grid.calculationMask[index];
}

double NodeValueAt(const GridValues& values, int i, int j) {
    return values.values[Index(*values.grid, i, j)];
}

std::vector<Isoline> BorderBandOutline(const Polygon2D& outline, double width) {
    if (outline.outer.size() < 3 || !(width > 0.0)) {
        return {};
    }
    double w = 0.0;
    double h = 0.0;
    Bounds(outline.outer, w, h);
    const CalculationGrid grid =
        CalculationGridFor(outline, 0.0, SurfaceGridOptions(0.0, std::max(std::sqrt(w * h / 250000.0), 0.01)));
    // The curve only reads the values of the cells it crosses, and a corner of such a cell lies within a cell's
    // diagonal of the width. The distance to the outline changes no faster than the point moves, so a point farther
    // from the last measured one than that one's distance lies from the band is on the same side as the band's
    // bound; it keeps the bound as its value and only points near the band are measured: the same curve for a
    // small part of the quarter million distances.
    const double margin = std::hypot(grid.dx, grid.dy) * (1.0 + 1e-9) + 1e-12;
    const OutlineIndex index = OutlineIndexFor(outline);
    std::vector<double> distances;
    bool anchored = false;
    Point2D anchor;
    double anchorDistance = 0.0;
    for (const Point2D& p : GridPoints(grid)) {
        if (anchored) {
            const double reach = std::hypot(p.x - anchor.x, p.y - anchor.y) * (1.0 + 1e-9);
            if (anchorDistance - reach >= width + margin) {
                distances.push_back(anchorDistance - reach);
                continue;
            }
            if (anchorDistance + reach <= width - margin) {
                distances.push_back(anchorDistance + reach);
                continue;
            }
        }
        anchor = p;
        anchorDistance = DistanceToOutline(index, p);
        anchored = std::isfinite(anchorDistance);
        distances.push_back(anchorDistance);
    }
    const GridValues field = ExpandGridValues(grid, distances);
    std::vector<Isoline> lines = ComputeIsolines(field, {width});
    for (Isoline& line : lines) {
        line = Thinned(line);
    }
    return lines;
}

double SampleGridValue(const CalculationGrid& grid, const std::vector<double>& nodeValues, Point2D p) {
    const double fx = (p.x - grid.x0) / grid.dx;
    const double fy = (p.y - grid.y0) / grid.dy;
    const int i = static_cast<int>(std::floor(fx));
    const int j = static_cast<int>(std::floor(fy));
    auto value = [&](int a, int b) { return nodeValues[Index(grid, a, b)]; };

    if (NodeInMask(grid, i, j) && NodeInMask(grid, i + 1, j) && NodeInMask(grid, i, j + 1) &&
        NodeInMask(grid, i + 1, j + 1)) {
        const double u = fx - i;
        const double v = fy - j;
        return (value(i, j) * (1 - u) + value(i + 1, j) * u) * (1 - v) +
               (value(i, j + 1) * (1 - u) + value(i + 1, j + 1) * u) * v;
    }
    const int limit = std::max(grid.nx, grid.ny) + 2;
    for (int r = 2; r <= limit; r *= 2) {
        double numerator = 0.0;
        double denominator = 0.0;
        for (int b = j + 1 - r; b <= j + r; ++b) {
            for (int a = i + 1 - r; a <= i + r; ++a) {
                if (!NodeInMask(grid, a, b)) {
                    continue;
                }
                const double dx = grid.x0 + a * grid.dx - p.x;
                const double dy = grid.y0 + b * grid.dy - p.y;
                const double d2 = dx * dx + dy * dy;
                if (d2 < 1e-12) {
                    return value(a, b);
                }
                numerator += value(a, b) / d2;
                denominator += 1.0 / d2;
            }
        }
        if (denominator > 0.0) {
            return numerator / denominator;
        }
    }
    return 0.0;
}

std::vector<Isoband> ResampleGrid(const CalculationGrid& grid, const std::vector<double>& values,
                                  const Polygon2D& outline, const std::vector<double>& levels, double minimumSpacing) {
    const std::uint64_t count = GridPointCount(grid);
    if (count == 0 || values.size() != count) {
        return {};
    }
    const GridValues coarse = ExpandGridValues(grid, values);
    double w = 0.0;
    double h = 0.0;
    Bounds(outline.outer, w, h);
    // The fine grid lies at the coarse grid's level: its base level is that level.
    const CalculationGrid fine = CalculationGridFor(
        outline, grid.z, SurfaceGridOptions(0.005, std::max(std::sqrt(w * h / 20000.0), minimumSpacing)));
    std::vector<double> sampled;
    for (const Point2D& p : GridPoints(fine)) {
        sampled.push_back(SampleGridValue(grid, coarse.values, p));
    }
    if (sampled.empty()) {
        return {};
    }
    const GridValues fineValues = ExpandGridValues(fine, sampled);
    return ComputeIsobands(fineValues, levels);
}

} // namespace Kandelor::Simulation
