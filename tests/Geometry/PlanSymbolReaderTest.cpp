#include "LibraryParts/PlanSymbolReader.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "Photometry/PlanSymbolData.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"

#include "LibraryParts/LibraryTestFixture.hpp"
#include "api/Attributes.hpp"
#include "api/ElementFields.hpp"
#include "api/Library.hpp"
#include "gdl2d/GdlInterpreter.hpp"
#include "gdl2d/ShapePrimitivesState.hpp"
#include "library/PartFile.hpp"
#include "project/Project.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kandelor::Archicad;

namespace {

constexpr double Pi = 3.141592653589793;

// Feeds primitives to the collector as the host would.
class Collector {
public:
    Collector() { BeginSymbolReading(drawing, pens); }
    ~Collector() { EndSymbolReading(); }
    void Send(const API_Primitive& p, const std::vector<API_Coord>* coords = nullptr,
              const std::vector<std::int32_t>* ends = nullptr, const std::vector<API_PolyArc>* arcs = nullptr) {
        EXPECT_EQ(CollectSymbolPrimitive(p, coords, ends, arcs), NoError);
    }
    PlanSymbolDrawing drawing;
    PenColourMap pens{{2, {1.0, 0.0, 0.0}}, {5, {0.0, 0.0, 1.0}}};
};

API_Primitive Circle(bool solid) {
    API_Primitive p;
    p.typeID = API_PrimArc;
    p.r = 0.1;
    p.whole = true;
    p.solid = solid;
    p.pen = 2;
    return p;
}

API_Primitive Square(int pen, bool solid, std::vector<API_Coord>& coords, std::vector<std::int32_t>& ends,
                     bool withHole) {
    coords = {{}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    ends = {0, 5};
    if (withHole) {
        for (API_Coord c : {API_Coord{1, 1}, API_Coord{1, 2}, API_Coord{2, 2}, API_Coord{2, 1}, API_Coord{1, 1}})
            coords.push_back(c);
        ends.push_back(10);
    }
    API_Primitive p;
    p.typeID = API_PrimPoly;
    p.pen = static_cast<std::int16_t>(pen);
    p.solid = solid;
    p.nCoords = static_cast<std::int32_t>(coords.size() - 1);
    p.nSubPolys = static_cast<std::int32_t>(ends.size() - 1);
    return p;
}

} // namespace

TEST(PlanSymbolReader, CirclesArcsAndPolylines) {
    {
        Collector c;
        c.Send(Circle(true));
        ASSERT_EQ(c.drawing.fills.size(), 1u);
        EXPECT_EQ(c.drawing.fills[0].outline.size(), 36u);
        EXPECT_TRUE(c.drawing.strokes.empty());
        EXPECT_EQ(c.drawing.fills[0].red, 1.0);
    }
    {
        Collector c;
        c.Send(Circle(false));
        ASSERT_EQ(c.drawing.strokes.size(), 1u);
        const auto& points = c.drawing.strokes[0].points;
        EXPECT_EQ(points.size(), 37u);
        EXPECT_NEAR(points.front().x, points.back().x, 1e-12);
        EXPECT_NEAR(points.front().y, points.back().y, 1e-12);
    }
    {
        Collector c;
        API_Primitive quarter = Circle(true);
        quarter.whole = false;
        quarter.begAng = 0;
        quarter.endAng = Pi / 2;
        c.Send(quarter); // a solid partial arc is a stroke
        ASSERT_EQ(c.drawing.strokes.size(), 1u);
        EXPECT_EQ(c.drawing.strokes[0].points.size(), 10u);
    }
    std::vector<Point2D> semicircle{{0, 0}};
    ArcSegmentPoints(semicircle, {0, 0}, {1, 0}, Pi);
    ASSERT_EQ(semicircle.size(), 1u + 17 + 1);
    EXPECT_NEAR(std::hypot(semicircle[9].x - 0.5, semicircle[9].y), 0.5, 1e-12);
    EXPECT_EQ(semicircle.back().x, 1.0);
    const std::vector<API_Coord> coords{{}, {0, 0}, {1, 0}, {1, 1}};
    const std::vector<API_PolyArc> arcs{{1, 2, Pi}, {1, 2, Pi / 2}};
    EXPECT_EQ(PolylinePathPoints(coords, &arcs, 2, 1, 3).size(), 1u + 8 + 1 + 1); // the last record wins
}

// Arcs with angles far from one turn, or not numbers at all, end in a bounded number of points: an end angle far
// below its start is moved on by whole turns at once, and a segment angle that is not a number is a straight
// segment.
TEST(PlanSymbolReader, ArcsWithHostileAngles) {
    Collector c;
    API_Primitive far = Circle(false);
    far.whole = false;
    far.begAng = 1e12 * Pi; // a whole number of turns, to rounding: about 0
    far.endAng = 0.5 * Pi;
    c.Send(far);
    API_Primitive nan = far;
    nan.begAng = NAN;
    c.Send(nan);
    API_Primitive endless = far;
    endless.begAng = 0;
    endless.endAng = 1e300;
    c.Send(endless);
    ASSERT_EQ(c.drawing.strokes.size(), 2u);
    const std::vector<Point2D>& quarter = c.drawing.strokes[0].points;
    ASSERT_GE(quarter.size(), 10u); // a quarter turn: 9 steps (10 with the rounding of the start)
    ASSERT_LE(quarter.size(), 11u);
    EXPECT_NEAR(quarter.back().x, 0.0, 1e-3);
    EXPECT_NEAR(quarter.back().y, 0.1, 1e-3);
    EXPECT_LE(c.drawing.strokes[1].points.size(), 3601u);

    std::vector<Point2D> points{{0, 0}};
    ArcSegmentPoints(points, {0, 0}, {1, 0}, NAN);
    ArcSegmentPoints(points, {1, 0}, {2, 0}, 1e300);
    EXPECT_EQ(points.size(), 2u + 3599u + 1u);
    EXPECT_EQ(points[1].x, 1.0);
    EXPECT_EQ(points.back().x, 2.0);
}

TEST(PlanSymbolReader, PolygonsHatchesAndPatternLines) {
    std::vector<API_Coord> coords;
    std::vector<std::int32_t> ends;
    {
        Collector c;
        const API_Primitive solid = Square(5, true, coords, ends, true);
        c.Send(solid, &coords, &ends);
        ASSERT_EQ(c.drawing.fills.size(), 1u);
        EXPECT_EQ(c.drawing.fills[0].outline.size(), 4u);
        ASSERT_EQ(c.drawing.fills[0].holes.size(), 1u);
        EXPECT_EQ(c.drawing.fills[0].blue, 1.0);
        EXPECT_TRUE(c.drawing.strokes.empty());
    }
    {
        Collector c;
        API_Primitive begin;
        begin.typeID = API_PrimHatchBorder;
        begin.hatch = {false, 2, 0};
        c.Send(begin);
        const API_Primitive border = Square(5, false, coords, ends, false);
        c.Send(border, &coords, &ends);
        API_Primitive end;
        end.typeID = API_PrimHatchBorderEnd;
        c.Send(end);
        API_Primitive lines;
        lines.typeID = API_PrimHatchLines;
        c.Send(lines);
        API_Primitive line;
        line.typeID = API_PrimLine;
        line.c2 = {1, 1};
        c.Send(line);
        lines.typeID = API_PrimHatchLinesEnd;
        c.Send(lines);
        ASSERT_EQ(c.drawing.fills.size(), 1u);
        EXPECT_EQ(c.drawing.fills[0].red, 1.0); // the hatch's fill pen
        EXPECT_TRUE(c.drawing.strokes.empty());
    }
    {
        Collector c;
        const API_Primitive outline = Square(0, false, coords, ends, false);
        c.Send(outline, &coords, &ends); // neither filled nor drawn
        API_Primitive picture;
        picture.typeID = API_PrimPict;
        c.Send(picture);
        EXPECT_TRUE(c.drawing.strokes.empty() && c.drawing.fills.empty());
        EXPECT_EQ(c.drawing.ignored, 1);
    }
}

TEST(PlanSymbolReader, BoundsAndOverflow) {
    PlanSymbolDrawing drawing;
    double x0, y0, x1, y1;
    EXPECT_FALSE(PlanSymbolDrawingBounds(drawing, x0, y0, x1, y1));
    AddSymbolStroke(drawing, {{0, 0}, {0, 0}}, 1);
    EXPECT_FALSE(PlanSymbolDrawingBounds(drawing, x0, y0, x1, y1));
    AddSymbolStroke(drawing, {{0, 0}, {2, 0}}, -3);
    EXPECT_TRUE(PlanSymbolDrawingBounds(drawing, x0, y0, x1, y1));
    EXPECT_EQ(x1, 2.0);
    EXPECT_EQ(y1 - y0, 0.0);
    EXPECT_EQ(drawing.strokes[1].pen, 0);
    AddSymbolStroke(drawing, {{0, 0}}, 1);
    EXPECT_EQ(drawing.strokes.size(), 2u);
    while (drawing.strokes.size() < MaxSymbolStrokes)
        AddSymbolStroke(drawing, {{0, 0}, {1, 1}}, 1);
    AddSymbolStroke(drawing, {{0, 0}, {1, 1}}, 1);
    EXPECT_EQ(drawing.strokes.size(), MaxSymbolStrokes);
    EXPECT_EQ(drawing.overflow, 1);
}

namespace {

class LuminairePlanDrawing : public Kandelor::Testing::LibraryTest {
protected:
    std::int32_t LoadSource(const std::string& script2D) {
        HostLibrary::PartFile part;
        part.type = 4;
        part.name = u"Fonte";
        part.parentUnId = "{11111111-1111-1111-1111-111111111111}-{00000000-0000-0000-0000-000000000000}";
        part.sections = {{HostLibrary::FourCC("2DSC"), 0, script2D}, {HostLibrary::FourCC("3DSC"), 0, ""}};
        const auto folder = env.root / "fontes";
        Host::Fixture::WritePart(folder, u"fonte", part);
        EXPECT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
        API_LibPart found{};
        std::copy(part.name.begin(), part.name.end(), found.docu_UName);
        EXPECT_EQ(HostSearchLibraryPart(found), NoError);
        HostFreeLocation(found.location);
        return found.index;
    }
    API_Guid Place(std::int32_t libIndex, double x, double y) {
        Host::Fixture::ElementSpec spec;
        spec.type = API_LampID;
        API_Element element;
        API_ObjectType object;
        object.libInd = libIndex;
        object.x = x;
        object.y = y;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        return Host::Fixture::AddElement(spec);
    }
};

} // namespace

// The luminaire part's plan drawing, run through the host's 2D interpreter, gives back the strokes and fills its
// symbol table describes, placed where the luminaire stands.
TEST_F(LuminairePlanDrawing, SymbolTableComesBackAsFillsAndStrokes) {
    Host::TheProject().areas["libraryGlobals"]["Objects_MVOSettings"]["iFixtureSymbol"] = 1;
    LuminairePartRequest request;
    request.sourceIndex = LoadSource("! planta do usuario\r\nLINE2 0, 0, 1, 1\r\n");
    request.settings.iesFileName = "teste.ies";
    request.settings.symbolFill = 1;
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    const API_Guid lamp = Place(result.libraryIndex, 3.0, 2.0);

    std::vector<std::string> messages;
    const PenColourMap pens{{1, {0.25, 0.5, 0.75}}};
    const PlanSymbolDrawing drawing = ReadLuminairePlanSymbolWithPens(lamp.ToString(), pens, messages);
    ASSERT_TRUE(messages.empty()) << messages.front() << " " << Host::Gdl2DState::LastMessage();

    // What the table of built-in symbol 2 describes, at scale 4 mm * 100 / 2000 around the luminaire.
    PlanSymbolDataTable table;
    for (const PlanSymbol& symbol : BuiltInPlanSymbols())
        if (symbol.id == 2)
            table = PlanSymbolDataTableOf(symbol);
    const double s = 4.0 * 100 / 2000;
    size_t strokes = 0, fills = 0;
    std::vector<Point2D> expectedFirstPoints;
    for (int r = 1; r <= table.rowCount; ++r) {
        const double* row = &table.values[static_cast<size_t>(r - 1) * 6];
        const int kind = static_cast<int>(row[0]);
        if (kind == SymbolRowLine || kind == SymbolRowCircle || kind == SymbolRowArc) {
            ++strokes;
            if (kind == SymbolRowLine)
                expectedFirstPoints.push_back({3.0 + row[1] * s, 2.0 + row[2] * s});
        } else if (kind == SymbolRowPolygonHeader) {
            ++strokes; // the contour, drawn with the fill
            ++fills;
            r += static_cast<int>(row[1]);
        }
    }
    ASSERT_GT(strokes + fills, 0u);
    EXPECT_EQ(drawing.strokes.size(), strokes);
    EXPECT_EQ(drawing.fills.size(), fills);
    for (const SymbolFill& fill : drawing.fills) {
        EXPECT_EQ(fill.red, 0.25);
        EXPECT_EQ(fill.blue, 0.75);
    }
    for (const Point2D& p : expectedFirstPoints) {
        bool found = false;
        for (const SymbolStroke& stroke : drawing.strokes)
            found = found || (std::abs(stroke.points[0].x - p.x) < 1e-9 && std::abs(stroke.points[0].y - p.y) < 1e-9);
        EXPECT_TRUE(found) << p.x << ", " << p.y;
    }
    double x0, y0, x1, y1;
    ASSERT_TRUE(PlanSymbolDrawingBounds(drawing, x0, y0, x1, y1));
    EXPECT_NEAR((x0 + x1) / 2, 3.0, s);
    EXPECT_NEAR(x1 - x0, 2 * s, 1e-6); // the symbol spans -1..1
}

TEST_F(LuminairePlanDrawing, WithoutSymbolTheUsersDrawingRunsAndErrorsAreReported) {
    // The library global asks for no lighting symbol: the user's own plan drawing is what comes back.
    Host::TheProject().areas["libraryGlobals"]["Objects_MVOSettings"]["iFixtureSymbol"] = 3;
    LuminairePartRequest request;
    request.sourceIndex = LoadSource("LINE2 0, 0, 1, 1\r\n");
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    std::vector<std::string> messages;
    const PlanSymbolDrawing drawing =
        ReadLuminairePlanSymbolWithPens(Place(result.libraryIndex, 0, 0).ToString(), {}, messages);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(drawing.strokes.size(), 1u);
    EXPECT_EQ(drawing.strokes[0].points[1].x, 1.0);

    request.sourceIndex = LoadSource("PROJECT2 3, 270, 2\r\n");
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    const API_Guid projected = Place(result.libraryIndex, 0, 0);
    ReadLuminairePlanSymbolWithPens(projected.ToString(), {}, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "simbolo: a planta da peca da luminaria " + projected.ToString() +
                               " nao pode ser lida (APIERR_GENERAL) - sem simbolo");
    EXPECT_NE(Host::Gdl2DState::LastMessage().find("PROJECT2"), std::string::npos);

    // A luminaire without a library part: no raw error number.
    messages.clear();
    const API_Guid bare = Place(0, 0, 0);
    EXPECT_TRUE(ReadLuminairePlanSymbolWithPens(bare.ToString(), {}, messages).strokes.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"simbolo: a luminaria " + bare.ToString() +
                                                 " nao tem peca de biblioteca carregada - sem simbolo"});

    messages.clear();
    const std::string missing = "12345678-1234-1234-1234-123456789ABC";
    EXPECT_TRUE(ReadLuminairePlanSymbol(missing, messages).strokes.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"simbolo: luminaria " + missing + " nao lida"});
}

// The same part's plan script with a filled symbol in its table (built-in 28: an outline and a filled half): the
// filled polygon comes back as a fill in the hatch's pen and its contour as a stroke.
TEST_F(LuminairePlanDrawing, FilledSymbolRowsComeBackAsFills) {
    LuminairePartRequest request;
    request.sourceIndex = LoadSource("LINE2 0, 0, 1, 1\r\n");
    request.settings.symbolFill = 1;
    LuminairePartResult result;
    ASSERT_EQ(CreateLuminairePart(request, result), NoError);
    HostLibrary::PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(result.libraryIndex, part));
    const HostLibrary::PartSection* script = HostLibrary::FindSection(part, HostLibrary::FourCC("2DSC"));
    ASSERT_NE(script, nullptr);

    PlanSymbolDataTable table;
    for (const PlanSymbol& symbol : BuiltInPlanSymbols())
        if (symbol.id == 28)
            table = PlanSymbolDataTableOf(symbol);
    Gdl2D::Run run;
    auto number = [](double v) { return Gdl2D::Value{false, v, {}, {}}; };
    for (const char* name : {"KDCENTERX", "KDCENTERY", "SHOWAXIS", "KDSHOWPHOTOMETRY", "KDTILTANGLE"})
        run.variables[name] = number(0);
    run.variables["KDCIRCUIT"] = Gdl2D::Value{true, 0, "", {}};
    run.variables["KDSYMBOLPEN"] = number(1);
    run.variables["KDPLANSYMBOL"] = number(28);
    run.variables["KDPLANSYMBOLSIZE"] = number(4);
    run.variables["KDSYMBOLFILL"] = number(1);
    run.variables["GLOB_SCALE"] = number(50);
    run.variables["KDSYMBOLCOUNT"] = number(table.rowCount);
    for (int r = 0; r < SymbolDataRows; ++r) {
        std::vector<Gdl2D::Value> row;
        for (int c = 0; c < SymbolDataColumns; ++c)
            row.push_back(number(table.values[static_cast<size_t>(r * SymbolDataColumns + c)]));
        run.variables["KDSYMBOLDATA"].rows.push_back(row);
    }
    run.libraryGlobals["Objects_MVOSettings"]["iFixtureSymbol"] = number(1);

    PlanSymbolDrawing drawing;
    const PenColourMap pens{{1, {0.0, 1.0, 0.0}}};
    BeginSymbolReading(drawing, pens);
    const Gdl2D::Result ran = Gdl2D::Interpret(script->data, run, CollectSymbolPrimitive);
    EndSymbolReading();
    ASSERT_TRUE(ran.error.empty()) << ran.error;
    ASSERT_EQ(drawing.fills.size(), 1u);
    EXPECT_EQ(drawing.fills[0].green, 1.0);
    EXPECT_EQ(drawing.fills[0].outline.size(), 4u);
    // The outline square's four line rows and the filled half's contour.
    EXPECT_EQ(drawing.strokes.size(), 5u);
    double x0, y0, x1, y1;
    ASSERT_TRUE(PlanSymbolDrawingBounds(drawing, x0, y0, x1, y1));
    EXPECT_NEAR(x1 - x0, 1.6 * 4.0 * 50 / 2000, 1e-9);
}

TEST_F(LuminairePlanDrawing, PenColoursComeFromThePenTableInEffect) {
    EXPECT_TRUE(ReadPenColours().empty());
    auto table = [](bool inEffect, double red) {
        Host::Value fields = Host::Value::MakeObject();
        fields["inEffect"] = inEffect;
        Host::Value defs = Host::Value::MakeObject();
        defs["pens"] = Host::Value(Host::Value::Array{Host::Value(Host::Value::Array{1, red, 0.5, 0.25}),
                                                      Host::Value(Host::Value::Array{7, 0.0, 1.0, 0.0})});
        return std::pair{fields, defs};
    };
    const auto [offFields, offDefs] = table(false, 0.9);
    Host::Fixture::AddAttribute(API_PenTableID, "Caneta antiga", offFields, offDefs);
    const auto [onFields, onDefs] = table(true, 0.1);
    Host::Fixture::AddAttribute(API_PenTableID, "Caneta em uso", onFields, onDefs);
    const PenColourMap pens = ReadPenColours();
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens.at(1)[0], 0.1);
    EXPECT_EQ(pens.at(7)[1], 1.0);
    EXPECT_EQ(SymbolPenColour(pens, 3), (std::array<double, 3>{0.5, 0.5, 0.5}));
}
