// The calculation commands run as a user runs them, on tiny scenes whose right answer is known from outside the
// code: the inverse-square cosine law for direct light (-ab 0), a ceiling slab at a known height, peer programs'
// UGR tables, observers whose place and direction follow from the room.

#include "AddOn/CommandFunctions.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Analysis/ZoneTaskStorage.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/UgrPeers.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "project/Project.hpp"
#include "testing/DrawingFixture.hpp"

#include "api/Attributes.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <sstream>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;
namespace P = Kandelor::Photometry;

namespace {

using SceneTest::Rect;

constexpr double kDegree = std::numbers::pi / 180.0;

// Intensity of an absolute or relative type C table at (gamma, C), bilinear in both angles; zero beyond its last
// vertical angle.
double TableIntensity(const P::IesPhotometry& ies, double gamma, double c) {
    if (gamma > ies.verticalAngles.back() + 1e-9)
        return 0.0;
    auto bracket = [](const std::vector<double>& angles, double a, std::size_t& i, double& t) {
        i = 0;
        while (i + 2 < angles.size() && angles[i + 1] < a)
            ++i;
        t = angles.size() < 2 ? 0.0 : std::clamp((a - angles[i]) / (angles[i + 1] - angles[i]), 0.0, 1.0);
    };
    std::size_t iv = 0, ih = 0;
    double tv = 0.0, th = 0.0;
    bracket(ies.verticalAngles, gamma, iv, tv);
    bracket(ies.horizontalAngles, c, ih, th);
    auto at = [&](std::size_t h, std::size_t v) {
        return ies.candela[std::min(h, ies.candela.size() - 1)][std::min(v, ies.verticalAngles.size() - 1)];
    };
    const double low = at(ih, iv) * (1 - tv) + at(ih, iv + 1) * tv;
    const double high = at(ih + 1, iv) * (1 - tv) + at(ih + 1, iv + 1) * tv;
    return (low * (1 - th) + high * th) * ies.candelaMultiplier * ies.ballastFactor;
}

// Direct illuminance at p on a surface of unit normal n from a luminaire pointing down at its photometric centre.
double DirectIlluminance(const S::Luminaire& luminaire, S::Point3D p, S::Point3D n) {
    const S::Point3D c = S::PhotometricCentre(luminaire);
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double incidence = -(dx * n.x + dy * n.y + dz * n.z) / r;
    if (incidence <= 0.0)
        return 0.0;
    const double gamma = std::acos(std::clamp(-dz / r, -1.0, 1.0)) / kDegree;
    double azimuth = std::atan2(dy, dx) / kDegree;
    if (azimuth < 0)
        azimuth += 360.0;
    return luminaire.settings.maintenanceFactor * TableIntensity(luminaire.photometry, gamma, azimuth) * incidence /
           (r * r);
}

// A UGR observer part placed at (x, y), looking along the angle, its eye the given height above its level.
API_Guid PlaceObserver(const std::string& name, double x, double y, double level, double eyeHeight, double angle) {
    std::vector<P::ContractParameter> parameters = {
        P::MakeParameter("kdObserverVersion", P::ContractParameterType::Integer, 1, "", true),
        P::MakeParameter("kdObserverEyeHeight", P::ContractParameterType::Length, eyeHeight, "", false),
        P::MakeTextParameter("kdObserverName", name, "")};
    return SceneTest::PlaceWithParameters(parameters, x, y, level, 0, API_ObjectID, angle);
}

// A grey surface of the given reflectance: the surface colour is sRGB-encoded, the reflectance its linear value.
API_AttributeIndex Finish(const std::string& name, double reflectance) {
    const double grey =
        reflectance <= 0.0031308 ? 12.92 * reflectance : 1.055 * std::pow(reflectance, 1.0 / 2.4) - 0.055;
    Host::Value colour = Host::Value::MakeObject();
    colour["surfaceRGB"] = SceneTest::Array({grey, grey, grey});
    colour["transparency"] = 0;
    colour["diffuse"] = 100;
    return Host::Fixture::AddAttribute(API_MaterialID, name, colour);
}

// Walls, floor and (unless left out) ceiling around the rectangle (x0, y0)-(x1, y1), the ceiling's underside at
// `ceiling`.
void EncloseRoom(double x0, double y0, double x1, double y1, double ceiling, API_AttributeIndex walls,
                 API_AttributeIndex floor, API_AttributeIndex top, bool withCeiling = true) {
    SceneTest::AddWall(x0 - 0.1, y0 - 0.2, x0 - 0.1, y1 + 0.2, 0.2, ceiling + 0.2, walls);
    SceneTest::AddWall(x1 + 0.1, y0 - 0.2, x1 + 0.1, y1 + 0.2, 0.2, ceiling + 0.2, walls);
    SceneTest::AddWall(x0 - 0.2, y0 - 0.1, x1 + 0.2, y0 - 0.1, 0.2, ceiling + 0.2, walls);
    SceneTest::AddWall(x0 - 0.2, y1 + 0.1, x1 + 0.2, y1 + 0.1, 0.2, ceiling + 0.2, walls);
    SceneTest::AddSlab(Rect(x0 - 0.2, y0 - 0.2, x1 + 0.2, y1 + 0.2), -0.2, 0.2, floor);
    if (withCeiling)
        SceneTest::AddSlab(Rect(x0 - 0.2, y0 - 0.2, x1 + 0.2, y1 + 0.2), ceiling, 0.2, top);
}

class KnownAnswerTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        UseQuickEngine(0);
    }
    static S::Luminaire OnlyLuminaire() {
        std::set<API_Guid> guids;
        std::vector<std::string> log;
        const std::vector<S::Luminaire> luminaires = K::Archicad::CollectLuminaires({0}, guids, log);
        EXPECT_EQ(luminaires.size(), 1u);
        return luminaires.empty() ? S::Luminaire{} : luminaires[0];
    }
    static std::vector<CommandsTest::DrawnText> ValuesDrawn() {
        return CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Valores");
    }
    static double Number(const std::string& text) {
        std::string s = text;
        std::replace(s.begin(), s.end(), ',', '.');
        return std::stod(s);
    }
    static bool HasLine(const std::string& line) {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::vector<std::string> LinesStartingWith(const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0)
                found.push_back(line);
        return found;
    }
};

// ---- the section plane

class SectionPlaneTest : public KnownAnswerTest {
protected:
    // A section along y = 2 looking towards +y (its depth at y = 5), drawn as seen: drawn x is the model's x,
    // drawn y the height.
    static void OpenSection() {
        const std::int32_t id = SceneTest::AddView(APIWind_SectionID, "Corte A", SceneTest::Points({{-1, 2}, {5, 2}}),
                                                   SceneTest::Points({{-1, 5}, {5, 5}}));
        SceneTest::Database(id).drawingSign = 1.0;
        Host::Fixture::SetCurrentWindow(APIWind_SectionID, id);
    }
    static void Run(bool facesViewer) {
        Answer(std::string(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
            {"item": 15, "check": )") +
               (facesViewer ? "true" : "false") + R"(}, {"item": 21, "check": true}, {"item": 23, "value": 0.5},
            {"press": 34}]}]})");
        K::Commands::CalculateSectionPlane();
    }
};

// The luminaire hangs 1.5 m in front of the plane, on the viewer's side: the face turned to the viewer gets
// I cos / d^2 at every drawn value, the face turned to the back of the section gets nothing.
TEST_F(SectionPlaneTest, FaceTurnedToTheLuminaireFollowsTheInverseSquareCosineLaw) {
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 0.5, 2.6);
    const S::Luminaire luminaire = OnlyLuminaire();
    ASSERT_GT(luminaire.settings.maintenanceFactor, 0.0);
    OpenSection();

    for (const bool facesViewer : {true, false}) {
        SCOPED_TRACE(facesViewer ? "face voltada para o observador" : "face voltada para o fundo");
        Host::Fixture::ClearReport();
        Run(facesViewer);
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
        EXPECT_EQ(LinesStartingWith("plano vertical no corte Corte A: 1 trecho(s), 1 luminaria(s), face ").size(), 1u);
        const auto values = ValuesDrawn();
        ASSERT_GE(values.size(), 20u);
        double highest = 0.0, largest = 0.0;
        for (const CommandsTest::DrawnText& value : values) {
            // Inside the Zone's piece of the line and between its floor and its top.
            EXPECT_GE(value.x, 0.0);
            EXPECT_LE(value.x, 4.0);
            EXPECT_GE(value.y, 0.0);
            EXPECT_LE(value.y, 2.8);
            highest = std::max(highest, value.y);
            const double expected =
                facesViewer ? DirectIlluminance(luminaire, {value.x, 2.0, value.y}, {0.0, -1.0, 0.0}) : 0.0;
            largest = std::max(largest, expected);
            EXPECT_NEAR(Number(value.text), expected, 0.03 * expected + 0.6) << value.x << ", " << value.y;
        }
        EXPECT_GT(highest, 2.2);                       // the plane reaches up to the Zone's height
        EXPECT_GT(largest, facesViewer ? 50.0 : -1.0); // the law was tested where there is light
    }
}

// The Zone says 3.0 m, but a ceiling slab closes the room at 2.5 m: the plane stops at the ceiling, and what it
// shows below is the luminaire's direct light.
TEST_F(SectionPlaneTest, PlaneStopsAtTheCeilingFoundAboveTheZone) {
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 3.0);
    const API_AttributeIndex black = Finish("Preto", 0.0);
    EncloseRoom(0, 0, 4, 4, 2.5, black, black, black);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 0.5, 2.3);
    const S::Luminaire luminaire = OnlyLuminaire();
    OpenSection();
    Run(true);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_TRUE(HasLine("Zona Sala: forro a 2,50 m do piso (100% da area), altura da Zona 3,00 m: paredes e teto "
                        "seguem o forro"));
    const auto values = ValuesDrawn();
    ASSERT_GE(values.size(), 20u);
    double highest = 0.0;
    for (const CommandsTest::DrawnText& value : values) {
        EXPECT_LE(value.y, 2.5 + 1e-6) << value.text;
        highest = std::max(highest, value.y);
        const double expected = DirectIlluminance(luminaire, {value.x, 2.0, value.y}, {0.0, -1.0, 0.0});
        EXPECT_NEAR(Number(value.text), expected, 0.03 * expected + 0.6) << value.x << ", " << value.y;
    }
    EXPECT_GT(highest, 2.0);
}

// ---- the plan calculation: glare and the check against the standard

using CommandsTest::PeerLuminaire;
using CommandsTest::PeerTable;

class PlanGlareTest : public KnownAnswerTest {
protected:
    // An office of 4H x 8H (H = 2 m from the eye to the luminaire), ceiling and walls of reflectance 0.3 and a floor
    // of 0.2: the fifth reflectance set of the tables, far from the 0.7/0.5/0.2 a room without surfaces assumes.
    void BuildOffice() {
        SceneTest::AddZone("Escritorio", {Rect(0, 0, 8, 16)}, 3.4);
        EncloseRoom(0, 0, 8, 16, 3.4, Finish("Parede", 0.3), Finish("Piso", 0.2), Finish("Forro", 0.3));
        SceneTest::PlaceWithParameters(PeerLuminaire("sample-01.ies"), 4.0, 8.0, 3.2);
    }
    static void Calculate() {
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
            {"item": 16, "check": true}, {"item": 17, "check": true}, {"item": 21, "check": false}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
    }
};

// The tabular UGR of the Zone is read in the table of its own reflectances and size: within the two peer programs'
// values for the same luminaire, room and reflectances; and the verdicts against the office's limits follow it.
TEST_F(PlanGlareTest, ZoneUgrUsesTheRoomsReflectancesAndMatchesThePeersTables) {
    BuildOffice();
    const S::Luminaire luminaire = OnlyLuminaire();
    ASSERT_NEAR(S::PhotometricCentre(luminaire).z, 3.2, 1e-9);
    Calculate();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    const std::vector<std::string> tabular = LinesStartingWith("  UGR tabular, ");
    ASSERT_EQ(tabular.size(), 1u);
    const std::string& line = tabular[0];
    // A report line: H, the room's ratios and the reflectances with decimal points; the UGR as its own text gives it.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match,
                                 std::regex(R"(  UGR tabular, [^(]+ \(1 un\., H 2\.00 m\): sala-padrao )"
                                            R"((4H x 8H \(Zona 4\.00H x 8\.00H\)|8H x 4H \(Zona 8\.00H x 4\.00H\)), )"
                                            R"(refletancias 0\.3/0\.3/0\.2 \(sala 0\.30/0\.30/0\.20\) ([0-9]+,[0-9]) )"
                                            R"(\(visada (transversal|ao longo)\); sala de referencia 4H x 8H )"
                                            R"(([0-9]+,[0-9]|< 10))")))
        << line;
    const double ugr = Number(match[2].str());

    // The worst of both orientations and both viewing directions, as the peers tabulate them: rooms 4H x 8H (row 10)
    // and 8H x 4H (row 12), set 0.3/0.3/0.2 (columns 4 and 9).
    double low = 1e9, high = 0.0;
    for (const char* peer : {"sample-01-dialux.csv", "sample-01-relux.csv"}) {
        const auto table = PeerTable(peer);
        ASSERT_EQ(table.size(), 19u);
        const double worst = std::max({table[10][4], table[10][9], table[12][4], table[12][9]});
        low = std::min(low, worst);
        high = std::max(high, worst);
    }
    EXPECT_GE(ugr, low - 0.5) << line;
    EXPECT_LE(ugr, high + 0.5) << line;

    const std::string shown = K::Simulation::FormatUgr(ugr);
    EXPECT_TRUE(HasLine("  UGR da instalacao " + shown + " / UGRL (maximo da atividade) 19 - NAO ATENDE"));
    EXPECT_TRUE(HasLine("  Ofuscamento UGR: " + shown + " / ≤ 19 - NAO ATENDE"));
    // The room's reflectances against their ranges, the walls exactly at their lower bound.
    EXPECT_TRUE(HasLine("  (recomendacao) Refletância teto: 0,30 / 0,60 a 0,90 - NAO ATENDE"));
    EXPECT_TRUE(HasLine("  (recomendacao) Refletância paredes: 0,30 / 0,30 a 0,80 - atende"));
    EXPECT_TRUE(HasLine("  (recomendacao) Refletância piso: 0,20 / 0,10 a 0,50 - atende"));
}

// ---- the plan calculation: observers placed by the user, drawing failures, views

class PlanReportTest : public KnownAnswerTest {
protected:
    // A small grey room (walls and floor, no ceiling) with one luminaire, of one Zone.
    static void BuildRoom() {
        SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        const API_AttributeIndex grey = Finish("Cinza", 0.5);
        EncloseRoom(0, 0, 4, 4, 2.8, grey, grey, grey);
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    }
    static void Calculate(bool map3D) {
        Answer(std::string(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
            {"item": 14, "check": false}, {"item": 16, "check": false}, {"item": 17, "check": false},
            {"item": 25, "check": true}, {"item": 29, "check": )") +
               (map3D ? "true" : "false") + R"(}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
    }
    static std::size_t Count(API_ElemTypeID type) { return Host::Fixture::Elements(type).size(); }
};

// Observers belong to the first Zone, in the host's order, that holds their position with the eye strictly between
// its floor and its top; the others are counted once as ignored. Zone A (floor 0, 2.8 m) and Zone B (floor 0.5 m,
// 2.8 m) overlap where y < 2.5.
TEST_F(PlanReportTest, ObserversGoToTheFirstZoneThatHoldsTheirEye) {
    SceneTest::AddZone("A", {Rect(0, 0, 4, 4)}, 2.8);
    SceneTest::AddZone("B", {Rect(0.2, 0, 6, 2.5)}, 2.8, 0, 0.5);
    const API_AttributeIndex grey = Finish("Cinza", 0.5);
    EncloseRoom(0, 0, 6, 4, 3.6, grey, grey, grey, false); // no ceiling: each Zone keeps its height
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 3.8, 2.0, 3.2);
    PlaceObserver("Mesa", 0.5, 2.0, 0.0, 1.2, 0.0); // in A and B: A, eye 1.2 m above A's floor
    PlaceObserver("Alto", 0.5, 1.0, 1.8, 1.2, 0.0); // on a 1.8 m platform, eye 3.0 m up: above A's top, inside B
    PlaceObserver("Fora", 8.0, 2.0, 0.0, 1.2, 0.0); // in no Zone
    PlaceObserver("Teto", 1.0, 3.5, 0.0, 2.9, 0.0); // only in A, eye above its top
    PlaceObserver("Piso", 1.0, 3.0, 0.0, 0.0, 0.0); // only in A, eye on its floor
    UseQuickEngine(1);                              // the observers' background luminance is reflected light
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
        {"item": 16, "check": false}, {"item": 17, "check": true}, {"press": 34}]}]})");
    Host::Fixture::Select({});
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_TRUE(HasLine("3 observador(es) UGR fora das Zonas calculadas (ou com o olho fora da altura da Zona): "
                        "ignorado(s)"));
    const auto mesa = LinesStartingWith("  UGR observador colocado \"Mesa\" ");
    ASSERT_EQ(mesa.size(), 1u);
    // The eye height with two decimals and a point; looking along +x, towards the luminaire 3.3 m ahead and 2 m up.
    EXPECT_TRUE(std::regex_match(mesa[0], std::regex(R"(  UGR observador colocado "Mesa" \(olho a 1\.20 m do piso\): )"
                                                     R"(([0-9]+,[0-9]|< 10) \(Lb \d+ cd/m2, 1 luminaria\(s\) no )"
                                                     R"(campo de visao\))")))
        << mesa[0];
    const auto alto = LinesStartingWith("  UGR observador colocado \"Alto\" ");
    ASSERT_EQ(alto.size(), 1u);
    EXPECT_TRUE(std::regex_match(alto[0], std::regex(R"(  UGR observador colocado "Alto" \(olho a 2\.50 m do piso\): )"
                                                     R"(([0-9]+,[0-9]|< 10) \(Lb \d+ cd/m2, \d+ luminaria\(s\) no )"
                                                     R"(campo de visao\))")))
        << alto[0];
    for (const char* ignored : {"Fora", "Teto", "Piso"})
        EXPECT_TRUE(LinesStartingWith(std::string("  UGR observador colocado \"") + ignored).empty()) << ignored;
}

// Host out of memory while drawing: the drawing step ends, everything it did is rolled back (the earlier results
// stay), the failure is reported, and nothing crosses into the host.
TEST_F(PlanReportTest, AnExceptionWhileDrawingRollsTheStepBackAndIsReported) {
    BuildRoom();
    Calculate(false);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::size_t drawn = Count(API_TextID) + Count(API_PolyLineID) + Count(API_HatchID);
    ASSERT_GT(drawn, 0u);
    for (const char* operation : {"throw:HostCreateElement", "throw:HostCreateAttribute"}) {
        SCOPED_TRACE(operation);
        const std::string before = Host::Fixture::ProjectJson();
        Host::Fixture::ClearReport();
        Host::Fixture::SwitchOff(operation);
        if (std::string(operation) == "throw:HostCreateAttribute") // a layer to create inside the step
            Host::Fixture::SwitchOff("HostSearchAttribute");
        Calculate(false);
        Host::Fixture::SwitchOff(operation, false);
        Host::Fixture::SwitchOff("HostSearchAttribute", false);
        EXPECT_EQ(Count(API_TextID) + Count(API_PolyLineID) + Count(API_HatchID), drawn);
        EXPECT_EQ(Host::Fixture::ProjectJson(), before);
        ASSERT_FALSE(Host::Fixture::FailedSteps().empty());
        EXPECT_EQ(Host::Fixture::FailedSteps().back(), "Solvane: resultados do calculo");
        const std::vector<std::string> lines = Lines();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("Desenhar os resultados failed: ", 0) == 0; }),
                  lines.end());
    }
}

// The 3D colour map cannot be built (the host refuses the Morph's body): the plan's results are drawn, the report
// says the 3D map is missing, and no Morph is left.
TEST_F(PlanReportTest, ThreeDimensionalMapThatCannotBeBuiltIsReported) {
    BuildRoom();
    Host::Fixture::SwitchOff("HostCreateBody");
    Calculate(true);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_GT(Count(API_HatchID), 0u);
    EXPECT_EQ(Count(API_MorphID), 0u);
    EXPECT_EQ(LinesStartingWith("mapa 3D: o corpo do Morph do plano da zona Sala nao pode ser montado (erro ").size(),
              1u);

    Host::Fixture::SwitchOff("HostCreateBody", false);
    Host::Fixture::ClearReport();
    Calculate(true);
    EXPECT_GT(Count(API_MorphID), 0u);
    EXPECT_TRUE(LinesStartingWith("mapa 3D:").empty());
}

// The views: created on the first run and named in the report, left alone on the next, and a view the host refuses
// to create is reported as such.
TEST_F(PlanReportTest, ViewsAreReportedAsCreatedThenLeftAloneOrAsFailed) {
    BuildRoom();
    const std::string simulationCreated = "Vista da simulacao criada no Mapa de Vistas para o pavimento 0";
    const std::string lightingCreated =
        "Vista \"Luminotecnico 3D\" criada no Mapa de Vistas: abra-a para ver o mapa de cores em 3D";
    Calculate(true);
    EXPECT_TRUE(HasLine(simulationCreated));
    EXPECT_TRUE(HasLine(lightingCreated));
    const std::size_t views = Host::TheProject().views.size();
    EXPECT_GE(views, 2u);

    Host::Fixture::ClearReport();
    Calculate(true);
    EXPECT_FALSE(HasLine(simulationCreated));
    EXPECT_FALSE(HasLine(lightingCreated));
    EXPECT_EQ(Host::TheProject().views.size(), views);

    Host::Fixture::ResetHost();
    StartCalculationProject();
    UseQuickEngine(0);
    BuildRoom();
    Host::Fixture::SwitchOff("HostNewNavigatorView");
    Calculate(true);
    EXPECT_EQ(LinesStartingWith("Criar a Vista da simulacao failed: ").size(), 1u);
    EXPECT_EQ(LinesStartingWith("Criar a Vista \"Luminotecnico 3D\" failed: ").size(), 1u);
    EXPECT_FALSE(HasLine(simulationCreated));
    EXPECT_TRUE(Host::TheProject().views.empty());
}

// ---- the walls of an interior elevation

// An interior elevation of a 4 x 4 m room from y = 1 looking at its wall y = 4, drawn as seen (drawn x is the model's
// x, drawn y the height). A luminaire 1 m in front of that wall: every value drawn on the wall is the direct light on
// a point 1 cm in front of it, facing the room.
TEST_F(KnownAnswerTest, WallSeenInAnInteriorElevationGetsTheDirectLightOneCentimetreInFrontOfIt) {
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
    const API_AttributeIndex black = Finish("Preto", 0.0);
    EncloseRoom(0, 0, 4, 4, 2.8, black, black, black);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 3.0, 2.6);
    const S::Luminaire luminaire = OnlyLuminaire();

    SceneTest::OpenInteriorElevation("Sala - parede norte", SceneTest::Points({{0, 1}, {4, 1}}),
                                     SceneTest::Points({{0, 4.5}, {4, 4.5}}));

    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
        {"item": 21, "check": true}, {"item": 23, "value": 0.5}, {"press": 34}]}]})");
    K::Commands::CalculateInteriorElevationWalls();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    ASSERT_EQ(LinesStartingWith("Sala - parede ").size(), 1u) << "one wall seen";

    const auto values = ValuesDrawn();
    ASSERT_GE(values.size(), 20u);
    double largest = 0.0;
    for (const CommandsTest::DrawnText& value : values) {
        EXPECT_GE(value.x, 0.0);
        EXPECT_LE(value.x, 4.0);
        EXPECT_GE(value.y, 0.0);
        EXPECT_LE(value.y, 2.8);
        const double expected = DirectIlluminance(luminaire, {value.x, 3.99, value.y}, {0.0, -1.0, 0.0});
        largest = std::max(largest, expected);
        EXPECT_NEAR(Number(value.text), expected, 0.03 * expected + 0.6) << value.x << ", " << value.y;
    }
    EXPECT_GT(largest, 50.0);
}

} // namespace
