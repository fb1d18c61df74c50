/*
 * Builds a small worksheet once per test and renders it through Host::Render, then checks pixels
 * at model points, picture sizes and files on disk. SetUp creates a blue fill, a black fill on a
 * layer hidden for rendering, a pen 4 polyline and a pen 3 bold text in one undoable command, and
 * keeps the two layer indexes and the worksheet's database index. The helpers Px and Py map model
 * metres to pixels of that worksheet's picture at 1:100, so the tests read colours where each
 * element should land. Other tests add a floor plan lamp, a section and runs of the command line
 * program.
 */
#include "Support/FileSizeLimit.hpp"
#include "Support/Files.hpp"
#include "Support/Picture.hpp"
#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"

#include "api/DrawingFields.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"
#include "render/Render.hpp"
#include "testing/DrawingFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Fixture = Host::Fixture;

namespace {

using TestSupport::Picture;

// The command line program that the view command test runs as a separate process.
const std::string Program = std::string(SOLVANE_BINARY_DIR) + "/solvane";
// 20 pixels per paper millimetre: at 1:100 one model metre is 10 mm, or 200 pixels.
constexpr double PixelsPerMm = 20.0;

// A worksheet at 1:100 whose drawing spans x 0..3 m and y 0..8 m: a fill, a fill on a hidden layer, a red
// polyline and a green text. Paper: 10 mm per metre and a 10 mm margin.
class RenderTest : public testing::Test {
protected:
    // The hidden layer's flags are cleared only around the undoable command, so its fill is
    // created while the layer is shown and the layer is hidden again for every render.
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::AddStandardAttributes();
        shown = Fixture::AddLayer("Visível");
        hidden = Fixture::AddLayer("Oculta", 0x0001);
        // HostNewDatabase fills sheet.index, which is kept as the database for the requests.
        API_DatabaseInfo sheet{APIWind_WorksheetID, 0, {}};
        HostNewDatabase(&sheet, GS::UniString("Teste", GS::CC_UTF8), GS::UniString("T01", GS::CC_UTF8));
        database = sheet.index;
        HostChangeWindow(&sheet);
        Fixture::SetLayerFlags(hidden, 0);
        ASSERT_EQ(HostCallUndoableCommand(GS::UniString("desenho"),
                                          [&] {
                                              // Each later step runs only while err is still
                                              // NoError (0), so the first failure is what the
                                              // command returns.
                                              GSErrCode err = Fill(shown, 0.0, {0.2, 0.6, 0.9});
                                              err = err ? err : Fill(hidden, 3.0, {0.0, 0.0, 0.0});
                                              err = err ? err : Polyline();
                                              return err ? err : Text();
                                          }),
                  NoError);
        Fixture::SetLayerFlags(hidden, 0x0001);
    }
    // Places a 2 x 2 m square with its lower left corner at (0, y), filled with rgb instead of a
    // pen colour; the fifth point repeats the first to close the outline.
    GSErrCode Fill(API_AttributeIndex layer, double y, std::array<double, 3> rgb) {
        API_Element e;
        e.header.typeID = API_HatchID;
        HostGetElementDefaults(&e, nullptr);
        e.header.layer = layer;
        API_HatchType h = ElementFields::GetHatch(e);
        h.fillInd = 1;
        h.useRgb = true;
        h.rgb = rgb;
        ElementFields::SetHatch(e, h);
        API_ElementMemo memo;
        ElementFields::SetPolygon(memo.parts, {{{0, y}, {2, y}, {2, y + 2}, {0, y + 2}, {0, y}}, {0, 5}, {}});
        return HostCreateElement(&e, &memo);
    }
    // A vertical line at x = 3 from y = 0 to 8; it sets the drawing's right and top edges, so the
    // worksheet spans 3 x 8 m.
    GSErrCode Polyline() {
        API_Element e;
        e.header.typeID = API_PolyLineID;
        HostGetElementDefaults(&e, nullptr);
        e.header.layer = shown;
        API_PolyLineType p = ElementFields::GetPolyLine(e);
        p.pen = 4;
        ElementFields::SetPolyLine(e, p);
        API_ElementMemo memo;
        ElementFields::SetPolygon(memo.parts, {{{3, 0}, {3, 8}}, {0, 2}, {}});
        return HostCreateElement(&e, &memo);
    }
    // Bold "Teste" at (0, 6), 5 mm on paper in pen 3; GreenPixels and the text size test look for
    // it by its green colour.
    GSErrCode Text() {
        API_Element e;
        e.header.typeID = API_TextID;
        HostGetElementDefaults(&e, nullptr);
        e.header.layer = shown;
        API_TextType t = ElementFields::GetText(e);
        t.x = 0.0, t.y = 6.0, t.size = 5.0, t.pen = 3, t.bold = true;
        ElementFields::SetText(e, t);
        API_ElementMemo memo;
        ElementFields::SetParagraphs(memo.parts, {u"Teste", {{0, 5, 0, -1.0, {{0, 5, 3, true, 1, 5.0}}}}});
        return HostCreateElement(&e, &memo);
    }
    // Metres to paper millimetres (10 per metre) plus the 10 mm margin, then to pixels: Px(1.0) =
    // (10 + 10) * 20 = 400.
    static int Px(double metres) { return int(std::lround((metres * 10.0 + 10.0) * PixelsPerMm)); }
    // The y axis is flipped from the drawing's top at 8 m: Py(8.0) = 200 and Py(0.0) = (80 + 10) *
    // 20 = 1800.
    static int Py(double metres) { return int(std::lround(((8.0 - metres) * 10.0 + 10.0) * PixelsPerMm)); }
    // want is in 0..1 and is scaled to 0..255 before it is compared with the 8-bit channels.
    static void ExpectNear(std::array<int, 3> got, std::array<double, 3> want, int tolerance) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c] * 255.0, tolerance) << "channel " << c;
    }
    // Counts green pixels in rows Py(6.5) = 500 up to Py(6.0) = 600 and columns Px(0.0) = 200 up
    // to Px(2.5) = 700, the band the text's letters occupy.
    static int GreenPixels(const Picture& p) {
        int count = 0;
        for (int y = Py(6.5); y < Py(6.0); ++y)
            for (int x = Px(0.0); x < Px(2.5); ++x) {
                const auto c = p.At(x, y);
                count += c[1] > 90 && c[0] < 80 && c[2] < 100 ? 1 : 0;
            }
        return count;
    }

    TestSupport::TempEnv temp;
    API_AttributeIndex shown = 0, hidden = 0;
    std::int32_t database = 0;
};

// 3 x 8 m at 10 mm per metre plus two 10 mm margins gives 50 x 100 mm, so 1000 x 2000 pixels.
TEST_F(RenderTest, PngShowsFillPenTextAndNothingOfTheHiddenLayer) {
    Host::Render::Request request;
    request.database = database;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    const auto file = temp.root / "folha.png";
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    Picture png(file);
    ASSERT_NE(png.pixels, nullptr);
    EXPECT_EQ(png.Width(), int(std::ceil(50.0 * PixelsPerMm)));
    EXPECT_EQ(png.Height(), int(std::ceil(100.0 * PixelsPerMm)));
    ExpectNear(png.At(Px(1.0), Py(1.0)), {0.2, 0.6, 0.9}, 1);    // the fill's own colour
    ExpectNear(png.At(Px(3.0), Py(4.0)), {0.85, 0.05, 0.05}, 2); // pen 4 on the line
    // The hidden fill covers y 3..5 m, so its middle (1, 4) stays white.
    ExpectNear(png.At(Px(1.0), Py(4.0)), {1.0, 1.0, 1.0}, 0);    // the hidden layer's fill is not drawn
    EXPECT_GT(GreenPixels(png), 200);                            // the text in pen 3

    // Shown through a combination that hides the fill's layer instead.
    GS::HashTable<API_AttributeIndex, API_LayerStat> states;
    // Here the flag 0x0001 hides the shown layer and the hidden layer is shown, so only the 2 m
    // tall hidden fill is drawn: 20 mm plus margins is 40 mm, 800 pixels high.
    states[shown] = {0x0001, 0};
    states[hidden] = {0, 0};
    request.layerStates = states;
    const auto other = temp.root / "combinacao.png";
    ASSERT_TRUE(Host::Render::RenderToFile(request, other, Host::Render::Format::Png, error)) << error;
    Picture combined(other);
    ASSERT_NE(combined.pixels, nullptr);
    EXPECT_EQ(combined.Height(), int(std::ceil(40.0 * PixelsPerMm)));
}

// A picture that cannot be written whole (a file-size limit far below its size, as a full disk) leaves the one
// already at the path as it was, with nothing beside it.
TEST_F(RenderTest, AFailedWriteLeavesTheEarlierPictureWhole) {
    Host::Render::Request request;
    request.database = database;
    // Each format writes into its own folder, named from the format's integer value, so the entry
    // count sees only that format's output.
    for (const auto format : {Host::Render::Format::Png, Host::Render::Format::Svg, Host::Render::Format::Pdf}) {
        const auto folder = temp.root / ("f" + std::to_string(int(format)));
        std::filesystem::create_directories(folder);
        const auto file = folder / "folha";
        std::string error;
        ASSERT_TRUE(Host::Render::RenderToFile(request, file, format, error)) << error;
        const std::string earlier = TestSupport::ReadFile(file);
        // The earlier picture is over 1000 bytes, so it cannot fit under the 256-byte limit set
        // next.
        ASSERT_GT(earlier.size(), 1000u);
        bool written = true;
        {
            // The limit lives only in this block, so the reads and counts below run without it.
            TestSupport::FileSizeLimit limit(256);
            written = Host::Render::RenderToFile(request, file, format, error);
        }
        EXPECT_FALSE(written) << int(format);
        EXPECT_EQ(TestSupport::ReadFile(file), earlier) << int(format);
        // One entry: the failed write left no second file beside the earlier picture.
        EXPECT_EQ(TestSupport::EntryCount(folder), 1u) << int(format);
    }
}

// Text sizes are font sizes (the em) in paper millimetres, set in faces with Arial's widths: the add-on plans its
// table cells on them. "Teste" in bold at 5 mm advances 2.61 em; its capital T stands 0.72 em.
TEST_F(RenderTest, TextIsSetAtItsFontSizeWithTheWidthsOfArial) {
    Host::Render::Request request;
    request.database = database;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    const auto file = temp.root / "texto.png";
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    Picture png(file);
    ASSERT_NE(png.pixels, nullptr);
    // The box starts inverted so the first green pixel sets every side; if none is found, right
    // stays below left and the assertion stops the test.
    int left = png.Width(), right = -1, top = png.Height(), bottom = -1;
    for (int y = 0; y < png.Height(); ++y)
        for (int x = 0; x < png.Width(); ++x) {
            const auto c = png.At(x, y);
            if (c[1] > 90 && c[0] < 80 && c[2] < 100) // pen 3
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    // 2.61 em at 5 mm is 13.05 mm, about 261 pixels wide, within 0.6 mm; the capital's 0.72 em is
    // 3.6 mm high, within 0.3 mm.
    EXPECT_NEAR((right - left + 1) / PixelsPerMm, 2.61 * 5.0, 0.6);
    EXPECT_NEAR((bottom - top + 1) / PixelsPerMm, 0.72 * 5.0, 0.3);
}

TEST_F(RenderTest, SvgDrawnByRsvgMatchesThePng) {
    Host::Render::Request request;
    request.database = database;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    const auto png = temp.root / "folha.png", svg = temp.root / "folha.svg", pdf = temp.root / "folha.pdf";
    ASSERT_TRUE(Host::Render::RenderToFile(request, png, Host::Render::Format::Png, error)) << error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, svg, Host::Render::Format::Svg, error)) << error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, pdf, Host::Render::Format::Pdf, error)) << error;
    // The PDF is only checked for its header.
    EXPECT_EQ(TestSupport::ReadFile(pdf).substr(0, 5), "%PDF-");

    Picture direct(png);
    ASSERT_NE(direct.pixels, nullptr);
    // The SVG is drawn by a separate program into rsvg.png under temp.root; its exit status must
    // be 0 and its picture the PNG's size.
    const auto result = TestSupport::DrawSvgLike(direct, svg, temp.root);
    ASSERT_EQ(result.status, 0) << result.err;
    Picture drawn(temp.root / "rsvg.png");
    ASSERT_NE(drawn.pixels, nullptr);
    ASSERT_EQ(drawn.Width(), direct.Width());
    ASSERT_EQ(drawn.Height(), direct.Height());
    ExpectNear(drawn.At(Px(1.0), Py(1.0)), {0.2, 0.6, 0.9}, 2);
    // The line's colour gets a tolerance of 10, wider than the fill's.
    ExpectNear(drawn.At(Px(3.0), Py(4.0)), {0.85, 0.05, 0.05}, 10);
    ExpectNear(drawn.At(Px(1.0), Py(4.0)), {1.0, 1.0, 1.0}, 0);
    EXPECT_GT(GreenPixels(drawn), 200);
    // Sums the absolute channel differences over every third pixel in each direction; samples
    // counts those channel values, as ceil(2000 / 3) * ceil(1000 / 3) * 3 = 667 * 334 * 3.
    double difference = 0.0;
    for (int y = 0; y < direct.Height(); y += 3)
        for (int x = 0; x < direct.Width(); x += 3) {
            const auto a = direct.At(x, y), b = drawn.At(x, y);
            for (int c = 0; c < 3; ++c)
                difference += std::abs(a[c] - b[c]);
        }
    const double samples = std::ceil(direct.Height() / 3.0) * std::ceil(direct.Width() / 3.0) * 3.0;
    EXPECT_LT(difference / samples, 2.0); // mean channel difference out of 255
}

// False colour drawn after a luminaire, at the same drawing order, lies under it: the lamp's crossed box shows.
TEST_F(RenderTest, FillsLieUnderLampsOfTheSameDrawingOrder) {
    // The lamp stands at (1, 11), 1 x 1 m, inside the fill made next, which covers x 0..2 and y
    // 10..12.
    Fixture::AddStorey(0, 0.0, "Térreo");
    Fixture::ElementSpec lamp{.type = API_LampID, .layer = shown};
    lamp.fields = Host::Value::Object{{"x", 1.0}, {"y", 11.0}, {"a", 1.0}, {"b", 1.0}};
    Fixture::AddElement(lamp);
    // The floor plan becomes the current window, so the fill is created there after the lamp and
    // not on the worksheet.
    API_DatabaseInfo plan{APIWind_FloorPlanID, 0, {}};
    ASSERT_EQ(HostChangeWindow(&plan), NoError);
    ASSERT_EQ(HostCallUndoableCommand(GS::UniString("cor falsa"),
                                      [&] {
                                          return Fill(shown, 10.0, {0.2, 0.6, 0.9});
                                      }),
              NoError);
    Host::Render::Request request;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    const auto file = temp.root / "planta.png";
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    Picture png(file);
    ASSERT_NE(png.pixels, nullptr);
    // The drawing is the fill's square centred on (1, 11), so the picture's middle is the lamp's
    // position; a channel sum under 200 means a dark line drawn over the blue.
    const auto centre = png.At(png.Width() / 2, png.Height() / 2); // where the lamp's diagonals cross
    EXPECT_LT(centre[0] + centre[1] + centre[2], 200) << centre[0] << " " << centre[1] << " " << centre[2];
}

// A wall cut by a section whose line runs along +y: its cut runs 1.9 .. 2.1 m along the view and 0 .. 3 m high,
// filled as walls are in plan.
TEST_F(RenderTest, SectionShowsTheCutOfItsModelElements) {
    // The wall runs along x at y = 2 with 0.2 m thickness, so it covers y 1.9..2.1; the section
    // line from (0, 0) to (0, 10) crosses it, and y becomes the view's horizontal axis.
    Fixture::AddStorey(0, 0.0, "Térreo");
    Fixture::ElementSpec wall{.type = API_WallID};
    wall.fields = Host::Value::Object{{"begX", -1.0}, {"begY", 2.0},      {"endX", 1.0},
                                      {"endY", 2.0},  {"thickness", 0.2}, {"height", 3.0}};
    const API_Guid wallGuid = Fixture::AddElement(wall);
    Fixture::ElementSpec marker{.type = API_ViewMarkerID};
    marker.memo["markerData"]["line"] = Host::Value::Array{Host::Value::Array{0.0, 0.0}, Host::Value::Array{0.0, 10.0}};
    const std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A", Fixture::AddElement(marker));
    Fixture::AddSectionElement(wallGuid, section);
    Host::Render::Request request;
    request.database = section;
    request.pixelsPerMillimetre = PixelsPerMm;
    std::string error;
    const auto file = temp.root / "corte.png";
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    Picture png(file);
    ASSERT_NE(png.pixels, nullptr);
    // A 3 m high cut is 30 mm, plus margins 50 mm, or 1000 pixels.
    EXPECT_EQ(png.Height(), int(std::ceil(50.0 * PixelsPerMm)));
    // The cut's left edge at 1.9 m and top at 3 m sit at the 10 mm margin.
    auto px = [](double x) { return int(std::lround(((x - 1.9) * 10.0 + 10.0) * PixelsPerMm)); };
    auto py = [](double z) { return int(std::lround(((3.0 - z) * 10.0 + 10.0) * PixelsPerMm)); };
    ExpectNear(png.At(px(2.0), py(1.5)), {0.45, 0.45, 0.45}, 1);
    // 20 mm of paper under the cut's middle is 2 m lower, z = -0.5, below the wall, so white.
    ExpectNear(png.At(px(2.0), py(1.5) + int(20 * PixelsPerMm)), {1.0, 1.0, 1.0}, 0);
}

// A run on storey 0 must succeed first, so the refusals below come from the unknown places and not
// from the project or the output path.
TEST_F(RenderTest, ViewCommandRefusesUnknownPlacesWithOneLine) {
    const auto project = std::filesystem::path(SOLVANE_SOURCE_DIR) / "samples" / "projeto-exemplo.json";
    const auto out = temp.root / "planta.png";
    auto ok = TestSupport::RunProgram({Program, "view", project.string(), "--storey", "0", "--out", out.string()},
                                      temp.root / "a");
    EXPECT_EQ(ok.status, 0) << ok.err;
    Picture plan(out);
    ASSERT_NE(plan.pixels, nullptr);
    EXPECT_GT(plan.Width(), 500);
    struct Case {
        std::vector<std::string> extra;
        std::string message;
    };
    for (const Case& c :
         {Case{{"--storey", "7"}, "solvane: não há pavimento 7 no projeto\n"},
          Case{{"--database", "Corte Z"},
               "solvane: não há corte, elevação ou folha de trabalho chamada \"Corte Z\" no projeto\n"},
          Case{{"--worksheet", "MET"}, "solvane: não há folha de trabalho com a referência \"MET\" no projeto\n"},
          Case{{"--view", "Luminotécnico 3D"},
               "solvane: não há vista chamada \"Luminotécnico 3D\" no mapa de vistas\n"},
          Case{{"--combination", "Nenhuma"},
               "solvane: não há combinação de camadas chamada \"Nenhuma\" no projeto\n"}}) {
        std::vector<std::string> argv = {Program, "view", project.string(), "--out", (temp.root / "x.png").string()};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        const auto refused = TestSupport::RunProgram(argv, temp.root / "b");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, c.message);
        // Each refused run must leave no picture at the output path.
        EXPECT_FALSE(std::filesystem::exists(temp.root / "x.png"));
    }
    // An output path with the .bmp extension gives exit status 2, not the status 1 of an unknown
    // place.
    const auto usage = TestSupport::RunProgram({Program, "view", project.string(), "--out", "x.bmp"}, temp.root / "c");
    EXPECT_EQ(usage.status, 2);
}

} // namespace
