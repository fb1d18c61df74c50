/*
 * Host elements that the linear-path tests select. Lines carry their ends as element fields.
 * Polylines and splines carry their geometry in a memo object, coordinates as two-element arrays
 * made by Pair. Arcs carry centre, radius, angles, ratio and axis as fields. Each helper adds one
 * element to the fixture host and returns its guid.
 */
#pragma once
// Path elements in plan, as the linear-luminaire tests draw them: lines, polylines with arc segments, arcs and
// splines.

#include "LightSources/PlanGeometry.hpp"

#include "api/HostValue.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <array>
#include <vector>

namespace NewLightSourcesTest::Paths {

using Kandelor::Simulation::Point2D;

inline Host::Value Pair(double x, double y) {
    return Host::Value(Host::Value::Array{x, y});
}

inline API_Guid AddLine(double x0, double y0, double x1, double y1) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_LineID;
    // The fields begX, begY, endX and endY give the two ends of the segment.
    spec.fields["begX"] = x0, spec.fields["begY"] = y0, spec.fields["endX"] = x1, spec.fields["endY"] = y1;
    return Host::Fixture::AddElement(spec);
}

// Vertices and arc segments [begin, end (host numbering from 1), angle].
inline API_Guid AddPolyline(const std::vector<Point2D>& vertices, const std::vector<std::array<double, 3>>& arcs) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_PolyLineID;
    spec.memo = Host::Value::MakeObject();
    Host::Value polygon = Host::Value::MakeObject();
    // Vertices are written in the order given, with no check for repeats, so tests can feed
    // near-duplicate vertices to the reader.
    for (const auto& v : vertices)
        polygon["coords"].Push(Pair(v.x, v.y));
    // pends [0, n] describes a single contour ending at the last vertex.
    polygon["pends"] = Host::Value(Host::Value::Array{0, int(vertices.size())});
    // parcs is made an empty array first, so the key exists even when no arcs are given.
    polygon["parcs"] = Host::Value::MakeArray();
    for (const auto& a : arcs)
        polygon["parcs"].Push(Host::Value(Host::Value::Array{a[0], a[1], a[2]}));
    spec.memo["polygon"] = polygon;
    return Host::Fixture::AddElement(spec);
}

// Angles are in radians; the defaults, ratio 1 and axis 0, describe a circular arc.
inline API_Guid AddArc(double cx, double cy, double r, double begin, double end, double ratio = 1, double axis = 0) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_ArcID;
    spec.fields["x"] = cx, spec.fields["y"] = cy, spec.fields["r"] = r, spec.fields["begAng"] = begin;
    spec.fields["endAng"] = end, spec.fields["ratio"] = ratio, spec.fields["mainAxisDir"] = axis;
    return Host::Fixture::AddElement(spec);
}

// Control points and, when given, Bezier directions [to previous, to next, angle].
inline API_Guid AddSpline(const std::vector<Point2D>& points, const std::vector<std::array<double, 3>>& dirs,
                          bool closed = false) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_SplineID;
    // closed is an element field, while the points and directions go into the memo under allData.
    spec.fields["closed"] = closed;
    spec.memo = Host::Value::MakeObject();
    Host::Value data = Host::Value::MakeObject();
    for (const auto& p : points)
        data["coords"].Push(Pair(p.x, p.y));
    // With an empty dirs, nothing is written under bezierDirs.
    for (const auto& d : dirs)
        data["bezierDirs"].Push(Host::Value(Host::Value::Array{d[0], d[1], d[2]}));
    spec.memo["allData"] = data;
    return Host::Fixture::AddElement(spec);
}

} // namespace NewLightSourcesTest::Paths
