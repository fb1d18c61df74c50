/*
 * Checks that capturing the selected drawing turns each host drawing element into symbol
 * primitives and skips the rest. A reset fixture host gets one element of each drawing kind plus a
 * wall; all are selected; then Commands::CaptureSelectedDrawing fills a primitive vector and
 * counts what it ignored. The primitives come out in selection order. That lets the test find one
 * element's output by adding up the counts of the elements before it. The last report line is also
 * checked for the read and ignored summary.
 */
#include "Documentation/SymbolDrawingReader.hpp"
#include "Scene/SceneProject.hpp"
#include "Support/TempEnv.hpp"

#include "AddOn/HostReaders.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor;
using Kind = Archicad::SymbolPrimitiveKind;
using Host::Value;
namespace Fixture = Host::Fixture;

namespace {

// Arc angles go in as radians: the quarter arc kPi / 2 is expected back as an end angle of 90.0.
constexpr double kPi = 3.14159265358979323846;

// The fields hold the element's plain fields and the memo holds geometry such as polygons or
// spline points. Elements whose geometry sits in fields leave the memo as an empty Value.
API_Guid Add(API_ElemTypeID type, Value fields, Value memo = {}) {
    Fixture::ElementSpec spec;
    spec.type = type;
    spec.fields = std::move(fields);
    spec.memo = std::move(memo);
    return Fixture::AddElement(spec);
}

// Every arc or circle built here has its centre at (1, 2). Only the radius, ratio, axis direction,
// angles and the two flags vary between elements.
Value Arc(double r, double ratio, double axis, double a0, double a1, bool reflected, bool whole) {
    Value f = Value::MakeObject();
    f["x"] = 1.0;
    f["y"] = 2.0;
    f["r"] = r;
    f["ratio"] = ratio;
    f["mainAxisDir"] = axis;
    f["begAng"] = a0;
    f["endAng"] = a1;
    f["reflected"] = reflected;
    f["whole"] = whole;
    return f;
}

} // namespace

// The selected drawing as the host holds it: each element kind gives the primitives the symbol model expects.
TEST(SymbolDrawingReader, EveryDrawingElementGivesItsPrimitives) {
    TestSupport::TempEnv temp;
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    Value line = Value::MakeObject();
    line["begX"] = 0.0;
    line["begY"] = 0.0;
    line["endX"] = 1.0;
    line["endY"] = 0.0;
    std::vector<API_Guid> selection{Add(API_LineID, line)};
    selection.push_back(Add(API_ArcID, Arc(0.5, 1.0, 0.0, 0.0, kPi / 2, false, false))); // 1 arc
    selection.push_back(Add(API_ArcID, Arc(0.5, 1.0, 0.0, 0.0, kPi / 2, true, false)));  // reflected: 36 lines
    // A ratio of 2.0 makes this circle an ellipse, so it is read as 36 lines rather than one arc
    // primitive.
    selection.push_back(Add(API_CircleID, Arc(0.5, 2.0, 0.3, 0.0, 0.0, false, false)));  // ellipse: 36 lines
    // A polyline (0,0)-(1,0)-(1,1) whose second segment is a quarter arc: 1 + 12 lines.
    Value polyline = Value::MakeObject();
    polyline["polygon"] = Value::MakeObject();
    polyline["polygon"]["coords"] =
        SceneTest::Array({SceneTest::Point(0, 0), SceneTest::Point(1, 0), SceneTest::Point(1, 1)});
    // pends closes the single contour after the third point, and parcs puts the kPi / 2 arc on the
    // segment between vertices 2 and 3.
    polyline["polygon"]["pends"] = SceneTest::Array({0, 3});
    polyline["polygon"]["parcs"] = SceneTest::Array({SceneTest::Array({2, 3, kPi / 2})});
    // The polyline's geometry goes in the memo, with empty fields.
    selection.push_back(Add(API_PolyLineID, Value::MakeObject(), polyline));
    // A fill: a square with a triangular hole: one filled polygon and three lines.
    selection.push_back(Add(API_HatchID, Value::MakeObject(),
                            SceneTest::MemoPolygon({SceneTest::Rect(0, 0, 4, 4), {{1, 1}, {2, 1}, {1, 2}}})));
    // An open spline of three points without directions: 16 lines.
    Value spline = Value::MakeObject();
    spline["allData"] = Value::MakeObject();
    spline["allData"]["coords"] =
        SceneTest::Array({SceneTest::Point(0, 0), SceneTest::Point(1, 0), SceneTest::Point(1, 1)});
    // Three points with no direction data, kept under allData in the memo.
    selection.push_back(Add(API_SplineID, Value::MakeObject(), spline));
    selection.push_back(Add(API_WallID, Value::MakeObject())); // not a drawing: ignored
    Fixture::Select(selection);

    std::vector<Archicad::SymbolPrimitive> drawing;
    // Starting at -1 means the check below only passes if the capture wrote the count.
    std::int32_t ignored = -1;
    Commands::CaptureSelectedDrawing(Archicad::SelectedElements(), drawing, ignored);
    EXPECT_EQ(ignored, 1);
    ASSERT_EQ(drawing.size(), 1u + 1 + 36 + 36 + 13 + 4 + 16);
    EXPECT_EQ(drawing[0].kind, Kind::Line);
    EXPECT_EQ(drawing[1].kind, Kind::Arc);
    EXPECT_NEAR(drawing[1].endAngle, 90.0, 1e-9);
    // Index 37 is the last of the reflected arc's 36 lines. Its end has y = centre 2 minus radius
    // 0.5.
    EXPECT_NEAR(drawing[2 + 35].points[1].y, 2.0 - 0.5, 1e-12); // reflected: ends below the centre
    // Index 87 = 1 + 1 + 36 + 36 + 13 is the fill's first primitive.
    const Archicad::SymbolPrimitive& fill = drawing[1 + 1 + 36 + 36 + 13];
    EXPECT_EQ(fill.kind, Kind::Polygon);
    EXPECT_TRUE(fill.filled);
    // The outer 4x4 square alone; the triangular hole comes out as the three separate lines.
    EXPECT_EQ(fill.points.size(), 4u);
    const std::string& counts = Fixture::ReportLines().back().text;
    EXPECT_NE(counts.find("Desenho selecionado - lidos:"), std::string::npos);
    EXPECT_NE(counts.find(" ignorados: 1 "), std::string::npos);
}
