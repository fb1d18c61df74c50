/*
 * Tests for the command that turns selected polylines, lines, arcs and splines into linear
 * luminaire objects: path sampling, part naming and reuse, the report and its note, refusals, and
 * the settings dialog. `Run` scripts one IES file and one pass of the settings dialog, then runs
 * the command. `PlacedStrips` reads each placed object that is not the fixture's source part back
 * into its part, placement and path in plan coordinates. The dialog's remembered settings are
 * cleared in both SetUp and TearDown, so one test's accepted dialog never sets the defaults of
 * another.
 */
#include "NewLightSources/CommandFixture.hpp"
#include "NewLightSources/PathFixtures.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "Commands/LinearDialog.hpp"
#include "Commands/LinearLuminaires.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LightSources/LinearParameters.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;
using K::Simulation::Point2D;
using NewLightSourcesTest::TestIes;

namespace {

using namespace NewLightSourcesTest::Paths;

// Used for the arc angles given to the polyline, for example Pi / 2 for a quarter circle.
constexpr double Pi = 3.14159265358979323846;

struct Placed {
    std::int32_t part = 0;
    double x = 0, y = 0, level = 0;
    // Element-relative path points from the part's parameters, shifted by the object's placement.
    std::vector<Point2D> path; // in plan coordinates
};

class LinearCommandTest : public NewLightSourcesTest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        K::Commands::LinearDialog::ForgetRememberedSettings();
    }
    void TearDown() override {
        K::Commands::LinearDialog::ForgetRememberedSettings();
        CommandTest::TearDown();
    }

    void Run(const std::string& file, const std::string& actions = "") {
        // The caller's actions must each end with a comma, since the final press of item 22 is
        // appended after them.
        Answers(R"({"files": [")" + file + R"("], "dialogs": [{"dialog": 32660, "actions": [)" + actions +
                R"({"press": 22}]}]})");
        K::Commands::ConvertPolylinesToLinear();
    }

    std::vector<Placed> PlacedStrips() {
        std::vector<Placed> strips;
        for (const API_Guid& guid : Fixture::Elements(API_ObjectID)) {
            API_Element element;
            element.header.guid = guid;
            EXPECT_EQ(HostGetElement(&element), NoError);
            const API_ObjectType object = ElementFields::GetObject(element);
            // Objects placed by the fixture use the source part and are not command results.
            if (object.libInd == sourcePart)
                continue;
            API_ElementMemo memo;
            EXPECT_EQ(HostGetElementMemo(guid, &memo, APIMemoMask_AddPars), NoError);
            K::Photometry::LinearParameters linear;
            std::string error;
            EXPECT_TRUE(K::Photometry::ReadLinearParameters(
                K::Archicad::FromAddPars(memo.params, K::Photometry::LinearContractDefaults()), linear, error))
                << error;
            HostDisposeElementMemo(&memo);
            Placed p{object.libInd, object.x, object.y, object.level, {}};
            for (const auto& q : linear.path)
                p.path.push_back({q.x + object.x, q.y + object.y});
            strips.push_back(p);
        }
        return strips;
    }
};

TEST_F(LinearCommandTest, PolylineWithTwoArcsAndASplineBecomeOneStripEachAlongTheirCurves) {
    // A polyline: a straight run, a quarter circle of radius 2 left, a straight run, a half circle of radius 1.
    const API_Guid polyline = AddPolyline({{0, 0}, {3, 0}, {5, 2}, {5, 4}, {5, 6}}, {{2, 3, Pi / 2}, {4, 5, Pi}});
    const std::vector<Point2D> control{{10, 0}, {12, 1}, {14, 0}};
    const std::vector<std::array<double, 3>> dirs{{0, 1, 0.8}, {1, 1, 0}, {1, 0, -0.8}};
    const API_Guid spline = AddSpline(control, dirs);
    Fixture::Select({polyline, spline});
    // The value given to item 8 becomes the placed level, 2.5, checked below.
    Run(TestIes("cu-3.ies"), R"({"item": 8, "value": 2.5},)");

    auto strips = PlacedStrips();
    ASSERT_EQ(strips.size(), 2u) << ::testing::PrintToString(Lines());
    // Both paths use the same IES file and the same settings, so they share one part.
    EXPECT_EQ(strips[0].part, strips[1].part);
    EXPECT_EQ(K::Archicad::LibraryPartName(strips[0].part).ToCStr(GS::CC_UTF8), "Solvane Linear - cu-3");
    EXPECT_DOUBLE_EQ(strips[0].level, 2.5);
    EXPECT_DOUBLE_EQ(strips[0].x, 0.0);
    EXPECT_DOUBLE_EQ(strips[1].x, 10.0);
    for (const auto& s : strips)
        EXPECT_LE(s.path.size(), 256u);

    // Every point of the polyline's strip lies on its drawn curve.
    for (const Point2D& p : strips[0].path) {
        double d = 1e300;
        // Each piece of the curve is tested in turn: the run y = 0 up to x = 3, the quarter arc
        // around (3, 2), the run x = 5 from 2 to 4, and the half arc around (5, 5). An arc point
        // off its own quadrant or half is given a penalty of 1, so it cannot pass.
        if (std::fabs(p.y) < 1e-9 && p.x <= 3 + 1e-9)
            d = 0;
        d = std::min(d, std::fabs(std::hypot(p.x - 3, p.y - 2) - 2) + (p.x >= 3 - 1e-9 && p.y <= 2 + 1e-9 ? 0 : 1));
        if (std::fabs(p.x - 5) < 1e-9 && p.y >= 2 - 1e-9 && p.y <= 4 + 1e-9)
            d = 0;
        d = std::min(d, std::fabs(std::hypot(p.x - 5, p.y - 5) - 1) + (p.y >= 4 - 1e-9 ? 0 : 1));
        EXPECT_LT(d, 0.005) << p.x << ", " << p.y;
    }
    // 18 + 36 arc pieces and the straight runs.
    EXPECT_EQ(strips[0].path.size(), 5u + 17u + 35u);
    // The spline's strip stays within 5 mm of the drawn spline.
    for (int k = 0; k < 2; ++k) {
        const Point2D p0 = control[k], p3 = control[k + 1];
        // Each control point's third number is a direction angle; its second number sets the
        // outgoing handle length and its first the incoming one. These give the cubic Bézier's
        // inner points p1 and p2.
        const Point2D p1{p0.x + dirs[k][1] * std::cos(dirs[k][2]), p0.y + dirs[k][1] * std::sin(dirs[k][2])};
        const Point2D p2{p3.x - dirs[k + 1][0] * std::cos(dirs[k + 1][2]),
                         p3.y - dirs[k + 1][0] * std::sin(dirs[k + 1][2])};
        for (const Point2D& p : strips[1].path) {
            double best = 1e300;
            // The distance to the curve is taken as the minimum over 2001 evenly spaced samples of
            // t.
            for (int j = 0; j <= 2000; ++j) {
                const double t = j / 2000.0, u = 1 - t;
                best = std::min(
                    best, std::hypot(
                              u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x - p.x,
                              u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y - p.y));
            }
            // Only the points on segment k's side of the shared control point at x = 12 are
            // checked against segment k.
            if (k == 0 ? p.x <= 12 : p.x >= 12) {
                EXPECT_LT(best, 0.005) << p.x << ", " << p.y;
            }
        }
    }
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    // The created-part line is second to last; the last line is the note that the next test
    // checks.
    EXPECT_EQ(lines[lines.size() - 2].rfind("Solvane: peca criada: \"cu-3\" (Solvane Linear); 2 luminaria(s) "
                                            "linear(es), ",
                                            0),
              0u)
        << lines[lines.size() - 2];
    // One undo step covers the whole command, both strips included.
    EXPECT_EQ(Fixture::UndoNames(), std::vector<std::string>{"Solvane: luminaria linear"});

    // A second strip of the same photometry reuses the part.
    Fixture::ClearReport();
    const int parts = Fixture::LoadedPartCount();
    Fixture::Select({AddLine(0, 10, 2, 10)});
    Run(TestIes("cu-3.ies"));
    strips = PlacedStrips();
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[2].part, strips[0].part);
    // A reused part loads nothing new: the count of loaded parts stays the same.
    EXPECT_EQ(Fixture::LoadedPartCount(), parts);
    EXPECT_EQ(Lines()[Lines().size() - 2].rfind("Solvane: peca existente reutilizada: \"cu-3\"", 0), 0u);

    // Another manufacturer is another photometry: a second name.
    Fixture::Select({AddLine(0, 12, 2, 12)});
    // Item 26 holds the manufacturer text (see the dialog test below); a different manufacturer
    // makes the part name take the "(2)" suffix.
    Run(TestIes("cu-3.ies"), R"({"item": 26, "text": "Outro"},)");
    strips = PlacedStrips();
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_EQ(K::Archicad::LibraryPartName(strips[3].part).ToCStr(GS::CC_UTF8), "Solvane Linear - cu-3 (2)");
}

TEST_F(LinearCommandTest, NoteTellsThePieceTheOpeningAndTheCounts) {
    // A 1 m strip piece, 0.02 x 1.0 m opening, 400 lm (100 cd straight down, falling as a cosine), 10 W.
    const auto file = env.root / "fita.ies";
    // By the LM-63 layout: 1 lamp, -1 lumens (absolute photometry), multiplier 1, 3 vertical
    // angles, 1 horizontal angle, type 1 (type C), units 2 (metres), and a 0.02 x 1.0 opening. The
    // next line ends with 10 input watts; 70.7107 is 100 x cos 45 degrees.
    std::ofstream(file) << "IESNA:LM-63-2002\r\n[MANUFAC] X\r\nTILT=NONE\r\n1 -1 1 3 1 1 2 0.02 1.0 0\r\n1 1 10\r\n"
                           "0 45 90\r\n0\r\n100 70.7107 0\r\n";
    Fixture::Select({AddLine(0, 0, 2.35, 0), AddLine(0, 1, 1.2, 1)});
    Run(file.string(), R"({"item": 6, "select": 2},)");
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    // 3,55 m is the sum of the two lines, 2.35 + 1.2; "base a 2,70 m" comes from the dialog's
    // default 2.7 for item 8.
    EXPECT_EQ(lines[lines.size() - 2].rfind("Solvane: peca criada: \"fita\" (Solvane Linear); 2 luminaria(s) "
                                            "linear(es), 3,55 m, Sanca (luz para cima), base a 2,70 m do pavimento. "
                                            "As polilinhas foram mantidas.",
                                            0),
              0u)
        << lines[lines.size() - 2];
    const std::string& note = lines.back();
    EXPECT_EQ(note.rfind("Solvane: Trecho medido no IES: 1,000 m (abertura luminosa declarada 0,020 x 1,000 m; o lado "
                         "maior segue o percurso, ao longo do C0-C180).\nFluxo do trecho: ",
                         0),
              0u)
        << note;
    EXPECT_NE(note.find("; potencia 10,0 W = 10,0 W/m.\nNo calculo: 5 trecho(s), "), std::string::npos) << note;
}

TEST_F(LinearCommandTest, RefusalsStopBeforeAnythingIsWritten) {
    Fixture::ElementSpec zone;
    zone.type = API_ZoneID;
    Fixture::Select({Fixture::AddElement(zone)});
    Run(TestIes("cu-3.ies"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Solvane: ignorado(s): 1 Zona",
                           "! Solvane: Selecione uma ou mais Polilinhas, Linhas, Arcos ou Splines com o percurso da "
                           "fita / luminaria linear, desenhadas na Planta. (ignorado(s): 1 Zona)"}));
    // The selection is refused before the file dialog is shown.
    EXPECT_TRUE(Fixture::User().fileDialogsShown.empty());

    // 300 points after reduction.
    std::vector<Point2D> zigzag;
    for (int i = 0; i < 300; ++i)
        zigzag.push_back({0.1 * i, i % 2 ? 0.1 : 0.0});
    Fixture::ClearReport();
    Fixture::Select({AddPolyline(zigzag, {})});
    Run(TestIes("cu-3.ies"));
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "! Solvane: Uma das polilinhas tem 300 pontos (com os arcos em cordas de 5 graus e as "
                           "splines a 5 mm); o limite e 256. Divida o percurso em polilinhas menores."});

    Fixture::ClearReport();
    Fixture::Select({AddLine(0, 0, 1, 0)});
    Run(TestIes("flood-typeB-1.ies"));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "! Solvane: O IES nao e de fotometria tipo C; as luminarias lineares precisam de um IES "
                              "tipo C.");
    // Only the source part from SetUp is loaded, and no undo step was recorded: the type B file
    // was refused before any part or element was written.
    EXPECT_EQ(Fixture::LoadedPartCount(), 1);
    EXPECT_TRUE(Fixture::UndoNames().empty());
}

TEST_F(LinearCommandTest, FiftyNamesHeldByOtherPartsStopWithAnAlert) {
    // Every name the command could choose for cu-3 is taken in advance by another part.
    for (int n = 1; n <= K::Commands::LinearPartNameCount; ++n) {
        K::Archicad::LibraryPartDefinition other;
        other.name = K::Commands::LinearPartName(GS::UniString("cu-3"), n);
        std::int32_t index = 0;
        ASSERT_EQ(K::Archicad::CreateLibraryPart(other, index), NoError);
    }
    const int parts = Fixture::LoadedPartCount();
    Fixture::Select({AddLine(0, 0, 1, 0)});
    Run(TestIes("cu-3.ies"));
    // With no name left, no part is written and no object is placed.
    EXPECT_EQ(Fixture::LoadedPartCount(), parts);
    EXPECT_TRUE(Fixture::Elements(API_ObjectID).empty());
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back().rfind("! Solvane: Os 50 nomes \"Solvane Linear - cu-3\"", 0), 0u) << Lines().back();
}

TEST_F(LinearCommandTest, PartIsReusedByAProjectThatHasNotLoadedTheLibrary) {
    Fixture::Select({AddLine(0, 0, 1, 0)});
    Run(TestIes("cu-3.ies"));
    ASSERT_GE(Lines().size(), 2u);
    EXPECT_EQ(Lines()[Lines().size() - 2].rfind("Solvane: peca criada: \"cu-3\"", 0), 0u)
        << Lines()[Lines().size() - 2];
    // A second project of the same user: the add-on's library folder is not loaded yet. Forgetting the loaded
    // library forgets the test's data folder too; without it again the part would be sought in another folder.
    Fixture::ResetLibrary();
    Fixture::SetSpecialFolder6(special);
    Fixture::NewProject();
    Fixture::AddStorey(0, 0.0, "Terreo");
    Fixture::ClearReport();
    Fixture::Select({AddLine(0, 0, 2, 0)});
    Run(TestIes("cu-3.ies"));
    ASSERT_GE(Lines().size(), 2u);
    EXPECT_EQ(Lines()[Lines().size() - 2].rfind("Solvane: peca existente reutilizada: \"cu-3\"", 0), 0u)
        << Lines()[Lines().size() - 2];
    // No second file was written under a "(2)" name, so the existing part was found in the library
    // folder.
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Solvane Linear - cu-3 (2).gsm"));
}

TEST_F(LinearCommandTest, PartIsReusedForAFileWithAKeywordLineOfTwoHundredAndFiftyCharacters) {
    // The format allows 256 characters a line; the part stores a line this long in more than one row.
    const auto file = env.root / "m256.ies";
    std::ifstream original(TestIes("cu-3.ies"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    text.insert(text.find("[TESTLAB]"), "[OTHER] " + std::string(248, 'x') + "\r\n"); // 256 in all
    std::ofstream(file, std::ios::binary) << text;
    // The first run creates the part and the next two must find it again, each from a file with
    // the long keyword line.
    for (int run = 0; run < 3; ++run) {
        Fixture::ClearReport();
        Fixture::Select({AddLine(0, run, 1, run)});
        Run(file.string());
        ASSERT_GE(Lines().size(), 2u);
        EXPECT_EQ(Lines()[Lines().size() - 2].rfind(
                      run == 0 ? "Solvane: peca criada: \"m256\"" : "Solvane: peca existente reutilizada: \"m256\"", 0),
                  0u)
            << Lines()[Lines().size() - 2];
    }
    EXPECT_FALSE(std::filesystem::exists(LibraryFolder() / "Solvane Linear - m256 (2).gsm"));
}

TEST_F(LinearCommandTest, PathsOfMorePiecesThanACalculationCarriesAreRefused) {
    // 100 km at the 0.16 m piece of cu-3: 625 000 pieces.
    Fixture::Select({AddLine(0, 0, 1e5, 0)});
    Run(TestIes("cu-3.ies"));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(),
              "! Solvane: Os percursos dariam mais de 10000 trechos de 0,210 m (o trecho medido no IES) "
              "no calculo; o limite e 10000. Use percursos mais curtos ou um IES com trecho maior.");
    EXPECT_TRUE(Fixture::Elements(API_ObjectID).empty());
    // The refusal comes before the settings dialog is shown, and no object is placed.
    EXPECT_TRUE(Fixture::User().dialogsShown.empty());
}

TEST_F(LinearCommandTest, AWriterFailureIsNotTakenForFiftyTakenNames) {
    // The exhaustion code differs from these host error codes, so a writer that fails with one of
    // them cannot be read as "no names left".
    EXPECT_NE(K::Commands::LinearNamesExhausted, APIERR_BADPARS);
    EXPECT_NE(K::Commands::LinearNamesExhausted, APIERR_GENERAL);
    EXPECT_NE(K::Commands::LinearNamesExhausted, APIERR_NOTOFFERED);
    // The writer refuses a library folder whose name is not UTF-8.
    const auto odd = env.root / "dados\xff";
    std::filesystem::create_directories(odd);
    Fixture::SetSpecialFolder6(odd);
    Fixture::Select({AddLine(0, 0, 1, 0)});
    Run(TestIes("cu-3.ies"));
    for (const std::string& line : Lines())
        EXPECT_EQ(line.find("50 nomes"), std::string::npos) << line;
    EXPECT_TRUE(Fixture::Elements(API_ObjectID).empty());
}

TEST_F(LinearCommandTest, DialogRemembersAcceptedSettingsAndEnablesItsMountingItems) {
    K::Photometry::LuminaireIdentification identification;
    identification.manufacturer = "Fabricante A";
    {
        Answers(R"({"dialogs": [{"dialog": 32660, "actions": [{"item": 6, "select": 4}, {"item": 14, "value": 1.2},
                    {"item": 20, "value": 0.9}, {"press": 22}]}]})");
        K::Commands::LinearDialog dialog("resumo", "nota", identification);
        // Before Invoke, with the default selection 1 in item 6, items 10 and 14 are disabled.
        EXPECT_FALSE(dialog.State().Item(10)->enabled);
        EXPECT_FALSE(dialog.State().Item(14)->enabled);
        EXPECT_EQ(dialog.State().Item(6)->selected, 1);
        EXPECT_DOUBLE_EQ(dialog.State().Item(8)->real, 2.7);
        ASSERT_TRUE(dialog.Invoke()) << ::testing::PrintToString(Fixture::User().faults)
                                     << ::testing::PrintToString(Lines());
        EXPECT_TRUE(dialog.State().Item(14)->enabled);
        EXPECT_FALSE(dialog.State().Item(12)->enabled);
        // Selection 4 in item 6 gives mounting 3: one less than the selected index.
        EXPECT_EQ(dialog.GetSettings().mounting, 3);
        EXPECT_DOUBLE_EQ(dialog.GetSettings().cable, 1.2);
        EXPECT_EQ(dialog.GetSettings().identification.manufacturer, "Fabricante A");
    }
    {
        identification.manufacturer = "Fabricante B";
        Answers(R"({"dialogs": [{"dialog": 32660, "actions": [{"item": 6, "select": 3}, {"item": 20, "value": 0.1},
                    {"press": 23}]}]})");
        K::Commands::LinearDialog dialog("resumo", "nota", identification);
        // The second dialog starts from the first dialog's accepted settings: selection 4 and 1.2.
        EXPECT_EQ(dialog.State().Item(6)->selected, 4);
        EXPECT_DOUBLE_EQ(dialog.State().Item(14)->real, 1.2);
        // The manufacturer comes from the constructor argument, not from the remembered settings.
        EXPECT_EQ(dialog.State().Item(26)->text, "Fabricante B");
        EXPECT_FALSE(dialog.Invoke());
        // Item states changed while the dialog was open stay changed after the cancel, though the
        // settings themselves are not kept.
        EXPECT_TRUE(dialog.State().Item(10)->enabled); // side mounting chosen before cancelling
    }
    K::Commands::LinearDialog third("resumo", "nota", identification);
    EXPECT_DOUBLE_EQ(third.State().Item(20)->real, 0.9); // the cancelled 0.1 was not remembered
}

} // namespace
