#include "Documentation/SymbolCapture.hpp"

#include "Photometry/PlanSymbolData.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Commands;
using Kandelor::Archicad::Point2D;
using Kandelor::Archicad::SymbolPrimitive;
using Kind = Kandelor::Archicad::SymbolPrimitiveKind;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(SymbolCapture, CirclesArcsAndEllipses) {
    std::vector<SymbolPrimitive> out;
    ArcGeometry circle{{1, 2}, 0.5};
    AppendArcPrimitives(circle, true, out);
    ArcGeometry whole{{0, 0}, 2.0};
    whole.wholeCircle = true;
    AppendArcPrimitives(whole, false, out);
    ArcGeometry arc{{0, 0}, 1.0};
    arc.beginAngle = 3.0;
    arc.endAngle = 1.0; // a0 > a1: the end goes round once more
    AppendArcPrimitives(arc, false, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, Kind::Circle);
    EXPECT_DOUBLE_EQ(out[0].radius, 0.5);
    EXPECT_DOUBLE_EQ(out[0].points[0].x, 1.0);
    EXPECT_EQ(out[1].kind, Kind::Circle);
    EXPECT_EQ(out[2].kind, Kind::Arc);
    EXPECT_NEAR(out[2].startAngle, 3.0 * 180 / kPi, 1e-9);
    EXPECT_NEAR(out[2].endAngle, 1.0 * 180 / kPi + 360.0, 1e-9);

    // An ellipse of ratio 2 turned by 30 degrees: 36 lines on the ellipse with semi-axes r and r / 2.
    std::vector<SymbolPrimitive> ellipse;
    ArcGeometry e{{3, -1}, 2.0, kPi / 6, 2.0};
    e.wholeCircle = true;
    AppendArcPrimitives(e, false, ellipse);
    ASSERT_EQ(ellipse.size(), 36u);
    for (const SymbolPrimitive& line : ellipse) {
        ASSERT_EQ(line.kind, Kind::Line);
        for (const Point2D& p : line.points) {
            const double dx = p.x - 3;
            const double dy = p.y + 1;
            const double u = dx * std::cos(kPi / 6) + dy * std::sin(kPi / 6);
            const double v = -dx * std::sin(kPi / 6) + dy * std::cos(kPi / 6);
            EXPECT_NEAR(u * u / 4.0 + v * v / 1.0, 1.0, 1e-12);
        }
    }

    // A reflected circular arc is 36 lines with its local y mirrored.
    std::vector<SymbolPrimitive> reflected;
    ArcGeometry r{{0, 0}, 1.0};
    r.beginAngle = 0.0;
    r.endAngle = kPi / 2;
    r.reflected = true;
    AppendArcPrimitives(r, false, reflected);
    ASSERT_EQ(reflected.size(), 36u);
    EXPECT_NEAR(reflected.back().points[1].x, 0.0, 1e-12);
    EXPECT_NEAR(reflected.back().points[1].y, -1.0, 1e-12);
}

TEST(SymbolCapture, PolylinesFillsAndSplines) {
    // A polyline (0,0) - (1,0) - (1,1) whose second segment is a 90 degree arc: 1 + 12 lines.
    const std::vector<Point2D> coords{{0, 0}, {1, 0}, {1, 1}};
    const std::vector<PolygonArc> arcs{{2, 3, kPi / 2}};
    std::vector<SymbolPrimitive> polyline;
    AppendPolylineLines(PolyContourPoints(coords, arcs, 1, 1, 3), polyline);
    EXPECT_EQ(polyline.size(), 13u);
    // Without arc records counted, the segment stays straight.
    EXPECT_EQ(PolyContourPoints(coords, arcs, 0, 1, 3).size(), 3u);

    // A fill: square outline with a triangular hole, each ring closed by repeating its first point.
    const std::vector<Point2D> fill{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {2, 1}, {1, 2}, {1, 1}};
    std::vector<SymbolPrimitive> fillOut;
    AppendFillPrimitives(fill, {0, 5, 9}, {}, fillOut);
    ASSERT_EQ(fillOut.size(), 4u);
    EXPECT_EQ(fillOut[0].kind, Kind::Polygon);
    EXPECT_TRUE(fillOut[0].filled);
    EXPECT_EQ(fillOut[0].points.size(), 4u); // without the closing point
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(fillOut[i].kind, Kind::Line);
    }
    EXPECT_DOUBLE_EQ(fillOut[3].points[1].x, 1.0); // the hole's closing segment back to its start
    EXPECT_DOUBLE_EQ(fillOut[3].points[1].y, 1.0);

    // An open spline of three points without directions: two straight spans of eight lines.
    std::vector<SymbolPrimitive> spline;
    EXPECT_TRUE(AppendSplinePoints({{0, 0}, {1, 0}, {1, 1}}, {}, false, spline));
    EXPECT_EQ(spline.size(), 16u);
    EXPECT_DOUBLE_EQ(spline[7].points[1].x, 1.0);
    // With directions the span bends but still joins the control points.
    std::vector<SymbolPrimitive> curved;
    EXPECT_TRUE(AppendSplinePoints({{0, 0}, {2, 0}}, {{0, 1, kPi / 2}, {1, 0, -kPi / 2}}, false, curved));
    ASSERT_EQ(curved.size(), 8u);
    EXPECT_GT(curved[3].points[1].y, 0.5);
    EXPECT_DOUBLE_EQ(curved.back().points[1].x, 2.0);
    std::vector<SymbolPrimitive> none;
    EXPECT_FALSE(AppendSplinePoints({{0, 0}}, {}, false, none));
}

TEST(SymbolCapture, RowLimitAndNames) {
    std::vector<SymbolPrimitive> drawing(255, Kandelor::Archicad::MakeSymbolLine(0, 0, 1, 1));
    drawing.push_back(Kandelor::Archicad::MakeSymbolPolygon({{0, 0}, {1, 0}, {0, 1}}, true));
    const SymbolRefusal refused = CheckNewSymbol("x", drawing);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.text, "O desenho e detalhado demais para um simbolo.");
    EXPECT_EQ(refused.furtherText,
              "Ele precisa de 259 linhas de dados e o limite e 256. Simplifique curvas e polilinhas.");
    drawing.erase(drawing.begin(), drawing.begin() + 3); // 252 lines and the triangle: 256 rows
    EXPECT_FALSE(CheckNewSymbol("x", drawing).refused);
    EXPECT_EQ(CheckNewSymbol(CleanSymbolName(" \t "), drawing).text, "De um nome ao simbolo.");
    EXPECT_EQ(CleanSymbolName("  Meu\nsimbolo "), "Meu simbolo");

    // 256 rows fit the library's data table exactly.
    Kandelor::Archicad::PlanSymbolLibrary library;
    const std::int32_t id = Kandelor::Archicad::AddCustomSymbol(library, "x", drawing);
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(Kandelor::Archicad::PlanSymbolDataTableOf(*Kandelor::Archicad::FindPlanSymbol(library, id)).rowCount,
              256);
}

TEST(SymbolCapture, ReportOfANewSymbol) {
    std::vector<SymbolPrimitive> drawing{Kandelor::Archicad::MakeSymbolLine(0, 0, 1.5, -2),
                                         Kandelor::Archicad::MakeSymbolCircle(0.25, 1, 1)};
    const auto lines = NewSymbolReportLines("Meu", drawing);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Simbolo \"Meu\": 2 traco(s), 2 linha(s) de dados.");
    EXPECT_EQ(lines[1], "  1: linha (0.000000, 0.000000) (1.500000, -2.000000)");
    EXPECT_EQ(lines[2], "  2: circulo (1.000000, 1.000000) r 0.250000");
    EXPECT_EQ(NewSymbolReportLines("m", std::vector<SymbolPrimitive>(100)).size(), 81u);
}
