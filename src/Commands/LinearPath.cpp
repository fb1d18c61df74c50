// Element fields read here (the host's 2D element stores): line begX, begY, endX, endY; arc x, y (centre), r,
// mainAxisDir, ratio, begAng, endAng, reflected; spline closed. Memo part "polygon" of a polyline: coords, parcs
// [begin, end, angle] with host numbering from 1; memo part "allData" of a spline: coords [[x, y]...] and
// bezierDirs [[length to previous, length to next, direction angle]...].

#include "Commands/LinearPath.hpp"

#include "AddOn/HostReaders.hpp"
#include "LightSources/LinearParameters.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Commands {

namespace {

using Simulation::Point2D;

constexpr double Pi = 3.14159265358979323846;

// Rounds up so that no piece turns more than ArcPieceDegrees, and returns at least one piece even
// for a zero angle: 90 degrees gives 18 pieces, 92 degrees gives ceil(18.4) = 19.
int PiecesOf(double angleRadians) {
    return std::max(1, int(std::ceil(std::fabs(angleRadians) * 180.0 / Pi / ArcPieceDegrees)));
}

// Takes the first two entries of a host pair as x and y.
Point2D PointOf(const Host::Value& pair) {
    return {pair.At(0).AsNumber(), pair.At(1).AsNumber()};
}

// Disposes the memo only when the read succeeded. Copying is deleted so that one read is never
// disposed twice.
struct Memo {
    API_ElementMemo memo;
    bool read = false;
    Memo(const API_Guid& guid, API_MemoMask mask) { read = HostGetElementMemo(guid, &memo, mask) == NoError; }
    ~Memo() {
        if (read)
            HostDisposeElementMemo(&memo);
    }
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;
};

} // namespace

// Names of the element types that the linear command skips, used in the warnings. Any other type
// reads as "tipo" followed by its number.
std::string ElementTypeName(std::int32_t type) {
    switch (type) {
    case API_WallID:
        return "Parede";
    case API_ObjectID:
        return "Objeto";
    case API_LampID:
        return "Iluminacao";
    case API_SlabID:
        return "Laje";
    case API_ZoneID:
        return "Zona";
    case API_HatchID:
        return "Preenchimento";
    case API_CircleID:
        return "Circulo";
    default:
        return "tipo " + std::to_string(type);
    }
}

// Keeps the LinearPath rule that consecutive points lie at least 1 mm apart by dropping a point
// too close to the last one kept. The first point is always kept.
void AppendPathPoint(std::vector<Point2D>& points, double x, double y) {
    if (!points.empty() && std::hypot(points.back().x - x, points.back().y - y) < MinimumPointDistance)
        return;
    points.push_back({x, y});
}

// Appends only the points between the ends, because the caller appends the vertices. The centre
// lies on the left normal of the chord at h = (d/2)/tan(angle/2) from its midpoint, and a negative
// angle puts it on the right and steps clockwise. Example: (0,0) to (2,0) at pi/2 gives d = 2, h =
// 1, centre (1,1), radius sqrt 2, 18 pieces and so 17 interior points below the chord.
bool AppendArcChordPoints(std::vector<Point2D>& points, const Point2D& from, const Point2D& to, double arcAngle) {
    // An arc between two points turns by less than a full circle; at 2 pi its centre lies at infinity.
    if (!std::isfinite(arcAngle) || std::fabs(arcAngle) >= 2 * Pi)
        return false;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double d = std::hypot(dx, dy);
    // A chord under 1 mm or an almost zero turn is taken as a straight segment. Nothing is
    // appended, but the arc still counts as drawn.
    if (!(d > MinimumPointDistance) || std::fabs(arcAngle) < 1e-9)
        return true;
    const double h = (d / 2) / std::tan(arcAngle / 2);
    const Point2D centre{(from.x + to.x) / 2 - h * dy / d, (from.y + to.y) / 2 + h * dx / d};
    const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
    const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
    const int n = PiecesOf(arcAngle);
    for (int i = 1; i < n; ++i) {
        const double a = a0 + i * arcAngle / n;
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return true;
}

// Samples an elliptical arc whose minor radius is r/ratio, rotated by mainAxisDir. The begin and
// end angles are polar angles measured from the main axis. For each polar angle t, atan2(r sin t,
// b cos t) gives the ellipse parameter whose point lies on that ray. The "reflected" flag mirrors
// the local y before rotation. It takes n + 1 samples, so both ends are included.
void AppendArcPoints(const API_Element& arc, std::vector<Point2D>& points) {
    const Host::Value& f = arc.fields;
    const double cx = f["x"].AsNumber(), cy = f["y"].AsNumber(), r = f["r"].AsNumber();
    const double axis = f["mainAxisDir"].AsNumber(), ratio = f["ratio"].AsNumber(1.0);
    const double begin = f["begAng"].AsNumber(), end = f["endAng"].AsNumber();
    const bool reflected = f["reflected"].AsBool();
    double sweep = end - begin;
    // Equal angles are a full turn; a bounded loop keeps a damaged angle from spinning.
    for (int turns = 0; !(sweep > 0) && turns < 1000; ++turns)
        sweep += 2 * Pi;
    // Example: begin 350 degrees, end 10 degrees gives a sweep of -340 degrees, which becomes +20
    // degrees after one turn is added. A NaN sweep or one above two turns draws nothing.
    if (!(sweep > 0) || !std::isfinite(sweep) || sweep > 4 * Pi)
        return;
    // A ratio that is zero, negative or NaN falls back to a circle of radius r.
    const double b = ratio > 1e-9 ? r / ratio : r;
    const int n = PiecesOf(sweep);
    const double c = std::cos(axis), s = std::sin(axis);
    for (int i = 0; i <= n; ++i) {
        const double t = begin - axis + i * sweep / n;
        const double e = std::atan2(r * std::sin(t), b * std::cos(t));
        double lx = r * std::cos(e), ly = b * std::sin(e);
        if (reflected)
            ly = -ly;
        AppendPathPoint(points, cx + c * lx - s * ly, cy + s * lx + c * ly);
    }
}

// The element read only confirms that the polyline exists, and its points come from the "polygon"
// memo.
bool ReadPolylinePoints(const API_Guid& guid, std::vector<Point2D>& points) {
    API_Element element;
    element.header.guid = guid;
    if (HostGetElement(&element) != NoError)
        return false;
    Memo memo(guid, APIMemoMask_Polygon);
    if (!memo.read)
        return false;
    const Host::Value& polygon = memo.memo.parts["polygon"];
    const Host::Value& coords = polygon["coords"];
    if (coords.Size() == 0)
        return false;
    const Host::Value& arcs = polygon["parcs"];
    // Appends each vertex, then the interior points of any arc listed from that vertex to the
    // next. The last vertex stops the loop because no segment leaves it. A single unusable arc
    // angle rejects the whole polyline.
    for (std::size_t i = 0; i < coords.Size(); ++i) {
        const Point2D p = PointOf(coords.At(i));
        AppendPathPoint(points, p.x, p.y);
        if (i + 1 == coords.Size())
            break;
        for (std::size_t k = 0; k < arcs.Size(); ++k) {
            const Host::Value& arc = arcs.At(k);
            // Host numbering from 1: vertex i is coordinate i + 1.
            if (arc.At(0).AsInt() == std::int64_t(i + 1) && arc.At(1).AsInt() == std::int64_t(i + 2) &&
                !AppendArcChordPoints(points, p, PointOf(coords.At(i + 1)), arc.At(2).AsNumber()))
                return false;
        }
    }
    return true;
}

// Each segment is a cubic Bezier. The first control point lies at the start's "length to next"
// along its direction angle. The second lies back from the end by the end's "length to previous"
// along its angle. A closed spline adds the segment from the last coordinate back to the first
// through the modulo.
bool ReadSplinePoints(const API_Guid& guid, bool closed, std::vector<Point2D>& points, bool& withoutDirections) {
    Memo memo(guid, APIMemoMask_AllData);
    if (!memo.read)
        return false;
    const Host::Value& data = memo.memo.parts["allData"];
    const Host::Value& coords = data["coords"];
    const std::size_t n = coords.Size();
    if (n == 0)
        return false;
    const Host::Value& dirs = data["bezierDirs"];
    // Without a direction for every coordinate, the control points stay on the ends and one step
    // per segment is taken. The samples are then just the coordinates.
    withoutDirections = !(dirs.IsArray() && dirs.Size() >= n);
    const std::size_t segments = closed ? n : n - 1;
    const int steps = withoutDirections ? 1 : SplineSegmentSteps;
    std::vector<Point2D> samples;
    for (std::size_t k = 0; k < segments; ++k) {
        const Point2D p0 = PointOf(coords.At(k)), p3 = PointOf(coords.At((k + 1) % n));
        Point2D p1 = p0, p2 = p3;
        if (!withoutDirections) {
            const Host::Value& from = dirs.At(k);
            const Host::Value& to = dirs.At((k + 1) % n);
            const double a = from.At(2).AsNumber(), na = from.At(1).AsNumber();
            const double b = to.At(2).AsNumber(), pb = to.At(0).AsNumber();
            p1 = {p0.x + na * std::cos(a), p0.y + na * std::sin(a)};
            p2 = {p3.x - pb * std::cos(b), p3.y - pb * std::sin(b)};
        }
        // Segments after the first start at j = 1, so a shared end is sampled once. Example: an
        // open spline of 3 points gives 65 + 64 = 129 samples.
        for (int j = k == 0 ? 0 : 1; j <= steps; ++j) {
            const double t = double(j) / steps, u = 1 - t;
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            samples.push_back(
                {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
        }
    }
    // Fewer than two samples means an open spline of a single coordinate.
    if (samples.size() < 2)
        return false;
    AppendPathPoint(points, samples.front().x, samples.front().y);
    SimplifyPolyline(samples, 0, samples.size() - 1, SplineTolerance, points);
    return true;
}

// The left part is recursed first and the loop then moves on to the right part, so kept points
// come out in sample order.
void SimplifyPolyline(const std::vector<Point2D>& samples, std::size_t first, std::size_t last, double tolerance,
                      std::vector<Point2D>& out) {
    // The tail of the recursion is a loop: a long run of kept points does not deepen the stack.
    while (true) {
        const Point2D& a = samples[first];
        const Point2D& b = samples[last];
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        double farthest = 0;
        std::size_t index = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const Point2D& p = samples[i];
            // Perpendicular distance to the chord through the cross product. When the chord's ends
            // coincide, as on a closed spline, the plain distance to its start is used instead. A
            // NaN distance never passes the comparison, so it is never picked.
            const double d = chord > 1e-12 ? std::fabs((a.y - p.y) * (b.x - a.x) - (a.x - p.x) * (b.y - a.y)) / chord
                                           : std::hypot(p.x - a.x, p.y - a.y);
            if (d > farthest)
                farthest = d, index = i;
        }
        // When no sample lies beyond the tolerance, only the end is kept. The index check stops
        // the loop from running again on the same span.
        if (!(farthest > tolerance) || index == first) {
            AppendPathPoint(out, b.x, b.y);
            return;
        }
        SimplifyPolyline(samples, first, index, tolerance, out);
        first = index;
    }
}

// Elements that cannot be read are skipped without being counted. A spline that fails to read is
// also skipped without being counted.
std::vector<LinearPath> ReadLinearPath(std::int32_t& ignored, std::vector<std::string>& warnings) {
    ignored = 0;
    std::vector<LinearPath> paths;
    // A std::map, so each ignored type name gives one warning with its count, in sorted order.
    std::map<std::string, int> ignoredTypes; // byte order of the names
    for (const API_Guid& guid : Archicad::SelectedElementGuids()) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        std::vector<Point2D> points;
        switch (element.header.typeID) {
        case API_PolyLineID:
            if (!ReadPolylinePoints(guid, points)) {
                ++ignored;
                warnings.push_back("polilinha ignorada: nao foi possivel ler seus pontos, ou um arco dela gira uma "
                                   "volta inteira ou mais");
                continue;
            }
            break;
        case API_LineID:
            // A line shorter than 1 mm keeps only one point and is then rejected by the length
            // check below.
            AppendPathPoint(points, element.fields["begX"].AsNumber(), element.fields["begY"].AsNumber());
            AppendPathPoint(points, element.fields["endX"].AsNumber(), element.fields["endY"].AsNumber());
            break;
        case API_ArcID:
            AppendArcPoints(element, points);
            break;
        case API_SplineID: {
            bool withoutDirections = false;
            if (!ReadSplinePoints(guid, element.fields["closed"].AsBool(), points, withoutDirections))
                continue;
            if (withoutDirections)
                warnings.push_back("spline sem as direcoes de Bezier no memo: lida como polilinha pelos pontos");
            break;
        }
        default:
            ++ignored;
            ++ignoredTypes[ElementTypeName(element.header.typeID)];
            continue;
        }
        // Rejects single points, paths of 1 cm or less, and a NaN length.
        if (points.size() < 2 || !(Photometry::PolylineLength(points) > MinimumPathLength)) {
            ++ignored;
            continue;
        }
        paths.push_back({element.header.floorInd, std::move(points)});
    }
    for (const auto& [name, count] : ignoredTypes)
        warnings.push_back("ignorado(s): " + std::to_string(count) + " " + name);
    return paths;
}

} // namespace Kandelor::Commands
