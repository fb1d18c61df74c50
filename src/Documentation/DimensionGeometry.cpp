/*
 * Builds luminaire axis lines and dimension chains for one zone. The outline and points are
 * rotated into a frame aligned with the zone's longest edge, so all work runs along the frame's x
 * and y. For each direction, points whose across coordinate agrees within the tolerance form a
 * group. Each group is split into chains wherever the straight run to the next point leaves the
 * outline. The results are rotated back. The file also clamps, formats and parses the axis pen and
 * tolerance kept in a preference record.
 */
#include "Documentation/DimensionGeometry.hpp"

#include "AddOn/PreferenceStore.hpp"

#include "api/ToolDefaults.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace Kandelor::Commands {

namespace {

using Simulation::Point2D;
using Simulation::Polygon2D;

constexpr double kPi = 3.14159265358979323846;
// The stored text must begin with exactly this line, or parsing fails.
constexpr char kStyleHeader[] = "KandelorDimensionStyle 2";

// d is always one of kDirections. Along is x for the horizontal direction and y otherwise; for d =
// (0,1) a point (3,5) has along 5 and across 3.
double Along(Point2D p, Point2D d) {
    return d.x != 0.0 ? p.x : p.y;
}
double Across(Point2D p, Point2D d) {
    return d.x != 0.0 ? p.y : p.x;
}
// The frame point at an along and across coordinate of direction d.
Point2D FramePoint(double along, double across, Point2D d) {
    return d.x != 0.0 ? Point2D{along, across} : Point2D{across, along};
}
Point2D Move(Point2D p, Point2D d, double t) {
    return {p.x + d.x * t, p.y + d.y * t};
}

// Intersects the ray P + t·d with each edge p + s·e and keeps the smallest t in best. Parallel
// edges are skipped. t must be positive so the origin itself does not count, and s may sit on
// either vertex. Example: P = (0,0), d = (1,0), edge (2,−1)→(2,1) gives cross 2, t = 2 and s =
// 0.5.
void TestRing(const std::vector<Point2D>& ring, Point2D P, Point2D d, double& best) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2D p = ring[i];
        const Point2D q = ring[(i + 1) % ring.size()];
        const Point2D e{q.x - p.x, q.y - p.y};
        const double cross = e.y * d.x - e.x * d.y;
        if (std::fabs(cross) < 1e-12) {
            continue;
        }
        const double t = ((p.x - P.x) * e.y - (p.y - P.y) * e.x) / cross;
        const double s = (d.y * (p.x - P.x) - (p.y - P.y) * d.x) / cross;
        if (t > 1e-9 && s >= -1e-9 && s <= 1.000000001) {
            best = std::min(best, t);
        }
    }
}

// A placed dimension line: its across coordinate c and the along range lo..hi it covers, used to
// keep later lines from overlapping it.
struct Placed {
    double c = 0.0;
    double lo = 0.0;
    double hi = 0.0;
};

const Point2D kDirections[2] = {{1.0, 0.0}, {0.0, 1.0}};

} // namespace

// Rotates by the negative angle of the unit axis a; FromZoneFrame undoes it. With a = (0,1), (1,0)
// maps to (0,−1) and back to (1,0).
Point2D ToZoneFrame(Point2D p, Point2D a) {
    return {p.x * a.x + p.y * a.y, p.y * a.x - p.x * a.y};
}

Point2D FromZoneFrame(Point2D p, Point2D a) {
    return {p.x * a.x - p.y * a.y, p.x * a.y + p.y * a.x};
}

// Takes the angle of the longest outer edge, the first one on ties, and folds it by quarter turns
// into (−45°, 45°]. An edge at 100° thus gives 10°. An empty ring yields (1,0).
Point2D PrincipalAxis(const Polygon2D& outline) {
    const std::vector<Point2D>& ring = outline.outer;
    double best = -1.0;
    double angle = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2D a = ring[i];
        const Point2D b = ring[(i + 1) % ring.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length > best) {
            best = length;
            angle = std::atan2(b.y - a.y, b.x - a.x);
        }
    }
    while (angle > kPi / 4 + 1e-9) {
        angle -= kPi / 2;
    }
    while (angle <= -(kPi / 4 - 1e-9)) {
        angle += kPi / 2;
    }
    return {std::cos(angle), std::sin(angle)};
}

ZoneFrame MakeZoneFrame(const Polygon2D& outline, const std::vector<Point2D>& points) {
    ZoneFrame frame;
    frame.axis = PrincipalAxis(outline);
    for (const Point2D& p : outline.outer) {
        frame.outline.outer.push_back(ToZoneFrame(p, frame.axis));
    }
    for (const auto& hole : outline.holes) {
        auto& ring = frame.outline.holes.emplace_back();
        for (const Point2D& p : hole) {
            ring.push_back(ToZoneFrame(p, frame.axis));
        }
    }
    for (const Point2D& p : points) {
        frame.points.push_back(ToZoneFrame(p, frame.axis));
    }
    return frame;
}

// Returns infinity when no edge is hit, so callers test isfinite before moving a point.
double RayDistanceToOutline(const Polygon2D& frameOutline, Point2D origin, Point2D direction) {
    double best = std::numeric_limits<double>::infinity();
    TestRing(frameOutline.outer, origin, direction, best);
    for (const auto& hole : frameOutline.holes) {
        TestRing(hole, origin, direction, best);
    }
    return best;
}

CoordinateGroups GroupCoordinates(const std::vector<double>& coordinates, double tolerance) {
    CoordinateGroups groups;
    groups.groupOf.assign(coordinates.size(), 0);
    if (coordinates.empty()) {
        return groups;
    }
    std::vector<std::int32_t> order(coordinates.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return coordinates[a] < coordinates[b]; });
    std::int32_t group = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && coordinates[order[k]] - coordinates[order[k - 1]] > tolerance) {
            ++group;
        }
        groups.groupOf[order[k]] = group;
    }
    groups.count = group + 1;
    return groups;
}

// Within each group, members are taken in along order. A chain breaks when the ray from the
// previous member hits the outline before reaching the next one. Example: members at along 1 and 4
// with a wall at t = 2 give 2 < 3, so they split.
std::vector<std::vector<std::int32_t>> BuildDimensionChains(const Polygon2D& frameOutline,
                                                            const std::vector<Point2D>& framePoints,
                                                            const std::vector<double>& along,
                                                            const CoordinateGroups& groups, Point2D direction) {
    std::vector<std::vector<std::int32_t>> chains;
    for (std::int32_t g = 0; g < groups.count; ++g) {
        std::vector<std::int32_t> members;
        for (std::size_t i = 0; i < framePoints.size(); ++i) {
            if (groups.groupOf[i] == g) {
                members.push_back(static_cast<std::int32_t>(i));
            }
        }
        std::stable_sort(members.begin(), members.end(),
                         [&](std::int32_t a, std::int32_t b) { return along[a] < along[b]; });
        std::vector<std::int32_t> chain;
        for (std::int32_t i : members) {
            if (!chain.empty()) {
                const std::int32_t j = chain.back();
                const double t = RayDistanceToOutline(frameOutline, framePoints[j], direction);
                if (t < (along[i] - along[j]) - 1e-6) {
                    chains.push_back(std::move(chain));
                    chain.clear();
                }
            }
            chain.push_back(i);
        }
        if (!chain.empty()) {
            chains.push_back(std::move(chain));
        }
    }
    return chains;
}

std::vector<AxisLine> BuildZoneAxisLines(const Polygon2D& outline, const std::vector<Point2D>& points,
                                         const DimensionOptions& options) {
    std::vector<AxisLine> lines;
    // Fewer than three outer vertices, or no points, yields no lines.
    if (outline.outer.size() < 3 || points.empty()) {
        return lines;
    }
    const ZoneFrame frame = MakeZoneFrame(outline, points);
    for (const Point2D& d : kDirections) {
        std::vector<double> along;
        std::vector<double> across;
        for (const Point2D& p : frame.points) {
            along.push_back(Along(p, d));
            across.push_back(Across(p, d));
        }
        // Grouping by the across coordinate puts points lying on one line parallel to d onto one
        // axis.
        const CoordinateGroups groups = GroupCoordinates(across, options.sameAxisTolerance);
        for (const auto& chain : BuildDimensionChains(frame.outline, frame.points, along, groups, d)) {
            Point2D first = frame.points[chain.front()];
            Point2D last = frame.points[chain.back()];
            // Each axis is stretched back and forward to the outline; an end whose ray misses
            // stays at its point.
            const Point2D back{-d.x, -d.y};
            const double tBack = RayDistanceToOutline(frame.outline, first, back);
            if (std::isfinite(tBack)) {
                first = Move(first, back, tBack);
            }
            const double tForward = RayDistanceToOutline(frame.outline, last, d);
            if (std::isfinite(tForward)) {
                last = Move(last, d, tForward);
            }
            lines.push_back({FromZoneFrame(first, frame.axis), FromZoneFrame(last, frame.axis)});
        }
    }
    return lines;
}

// Greedy placement. aGroups merges points sharing an along position. Each pass picks the chain
// that covers the most along positions not yet dimensioned, the first such chain on ties. It
// dimensions one point per new position and marks those positions done. Passes repeat until no
// chain adds a position.
void BuildDirectionDimensions(const ZoneFrame& frame, Point2D d, double offset, double tolerance,
                              std::vector<DimensionChain>& result) {
    const std::size_t n = frame.points.size();
    std::vector<double> A(n);
    std::vector<double> B(n);
    for (std::size_t i = 0; i < n; ++i) {
        A[i] = Along(frame.points[i], d);
        B[i] = Across(frame.points[i], d);
    }
    const CoordinateGroups aGroups = GroupCoordinates(A, tolerance);
    const CoordinateGroups bGroups = GroupCoordinates(B, tolerance);
    const auto chains = BuildDimensionChains(frame.outline, frame.points, A, bGroups, d);
    std::vector<bool> dimensioned(static_cast<std::size_t>(aGroups.count), false);
    std::vector<Placed> placed;
    const Point2D back{-d.x, -d.y};
    for (;;) {
        std::int32_t bestCount = 0;
        const std::vector<std::int32_t>* pick = nullptr;
        for (const auto& chain : chains) {
            std::vector<std::int32_t> seen;
            for (std::int32_t i : chain) {
                const std::int32_t g = aGroups.groupOf[i];
                if (!dimensioned[g] && std::find(seen.begin(), seen.end(), g) == seen.end()) {
                    seen.push_back(g);
                }
            }
            if (static_cast<std::int32_t>(seen.size()) > bestCount) {
                bestCount = static_cast<std::int32_t>(seen.size());
                pick = &chain;
            }
        }
        // Nothing left to add ends the loop; progress is assured because every pass marks at least
        // one position.
        if (pick == nullptr) {
            return;
        }
        std::vector<std::int32_t> selected;
        for (std::int32_t i : *pick) {
            const std::int32_t g = aGroups.groupOf[i];
            if (!dimensioned[g]) {
                dimensioned[g] = true;
                selected.push_back(i);
            }
        }
        std::vector<Point2D> measured;
        const Point2D first = frame.points[selected.front()];
        const Point2D last = frame.points[selected.back()];
        const double tBack = RayDistanceToOutline(frame.outline, first, back);
        // The wall end is added only when it lies more than 0.001 from the point, so it never
        // duplicates a reference.
        if (std::isfinite(tBack) && tBack > 0.001) {
            measured.push_back(Move(first, back, tBack));
        }
        for (std::int32_t i : selected) {
            measured.push_back(frame.points[i]);
        }
        const double tForward = RayDistanceToOutline(frame.outline, last, d);
        if (std::isfinite(tForward) && tForward > 0.001) {
            measured.push_back(Move(last, d, tForward));
        }
        // A lone point with no wall hit gives no chain, but its position stays marked as
        // dimensioned.
        if (measured.size() < 2) {
            continue;
        }
        // The line sits at the mean across coordinate of the chosen points, shifted by the offset
        // to one side or the other.
        double mean = 0.0;
        for (std::int32_t i : selected) {
            mean += B[i];
        }
        mean /= double(selected.size());
        const double c1 = mean + offset;
        const double c2 = mean - offset;
        const double lo = Along(measured.front(), d);
        const double hi = Along(measured.back(), d);
        // Tests the midpoint and points 0.01 in from each end against the outline.
        auto inside = [&](double c) {
            for (double a : {(lo + hi) / 2.0, lo + 0.01, hi - 0.01}) {
                if (!Simulation::PointInPolygon(frame.outline, FramePoint(a, c, d))) {
                    return false;
                }
            }
            return true;
        };
        // Rejects c when it lies within 0.1 of a point inside lo..hi, or of an earlier line whose
        // along range overlaps.
        auto free = [&](double c) {
            for (std::size_t i = 0; i < n; ++i) {
                if (std::fabs(B[i] - c) < 0.1 && lo <= A[i] && A[i] <= hi) {
                    return false;
                }
            }
            for (const Placed& p : placed) {
                if (std::fabs(p.c - c) < 0.1 && p.lo < hi && p.hi > lo) {
                    return false;
                }
            }
            return true;
        };
        // Preference order: c1 inside and free, then c2 inside and free, then c1 inside, then c2
        // inside, else c1.
        const bool in1 = inside(c1);
        const bool in2 = inside(c2);
        double c = c1;
        if (in1 && free(c1)) {
            c = c1;
        } else if (in2 && free(c2)) {
            c = c2;
        } else if (in1) {
            c = c1;
        } else if (in2) {
            c = c2;
        }
        placed.push_back({c, lo, hi});
        DimensionChain chain;
        for (const Point2D& m : measured) {
            chain.referencePoints.push_back(FromZoneFrame(m, frame.axis));
            // Each line point keeps its reference's along coordinate and takes the chosen across
            // coordinate c.
            chain.linePoints.push_back(FromZoneFrame(FramePoint(Along(m, d), c, d), frame.axis));
        }
        chain.direction = FromZoneFrame(d, frame.axis);
        result.push_back(std::move(chain));
    }
}

std::vector<DimensionChain> BuildZoneDimensions(const Polygon2D& outline, const std::vector<Point2D>& points,
                                                const DimensionOptions& options) {
    std::vector<DimensionChain> chains;
    if (outline.outer.size() < 3 || points.empty()) {
        return chains;
    }
    const ZoneFrame frame = MakeZoneFrame(outline, points);
    BuildDirectionDimensions(frame, kDirections[0], options.horizontalOffset, options.sameAxisTolerance, chains);
    BuildDirectionDimensions(frame, kDirections[1], options.verticalOffset, options.sameAxisTolerance, chains);
    return chains;
}

// Pen is held to 1..255 and tolerance to 0.001..0.5; a NaN tolerance becomes the default.
DimensionStyle ClampDimensionStyle(const DimensionStyle& style) {
    DimensionStyle s = style;
    s.axisPen = std::clamp(s.axisPen, 1, 255);
    s.sameAxisTolerance = std::isnan(s.sameAxisTolerance) ? DimensionStyle{}.sameAxisTolerance
                                                          : std::clamp(s.sameAxisTolerance, 0.001, 0.5);
    return s;
}

DimensionStyle DefaultDimensionStyle() {
    DimensionStyle style;
    API_Element line;
    line.header.typeID = API_LineID;
    if (HostGetElementDefaults(&line, nullptr) == NoError) {
        // Clamped to −1..1000 before narrowing so a large value cannot wrap; ClampDimensionStyle
        // then narrows it to 1..255.
        style.axisPen = static_cast<std::int32_t>(std::clamp<std::int64_t>(line.fields["pen"].AsInt(1), -1, 1000));
    }
    return ClampDimensionStyle(style);
}

// Writes the header, then "pen tolerance" on one line. Seventeen significant digits let the
// tolerance parse back to the same double.
std::string FormatDimensionStyle(const DimensionStyle& style) {
    const DimensionStyle s = ClampDimensionStyle(style);
    char number[64];
    const auto [end, ec] =
        std::to_chars(number, number + sizeof number, s.sameAxisTolerance, std::chars_format::general, 17);
    return std::string(kStyleHeader) + "\n" + std::to_string(s.axisPen) + " " + std::string(number, end) + "\n";
}

// The first line must match the header exactly. Whitespace and a leading '+' before each number
// are skipped because from_chars accepts neither. Any failure, including a non-finite tolerance,
// returns false and leaves style untouched.
bool ParseDimensionStyle(const std::string& text, DimensionStyle& style) {
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string::npos || text.compare(0, lineEnd, kStyleHeader) != 0 ||
        lineEnd != sizeof kStyleHeader - 1) {
        return false;
    }
    const char* p = text.data() + lineEnd + 1;
    const char* end = text.data() + text.size();
    auto skipSpace = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) {
            ++p;
        }
    };
    skipSpace();
    if (p < end && *p == '+') {
        ++p;
    }
    long long pen = 0;
    const auto penResult = std::from_chars(p, end, pen);
    if (penResult.ec != std::errc()) {
        return false;
    }
    p = penResult.ptr;
    skipSpace();
    if (p < end && *p == '+') {
        ++p;
    }
    double tolerance = 0.0;
    const auto toleranceResult = std::from_chars(p, end, tolerance);
    if (toleranceResult.ec != std::errc() || !std::isfinite(tolerance)) {
        return false;
    }
    DimensionStyle parsed;
    parsed.axisPen = static_cast<std::int32_t>(std::clamp(pen, -1LL, 1000LL));
    parsed.sameAxisTolerance = tolerance;
    style = ClampDimensionStyle(parsed);
    return true;
}

// Starts from the Line tool's pen and keeps it unless a record of 1 to 4096 bytes parses. The
// parse result can be ignored because failure leaves style unchanged.
DimensionStyle LoadDimensionStyle() {
    DimensionStyle style = DefaultDimensionStyle();
    const std::vector<std::uint8_t> bytes = Archicad::ReadPreferenceRecord(kDimensionStyleTag);
    if (!bytes.empty() && bytes.size() <= 4096) {
        ParseDimensionStyle(std::string(bytes.begin(), bytes.end()), style);
    }
    return style;
}

// Stores the same text that ParseDimensionStyle reads back.
void SaveDimensionStyle(const DimensionStyle& style) {
    const std::string text = FormatDimensionStyle(style);
    Archicad::WritePreferenceRecord(kDimensionStyleTag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Kandelor::Commands
