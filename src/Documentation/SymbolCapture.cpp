/*
 * Turns plan drawing elements into symbol primitives: lines from point lists, circles and arcs,
 * ellipses flattened into line runs, polygon fills with holes drawn as lines, and cubic splines
 * sampled into lines. Each Append function adds to the caller's vector, so one drawing gathers the
 * output of several calls. A name and a gathered drawing then pass through CheckNewSymbol before
 * the dialog stores them, and NewSymbolReportLines describes the result for the log.
 */
#include "Documentation/SymbolCapture.hpp"

#include "Documentation/CircuitModel.hpp"
#include "Photometry/PlanSymbolData.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kandelor::Commands {

namespace {

using Archicad::Point2D;
using Archicad::SymbolPrimitive;
using Archicad::SymbolPrimitiveKind;

constexpr double kPi = 3.14159265358979323846;

// Falls back to "nan" when to_chars fails, for example when a large value's fixed text does not
// fit the 64-byte buffer.
std::string Fixed6(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

} // namespace

// Adds n - 1 lines for n points. A list with fewer than two points adds nothing.
void AppendPolylineLines(const std::vector<Point2D>& points, std::vector<SymbolPrimitive>& out) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        out.push_back(Archicad::MakeSymbolLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y));
    }
}

void AppendArcPrimitives(const ArcGeometry& arc, bool isCircleElement, std::vector<SymbolPrimitive>& out) {
    // Plain means circular, with an unrotated axis and no mirroring. Only plain shapes map onto
    // circle and arc primitives.
    const bool plain = std::fabs(arc.axisRatio - 1.0) < 1e-6 && std::fabs(arc.mainAxisAngle) < 1e-9 && !arc.reflected;
    const bool whole = isCircleElement || arc.wholeCircle;
    // Wraps an end angle that lies before the begin angle. Begin 5.5 and end 0.5 give an end of
    // 0.5 + 2π ≈ 6.78, so the arc runs forward across zero.
    const double end = arc.endAngle < arc.beginAngle ? arc.endAngle + 2.0 * kPi : arc.endAngle;
    if (plain && whole) {
        out.push_back(Archicad::MakeSymbolCircle(arc.radius, arc.centre.x, arc.centre.y));
        return;
    }
    if (plain) {
        SymbolPrimitive p;
        p.kind = SymbolPrimitiveKind::Arc;
        p.points = {arc.centre};
        p.radius = arc.radius;
        p.startAngle = arc.beginAngle * 180.0 / kPi;
        p.endAngle = end * 180.0 / kPi;
        out.push_back(p);
        return;
    }
    // Ellipses and mirrored or rotated arcs are sampled at 37 points into 36 lines. The minor
    // radius is radius / axisRatio, mirrored by `s` and rotated by the main-axis angle. A ratio
    // near zero is treated as 1 to avoid a division blow-up.
    const double a0 = whole ? 0.0 : arc.beginAngle;
    const double a1 = whole ? 2.0 * kPi : end;
    const double q = arc.axisRatio > 1e-9 ? arc.axisRatio : 1.0;
    const double s = arc.reflected ? -1.0 : 1.0;
    const double cphi = std::cos(arc.mainAxisAngle);
    const double sphi = std::sin(arc.mainAxisAngle);
    std::vector<Point2D> points;
    for (int i = 0; i <= 36; ++i) {
        const double t = a0 + i * (a1 - a0) / 36.0;
        const double x = arc.radius * std::cos(t);
        const double y = s * (arc.radius / q) * std::sin(t);
        points.push_back({arc.centre.x + cphi * x - sphi * y, arc.centre.y + sphi * x + cphi * y});
    }
    AppendPolylineLines(points, out);
}

// The `first` and `last` indices are 1-based vertex numbers. A bad `first` gives an empty list,
// `last` is cut to the vertex count, and a negative or oversized arcCount is limited to the arcs
// that exist. When several arcs match an edge, the last one wins.
std::vector<Point2D> PolyContourPoints(const std::vector<Point2D>& coords, const std::vector<PolygonArc>& arcs,
                                       std::int32_t arcCount, std::int32_t first, std::int32_t last) {
    std::vector<Point2D> points;
    const auto n = static_cast<std::int32_t>(coords.size());
    if (first < 1 || first > n) {
        return points;
    }
    last = std::min(last, n);
    points.push_back(coords[first - 1]);
    const auto usable = static_cast<std::int32_t>(std::min<std::size_t>(arcs.size(), std::max(arcCount, 0)));
    for (std::int32_t i = first; i < last; ++i) {
        double angle = 0.0;
        for (std::int32_t k = 0; k < usable; ++k) {
            if (arcs[k].begin == i && arcs[k].end == i + 1) {
                angle = arcs[k].angle;
            }
        }
        // A stored angle beyond a full turn would only multiply the segments.
        angle = std::isfinite(angle) ? std::clamp(angle, -2.0 * kPi, 2.0 * kPi) : 0.0;
        for (const Point2D& p : Archicad::ArcThroughChord(coords[i - 1], coords[i], angle)) {
            points.push_back(p);
        }
    }
    return points;
}

// Each pair of neighbours in contourEnds bounds one contour. With ends {0, 4, 8}, vertices 1 to 4
// form the outer contour and 5 to 8 form a hole.
void AppendFillPrimitives(const std::vector<Point2D>& coords, const std::vector<std::int32_t>& contourEnds,
                          const std::vector<PolygonArc>& arcs, std::vector<SymbolPrimitive>& out) {
    const auto arcCount = static_cast<std::int32_t>(arcs.size());
    for (std::size_t k = 0; k + 1 < contourEnds.size(); ++k) {
        std::vector<Point2D> points = PolyContourPoints(coords, arcs, arcCount, contourEnds[k] + 1, contourEnds[k + 1]);
        if (k == 0) {
            if (!points.empty()) {
                // Drops the contour's last point before the polygon is built, so the repeated
                // closing vertex is not carried twice.
                points.pop_back();
            }
            out.push_back(Archicad::MakeSymbolPolygon(points, true));
        } else {
            // Holes are drawn as outlines, not cut out of the fill.
            AppendPolylineLines(points, out);
        }
    }
}

bool AppendSplinePoints(const std::vector<Point2D>& controlPoints, const std::vector<SplineDirection>& directions,
                        bool closed, std::vector<SymbolPrimitive>& out) {
    const std::size_t n = controlPoints.size();
    if (n == 0) {
        return false;
    }
    // Without a direction per control point, every inner handle equals its end point and each span
    // becomes a straight line.
    const bool useDirections = directions.size() >= n;
    // A closed spline adds a span from the last point back to the first.
    const std::size_t spans = closed ? n : n - 1;
    std::vector<Point2D> points;
    for (std::size_t i = 0; i < spans; ++i) {
        const Point2D P0 = controlPoints[i];
        const Point2D P3 = controlPoints[(i + 1) % n];
        Point2D P1 = P0;
        Point2D P2 = P3;
        if (useDirections) {
            const SplineDirection& a = directions[i];
            const SplineDirection& b = directions[(i + 1) % n];
            P1 = {P0.x + a.lengthToNext * std::cos(a.angle), P0.y + a.lengthToNext * std::sin(a.angle)};
            P2 = {P3.x - b.lengthToPrevious * std::cos(b.angle), P3.y - b.lengthToPrevious * std::sin(b.angle)};
        }
        // Each span is sampled at t = 0, 1/8, …, 1. Spans after the first skip t = 0 because it
        // repeats the previous span's end. Three open control points give 9 + 8 = 17 points and 16
        // lines.
        for (int k = i == 0 ? 0 : 1; k <= 8; ++k) {
            const double t = k / 8.0;
            const double u = 1.0 - t;
            const double w0 = u * u * u;
            const double w1 = 3.0 * u * u * t;
            const double w2 = 3.0 * u * t * t;
            const double w3 = t * t * t;
            points.push_back(
                {w0 * P0.x + w1 * P1.x + w2 * P2.x + w3 * P3.x, w0 * P0.y + w1 * P1.y + w2 * P2.y + w3 * P3.y});
        }
    }
    AppendPolylineLines(points, out);
    // An open spline with one control point has no spans and reports false.
    return points.size() >= 2;
}

std::string CleanSymbolName(const std::string& text) {
    std::string name = TrimSpaces(text);
    // Only '\n' becomes a space, after the trim, so inner line breaks end up as single spaces.
    std::replace(name.begin(), name.end(), '\n', ' ');
    return name;
}

// Checks run in order: empty name, empty drawing, then the number of data rows. The first failure
// is reported, and a passing name leaves `refused` unset.
SymbolRefusal CheckNewSymbol(const std::string& trimmedName, const std::vector<SymbolPrimitive>& drawing) {
    SymbolRefusal refusal;
    if (trimmedName.empty()) {
        refusal.refused = true;
        refusal.text = "De um nome ao simbolo.";
        return refusal;
    }
    if (drawing.empty()) {
        refusal.refused = true;
        refusal.text = "Nenhum desenho selecionado.";
        refusal.furtherText = "Selecione na planta as linhas, arcos, circulos, polilinhas, splines ou preenchimentos "
                              "do simbolo e rode o comando de novo.";
        return refusal;
    }
    const std::int32_t rows = Archicad::SymbolDataLineCount(drawing);
    if (rows > kMaxSymbolRows) {
        refusal.refused = true;
        refusal.text = "O desenho e detalhado demais para um simbolo.";
        refusal.furtherText = "Ele precisa de " + std::to_string(rows) + " linhas de dados e o limite e " +
                              std::to_string(kMaxSymbolRows) + ". Simplifique curvas e polilinhas.";
    }
    return refusal;
}

std::vector<std::string> NewSymbolReportLines(const std::string& name, const std::vector<SymbolPrimitive>& primitives) {
    std::vector<std::string> lines;
    lines.push_back("Simbolo \"" + name + "\": " + std::to_string(primitives.size()) + " traco(s), " +
                    std::to_string(Archicad::SymbolDataLineCount(primitives)) + " linha(s) de dados.");
    // Lists at most 80 primitives, each with at most its first two points and, when positive, its
    // radius.
    for (std::size_t i = 0; i < primitives.size() && i < 80; ++i) {
        const SymbolPrimitive& p = primitives[i];
        std::string line = "  " + std::to_string(i + 1) + ":";
        switch (p.kind) {
        case SymbolPrimitiveKind::Line:
            line += " linha";
            break;
        case SymbolPrimitiveKind::Circle:
            line += " circulo";
            break;
        case SymbolPrimitiveKind::Arc:
            line += " arco";
            break;
        case SymbolPrimitiveKind::Polygon:
            line += " preenchimento";
            break;
        }
        for (std::size_t k = 0; k < p.points.size() && k < 2; ++k) {
            line += " (" + Fixed6(p.points[k].x) + ", " + Fixed6(p.points[k].y) + ")";
        }
        if (p.radius > 0.0) {
            line += " r " + Fixed6(p.radius);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace Kandelor::Commands
