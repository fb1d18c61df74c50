#include "AddOn/CommandFunctions.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/ActivitySuggestion.hpp"
#include "Analysis/StandardActivities.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Support/LightTable.hpp"
#include "testing/DrawingFixture.hpp"

#include "api/Attributes.hpp"
#include "api/Windows.hpp"
#include "project/Project.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <set>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using SceneTest::Array;
using SceneTest::Rect;

// Intensity of an IES table (type C, full C range) at (gamma, C), bilinear in both angles.
double TableIntensity(const K::Photometry::IesPhotometry& ies, double gamma, double c) {
    auto bracket = [](const std::vector<double>& angles, double a, std::size_t& i, double& t) {
        i = 0;
        while (i + 2 < angles.size() && angles[i + 1] < a)
            ++i;
        t = (a - angles[i]) / (angles[i + 1] - angles[i]);
        t = std::clamp(t, 0.0, 1.0);
    };
    std::size_t iv = 0, ih = 0;
    double tv = 0.0, th = 0.0;
    bracket(ies.verticalAngles, gamma, iv, tv);
    bracket(ies.horizontalAngles, c, ih, th);
    auto at = [&](std::size_t h, std::size_t v) { return ies.candela[h][v]; };
    const double low = at(ih, iv) * (1 - tv) + at(ih, iv + 1) * tv;
    const double high = at(ih + 1, iv) * (1 - tv) + at(ih + 1, iv + 1) * tv;
    return (low * (1 - th) + high * th) * ies.candelaMultiplier * ies.ballastFactor;
}

class PlanCalculationTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
    }
    // A 4 x 4 m room, 2.8 m high, walls, floor and ceiling of one colour; one luminaire in its middle.
    API_Guid BuildRoom(double grey) {
        Host::Value colour = Host::Value::MakeObject();
        colour["surfaceRGB"] = Array({grey, grey, grey});
        colour["transparency"] = 0;
        colour["diffuse"] = 100;
        const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Acabamento", colour);
        SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        SceneTest::AddClosedRoomShell(surface);
        return SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    }
    static void Calculate(int bounces) {
        UseQuickEngine(bounces);
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
            {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 21, "check": true},
            {"item": 23, "value": 0.5}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
    }
    static std::vector<CommandsTest::DrawnText> Values() {
        return CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Valores");
    }
};

TEST_F(PlanCalculationTest, BlackRoomGivesTheInverseSquareCosineLawAtEveryDrawnValue) {
    BuildRoom(0.0);
    Calculate(0);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    std::set<API_Guid> guids;
    std::vector<std::string> log;
    const std::vector<S::Luminaire> luminaires = K::Archicad::CollectLuminaires({0}, guids, log);
    ASSERT_EQ(luminaires.size(), 1u);
    const S::Point3D centre = S::PhotometricCentre(luminaires[0]);
    const K::Photometry::IesPhotometry& ies = luminaires[0].photometry;
    const double maintenance = luminaires[0].settings.maintenanceFactor;

    const auto values = Values();
    ASSERT_GE(values.size(), 40u);
    for (const CommandsTest::DrawnText& value : values) {
        const double dx = value.x - centre.x, dy = value.y - centre.y, h = centre.z - 0.75;
        const double d = std::sqrt(dx * dx + dy * dy + h * h);
        const double gamma = std::acos(h / d) * 180.0 / std::numbers::pi;
        double c = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        if (c < 0)
            c += 360.0;
        const double expected = maintenance * TableIntensity(ies, gamma, c) * std::pow(h / d, 3) / (h * h);
        EXPECT_NEAR(std::stod(value.text), expected, 0.02 * expected + 0.5) << value.x << ", " << value.y;
    }
}

// Em, Emin and U0 from the Zone's summary line, which reads as a whole with decimal points.
struct Summary {
    double em = 0.0, emin = 0.0, u0 = 0.0;
};
Summary ZoneSummary(const std::vector<std::string>& lines) {
    static const std::regex whole(
        R"(Sala: Em \d+ lx, Emin \d+ lx, Emax \d+ lx, U0 \d+\.\d\d \(\d+ pontos, \d+ curva\(s\)\))");
    for (const std::string& line : lines)
        if (line.rfind("Sala: Em ", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, whole)) << line;
            Summary s;
            std::sscanf(line.c_str(), "Sala: Em %lf lx, Emin %lf lx, Emax %*f lx, U0 %lf", &s.em, &s.emin, &s.u0);
            return s;
        }
    return {};
}

TEST_F(PlanCalculationTest, ReflectingSurfacesAddLightAndASecondRunReplacesTheFirst) {
    BuildRoom(0.0);
    Calculate(2);
    const Summary black = ZoneSummary(Lines());
    Host::Fixture::ResetHost();
    SetUp();
    BuildRoom(0.9);
    Calculate(2);
    const Summary white = ZoneSummary(Lines());
    ASSERT_GT(black.em, 0.0);
    // Each side must exceed the other: no bound, only the order (-2). 20 runs at load 28: the white room's Em, Emin and
    // U0 vary by 0.05 %, 0.4 % and 0.7 % from run to run (the black room's, direct light alone, not at all); they
    // exceed 1.15 times the black room's (U0: the black room's) by 316 lx, 378 lx and 0.28, 200 times their 3 sd.
    TestSupport::RecordLight("Em", white.em, 1.15 * black.em, -2.0);
    TestSupport::RecordLight("Emin", white.emin, 1.15 * black.emin, -2.0);
    TestSupport::RecordLight("U0", white.u0, black.u0, -2.0);
    EXPECT_GT(white.em, 1.15 * black.em);
    EXPECT_GT(white.emin, 1.15 * black.emin);
    // The reflected light is spread more evenly than the direct light of one luminaire in the middle.
    EXPECT_GT(white.u0, black.u0);

    const std::size_t drawn = CommandsTest::TextsInCurrentDatabase().size();
    Host::Fixture::ClearReport();
    Calculate(2);
    const std::vector<std::string> lines = Lines();
    // Replaced, not added: the same texts again, give or take an isoline label, as the reflected light of a second
    // run in several processes differs within its sampling noise: 20 runs at load 28, each count varies by 0.6 to 0.7
    // of a text and the second lies 0.25 below the first on average; that and 3 sd are 3.1 texts of the 3.9 allowed.
    TestSupport::RecordLight("texts", static_cast<double>(CommandsTest::TextsInCurrentDatabase().size()),
                             static_cast<double>(drawn), 0.05 * static_cast<double>(drawn));
    EXPECT_NEAR(static_cast<double>(CommandsTest::TextsInCurrentDatabase().size()), static_cast<double>(drawn),
                0.05 * static_cast<double>(drawn));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find(" elemento(s) do calculo anterior substituido(s)") != std::string::npos;
                           }),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "metodologia (notas [1] a [7] dos resumos) na Folha de Trabalho MET \"Metodologia Solvane\" - "
                        "atualizada"),
              lines.end());
}

// A column from floor to ceiling inside the Zone: no point of the work plane, the floor or the ceiling lies in it,
// so none reads 0 lx and drags Emin and U0 to zero.
TEST_F(PlanCalculationTest, PointsInsideAColumnAreLeftOut) {
    BuildRoom(0.5);
    Host::Fixture::ElementSpec column;
    column.type = API_ColumnID;
    column.fields["x"] = 1.0;
    column.fields["y"] = 1.0;
    column.fields["width"] = 0.3;
    column.fields["depth"] = 0.3;
    column.fields["height"] = 2.8;
    Host::Fixture::AddElement(column);
    UseQuickEngine(1);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": true},
        {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 21, "check": true},
        {"item": 23, "value": 0.1}, {"item": 25, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    const std::vector<std::string> lines = Lines();
    EXPECT_GT(ZoneSummary(lines).emin, 0.0);
    int surfaces = 0;
    for (const std::string& line : lines) {
        double em = 0.0, u0 = 0.0;
        if (std::sscanf(line.c_str(), "  Sala piso: Em %lf lx, U0 %lf", &em, &u0) == 2 ||
            std::sscanf(line.c_str(), "  Sala teto: Em %lf lx, U0 %lf", &em, &u0) == 2) {
            ++surfaces;
            EXPECT_GT(u0, 0.0) << line;
        }
    }
    EXPECT_EQ(surfaces, 2);
    const auto values = Values();
    ASSERT_GE(values.size(), 40u);
    for (const CommandsTest::DrawnText& value : values)
        EXPECT_FALSE(std::abs(value.x - 1.0) < 0.15 && std::abs(value.y - 1.0) < 0.15) << value.x << ", " << value.y;
}

// The fills drawn on a layer of the current database, each as its rings.
std::vector<std::vector<std::vector<S::Point2D>>> FillsOnLayer(const char* layerName) {
    std::vector<std::vector<std::vector<S::Point2D>>> fills;
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.name = layerName;
    if (HostSearchAttribute(&layer.header) != NoError)
        return fills;
    for (const API_Guid& guid : Host::Fixture::Elements(API_HatchID)) {
        const Host::ElementRecord* record = Host::Fixture::Element(guid);
        if (record == nullptr || record->head.layer != layer.header.index || record->database != 0)
            continue;
        const API_PolygonMemo memo = ElementFields::GetPolygon(record->memo);
        auto& rings = fills.emplace_back();
        for (std::size_t k = 0; k + 1 < memo.pends.size(); ++k) {
            auto& ring = rings.emplace_back();
            for (std::int32_t c = memo.pends[k]; c < memo.pends[k + 1]; ++c)
                ring.push_back({memo.coords[std::size_t(c)].x, memo.coords[std::size_t(c)].y});
        }
    }
    return fills;
}

bool InsideAnyFill(const std::vector<std::vector<std::vector<S::Point2D>>>& fills, S::Point2D p) {
    return std::any_of(fills.begin(), fills.end(), [p](const auto& rings) {
        bool inside = false;
        for (const auto& ring : rings)
            inside = inside != S::InsideRing(ring, p);
        return inside;
    });
}

// An open office: a 12 x 8 m Zone across two rows of partitions 1.5 m high, and a block 0.6 m high on its floor.
// Their points are not calculated: the Zone's Em, Emin and U0 are those of the points outside them, no band is
// drawn over the partitions, and the floor's U0 is not pulled to zero under the block.
TEST_F(PlanCalculationTest, PointsInPartitionsAndABlockStayOutOfTheStatisticsAndTheBands) {
    Host::Value colour = Host::Value::MakeObject();
    colour["surfaceRGB"] = Array({0.5, 0.5, 0.5});
    colour["transparency"] = 0;
    colour["diffuse"] = 100;
    const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Acabamento", colour);
    SceneTest::AddZone("Sala", {Rect(0, 0, 12, 8)}, 2.8);
    SceneTest::AddWall(-0.1, -0.2, -0.1, 8.2, 0.2, 3.0, surface);
    SceneTest::AddWall(12.1, -0.2, 12.1, 8.2, 0.2, 3.0, surface);
    SceneTest::AddWall(-0.2, -0.1, 12.2, -0.1, 0.2, 3.0, surface);
    SceneTest::AddWall(-0.2, 8.1, 12.2, 8.1, 0.2, 3.0, surface);
    SceneTest::AddSlab(Rect(-0.2, -0.2, 12.2, 8.2), -0.2, 0.2, surface);
    SceneTest::AddSlab(Rect(-0.2, -0.2, 12.2, 8.2), 2.8, 0.2, surface);
    SceneTest::AddWall(2.0, 2.8, 10.0, 2.8, 0.1, 1.5, surface);
    SceneTest::AddWall(2.0, 5.2, 10.0, 5.2, 0.1, 1.5, surface);
    SceneTest::AddBoxObject(6.0, 7.0, 0.0, 0.6);
    for (const double x : {2.0, 6.0, 10.0})
        for (const double y : {1.5, 4.0, 6.5})
            SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), x, y, 2.6);
    UseQuickEngine(0);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": true},
        {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 21, "check": true},
        {"item": 23, "value": 0.1}, {"item": 25, "check": true}, {"item": 29, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    // The work plane as the Zone lays it, less its nodes in a partition or within the wall offset of its faces.
    const S::CalculationGrid grid =
        S::CalculationGridFor({{{0, 0}, {12, 0}, {12, 8}, {0, 8}}, {}}, 0.0, S::GridOptions{});
    auto inPartition = [](S::Point2D p) {
        double d = 1e30;
        for (const double y : {2.8, 5.2})
            d = std::min(
                d, std::hypot(std::max({2.0 - p.x, 0.0, p.x - 10.0}), std::max({y - 0.05 - p.y, 0.0, p.y - y - 0.05})));
        return d < 0.05 - 1e-9;
    };
    std::vector<S::Point2D> calculated;
    std::vector<bool> counted;
    for (std::int32_t j = 0; j < grid.ny; ++j)
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(grid.nx) + std::size_t(i);
            const S::Point2D p{grid.x0 + i * grid.dx, grid.y0 + j * grid.dy};
            if (grid.calculationMask[k] && !inPartition(p)) {
                calculated.push_back(p);
                counted.push_back(grid.statisticsMask[k]);
            }
        }
    ASSERT_GT(calculated.size(), 3000u);

    // Every calculated point is written (the values' spacing is below the grid's): exactly those points, and the
    // statistics are those of the values written outside the border band.
    const auto values = Values();
    EXPECT_EQ(values.size(), calculated.size());
    double sum = 0.0, minimum = 1e30;
    std::size_t n = 0, elsewhere = 0;
    for (const CommandsTest::DrawnText& value : values) {
        const auto at = std::find_if(calculated.begin(), calculated.end(), [&](const S::Point2D& p) {
            return std::abs(p.x - value.x) < 1e-6 && std::abs(p.y - value.y) < 1e-6;
        });
        if (at == calculated.end()) {
            if (++elsewhere <= 3)
                ADD_FAILURE() << "a value in a partition: " << value.text << " lx at " << value.x << ", " << value.y;
        } else if (counted[std::size_t(at - calculated.begin())]) {
            const double lux = std::stod(value.text);
            sum += lux, minimum = std::min(minimum, lux), ++n;
        }
    }
    EXPECT_EQ(elsewhere, 0u);
    const std::vector<std::string> lines = Lines();
    const auto zone =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Sala: Em ", 0) == 0; });
    ASSERT_NE(zone, lines.end());
    double em = 0.0, emin = 0.0, u0 = 0.0;
    unsigned long points = 0;
    ASSERT_EQ(std::sscanf(zone->c_str(), "Sala: Em %lf lx, Emin %lf lx, Emax %*f lx, U0 %lf (%lu pontos", &em, &emin,
                          &u0, &points),
              4)
        << *zone;
    EXPECT_EQ(points, calculated.size()) << *zone;
    // The written values are whole lux: the mean within 0.5 lx, the minimum and the ratio as they round.
    ASSERT_GT(n, 2500u);
    EXPECT_NEAR(em, sum / double(n), 1.0) << *zone;
    EXPECT_NEAR(emin, minimum, 1.0) << *zone;
    EXPECT_NEAR(u0, minimum / (sum / double(n)), 0.011) << *zone;
    EXPECT_GT(emin, 0.0) << *zone;

    // No band over the partitions; bands everywhere else along their rows.
    const auto fills = FillsOnLayer("Solvane - Cor falsa");
    ASSERT_FALSE(fills.empty());
    for (double x = 2.1; x < 10.0; x += 0.2)
        for (const double y : {2.8, 5.2}) {
            EXPECT_FALSE(InsideAnyFill(fills, {x, y})) << x << ", " << y;
            EXPECT_TRUE(InsideAnyFill(fills, {x, y + 0.5})) << x << ", " << y + 0.5;
        }

    // The floor under the block is no point of the floor's statistics.
    double floorEm = 0.0, floorU0 = 0.0;
    const auto floor = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return std::sscanf(l.c_str(), "  Sala piso: Em %lf lx, U0 %lf", &floorEm, &floorU0) == 2;
    });
    ASSERT_NE(floor, lines.end());
    EXPECT_GT(floorU0, 0.05) << *floor; // 0.00 when the points under the block count
}

// A work plane typed above one of the Zones is refused, naming that Zone and only it: nothing is calculated, no
// activity is asked or stored, and the earlier results stay as they were.
TEST_F(PlanCalculationTest, AWorkPlaneAboveAZoneIsRefusedAndTheEarlierResultsStay) {
    BuildRoom(0.5);
    SceneTest::AddZone("Hall", {Rect(5, 0, 9, 4)}, 4.0);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 7.0, 2.0, 3.8);
    Calculate(0);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<API_Guid> drawn = Host::Fixture::Elements();
    const std::size_t texts = CommandsTest::TextsInCurrentDatabase().size();
    ASSERT_GT(texts, 40u);
    const std::size_t runs = Host::Fixture::Progress().runs.size();
    const auto moduleData = Host::TheProject().moduleData;
    const Host::UndoableState model = Host::TheProject().model;

    for (const double plane : {3.0, 2.8}) {
        Host::Fixture::ClearReport();
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 7, "value": )" + std::to_string(plane) +
               R"(}, {"item": 12, "check": false}, {"item": 16, "check": true}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
        EXPECT_EQ(Alerts(), (std::vector<std::string>{
                                "O plano de trabalho a " + K::Commands::FormatFixedComma(plane, 2) +
                                " m do piso fica fora da altura de 1 Zona(s): Sala (2,80 m). Digite uma altura menor "
                                "que a de cada Zona, ou deixe essa(s) Zona(s) fora da selecao."}))
            << plane;
        EXPECT_EQ(Host::Fixture::Elements(), drawn) << plane;
        EXPECT_EQ(CommandsTest::TextsInCurrentDatabase().size(), texts) << plane;
        EXPECT_EQ(Host::Fixture::Progress().runs.size(), runs) << plane;
        // Only the calculation dialog opened: the activities were neither asked nor stored.
        ASSERT_EQ(Host::Fixture::User().dialogsShown.size(), 1u) << plane;
        EXPECT_EQ(Host::Fixture::User().dialogsShown[0].dialog, 32620) << plane;
        EXPECT_TRUE(Host::TheProject().moduleData == moduleData) << plane;
        EXPECT_TRUE(Host::TheProject().model == model) << plane;
    }
}

// An office whose whole task area lies inside a closed block 1 m high: only points of the border band are
// calculated. Its Em and U0 do not exist, so no line, table or sheet gives them a verdict or counts those points as
// the Zone's; each says how many points lie where.
TEST_F(PlanCalculationTest, AZoneWithoutPointsInItsTaskAreaGetsNoVerdict) {
    Host::Value colour = Host::Value::MakeObject();
    colour["surfaceRGB"] = Array({0.5, 0.5, 0.5});
    colour["transparency"] = 0;
    colour["diffuse"] = 100;
    const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Acabamento", colour);
    SceneTest::AddZone("Escritório", {Rect(0, 0, 4, 4)}, 2.8);
    SceneTest::AddClosedRoomShell(surface);
    SceneTest::AddSlab(Rect(0.45, 0.45, 3.55, 3.55), 0.0, 1.0, surface);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    UseQuickEngine(0);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
        {"item": 16, "check": true}, {"item": 17, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();

    // The work plane as the Zone lays it: the nodes in the block or within the wall offset of its faces are left out,
    // and every node of the task area is among them.
    const S::CalculationGrid grid =
        S::CalculationGridFor({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}}, 0.0, S::GridOptions{});
    std::size_t border = 0, inBlock = 0;
    for (std::int32_t j = 0; j < grid.ny; ++j)
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(grid.nx) + std::size_t(i);
            if (!grid.calculationMask[k])
                continue;
            const double x = grid.x0 + i * grid.dx, y = grid.y0 + j * grid.dy;
            const double d = std::hypot(std::max({0.45 - x, 0.0, x - 3.55}), std::max({0.45 - y, 0.0, y - 3.55}));
            if (d < 0.05 - 1e-9)
                ++inBlock;
            else if (grid.statisticsMask[k])
                ADD_FAILURE() << "a task-area point outside the block at " << x << ", " << y;
            else
                ++border;
        }
    ASSERT_GT(border, 100u);
    ASSERT_GT(inBlock, 1000u);

    const S::StandardActivity* activity =
        S::FindStandardActivity(K::Simulation::SuggestActivityForZoneName("Escritório"));
    ASSERT_NE(activity, nullptr);
    const std::vector<std::string> lines = Lines();
    const std::regex zoneLine("Escritório: sem pontos de calculo na area de tarefa \\(" + std::to_string(border) +
                              " ponto\\(s\\) so na faixa de borda, fora das estatisticas; " + std::to_string(inBlock) +
                              " ponto\\(s\\) dentro de pilares, paredes e corpos fechados, ou junto a suas faces, "
                              "deixado\\(s\\) fora; \\d+ curva\\(s\\)\\)");
    const auto zone =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Escritório: ", 0) == 0; });
    ASSERT_NE(zone, lines.end());
    EXPECT_TRUE(std::regex_match(*zone, zoneLine)) << *zone;
    ASSERT_NE(zone + 1, lines.end());
    EXPECT_EQ(*(zone + 1), "  ABNT NBR ISO/CIE 8995-1:2013 (" + std::string(activity->task) + "): Em - / minimo " +
                               K::Commands::FormatFixed(activity->requiredEm, 0) +
                               " - SEM DADO; U0 - / minimo 0.70 - SEM DADO");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("ATENDE"), std::string::npos) << line;

    // The summary drawn over the Zone: no result but SEM DADO, and the border points not taken for the Zone's.
    const auto summaries = CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Legenda");
    const auto summary = std::find_if(summaries.begin(), summaries.end(), [](const CommandsTest::DrawnText& t) {
        return t.text.rfind("Escritório  —  ", 0) == 0;
    });
    ASSERT_NE(summary, summaries.end());
    EXPECT_NE(summary->text.find(std::to_string(border) + " pontos calculados só na faixa de borda, fora das "
                                                          "estatísticas"),
              std::string::npos)
        << summary->text;
    EXPECT_TRUE(std::regex_search(summary->text, std::regex("RESULTADO +SEM DADO"))) << summary->text;
    EXPECT_EQ(summary->text.find("ATENDE"), std::string::npos) << summary->text;
    EXPECT_EQ(summary->text.find(" lx"), std::string::npos) << summary->text;

    // The methodology sheet's observations of the Zone.
    std::vector<API_DatabaseInfo> sheets;
    ASSERT_EQ(HostGetWorksheetDatabases(&sheets), NoError);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(HostChangeWindow(&sheets[0]), NoError);
    const auto sheetTexts = CommandsTest::TextsInCurrentDatabase();
    ASSERT_EQ(sheetTexts.size(), 1u);
    const std::string& sheet = sheetTexts[0].text;
    EXPECT_NE(sheet.find("Plano de trabalho a 0,75 m: sem pontos de cálculo na área de tarefa (" +
                         std::to_string(border) + " pontos só na faixa de borda, fora das estatísticas)  [1] [2]"),
              std::string::npos)
        << sheet;
}

// A point of the calculation's sensor file: where it stands and where it looks.
struct Sensor {
    double x = 0.0, y = 0.0, z = 0.0, dx = 0.0, dy = 0.0, dz = 0.0;
};

// The sensors of the last run, read from the working folder its last report line names.
std::vector<Sensor> SensorsOfTheRun(const std::vector<std::string>& lines) {
    const std::string marker = "arquivos do calculo em ";
    std::vector<Sensor> sensors;
    for (const std::string& line : lines)
        if (const std::size_t at = line.find(marker); at != std::string::npos) {
            std::ifstream in(std::filesystem::path(line.substr(at + marker.size())) / "sensors.pts");
            for (Sensor s; in >> s.x >> s.y >> s.z >> s.dx >> s.dy >> s.dz;)
                sensors.push_back(s);
        }
    return sensors;
}

// "N ponto(s) dentro de pilares, ..." of the log: N, or -1 without the line.
long SolidPointsLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.find(" ponto(s) dentro de pilares, paredes e corpos fechados, ou junto a suas faces, deixado(s) fora "
                      "do calculo") != std::string::npos)
            return std::stol(line);
    return -1;
}

// An office of 6 x 4 m whose partitions, 1.5 m high, butt against wall 1: the wall's points inside their ends, or
// within the wall offset (less 5 mm) of them, are not calculated, so the wall's Em and U0 are the wall's and not
// those of the inside of a partition (U0 0.00), and the log counts them with the others.
TEST_F(PlanCalculationTest, PartitionEndsAgainstAWallStayOutOfTheWallsPoints) {
    Host::Value colour = Host::Value::MakeObject();
    colour["surfaceRGB"] = Array({0.6, 0.6, 0.6});
    colour["transparency"] = 0;
    colour["diffuse"] = 100;
    const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Acabamento", colour);
    const S::Polygon2D outline{{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {}};
    SceneTest::AddZone("Sala", {Rect(0, 0, 6, 4)}, 2.8);
    SceneTest::AddWall(-0.1, -0.2, -0.1, 4.2, 0.2, 3.0, surface);
    SceneTest::AddWall(6.1, -0.2, 6.1, 4.2, 0.2, 3.0, surface);
    SceneTest::AddWall(-0.2, -0.1, 6.2, -0.1, 0.2, 3.0, surface);
    SceneTest::AddWall(-0.2, 4.1, 6.2, 4.1, 0.2, 3.0, surface);
    SceneTest::AddSlab(Rect(-0.2, -0.2, 6.2, 4.2), -0.2, 0.2, surface);
    SceneTest::AddSlab(Rect(-0.2, -0.2, 6.2, 4.2), 2.8, 0.2, surface);
    // From the middle of wall 1 (y = -0.1) 1.6 m into the room: their ends stand in the wall.
    SceneTest::AddWall(2.0, -0.1, 2.0, 1.5, 0.1, 1.5, surface);
    SceneTest::AddWall(4.0, -0.1, 4.0, 1.5, 0.1, 1.5, surface);
    for (const double x : {1.5, 4.5})
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), x, 2.0, 2.6);
    UseQuickEngine(1);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": true},
        {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 25, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<std::string> lines = Lines();
    const std::vector<Sensor> sensors = SensorsOfTheRun(lines);
    ASSERT_FALSE(sensors.empty());

    // Wall 1's points as its panel lays them, 1 cm before the wall, less those in a partition's end (x 1.95 .. 2.05
    // and 3.95 .. 4.05, up to 1.5 m) or within 4.5 cm of it.
    const std::vector<S::SurfacePanel> panels = S::ZoneSurfacePanels(outline, 0.0, 2.8);
    ASSERT_EQ(panels.size(), 6u);
    const S::CalculationPlane wall = S::PanelCalculationPlane(panels[0], "Sala parede 1", 0.05);
    ASSERT_DOUBLE_EQ(wall.originY, 0.01);
    auto inPartition = [](double x, double z) {
        double d = 1e30;
        for (const double x0 : {1.95, 3.95})
            d = std::min(d, std::hypot(std::max({x0 - x, 0.0, x - x0 - 0.1}), std::max(z - 1.5, 0.0)));
        return d < 0.045;
    };
    std::vector<S::Point2D> expected;
    for (const S::Point2D& p : S::GridPoints(wall.grid))
        if (!inPartition(wall.originX + p.x, p.y))
            expected.push_back({wall.originX + p.x, p.y});
    ASSERT_LT(expected.size(), S::GridPoints(wall.grid).size());
    std::vector<S::Point2D> calculated;
    for (const Sensor& s : sensors)
        if (std::abs(s.y - 0.01) < 1e-9 && s.dy == 1.0)
            calculated.push_back({s.x, s.z});
    ASSERT_EQ(calculated.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(calculated[k].x, expected[k].x, 1e-9) << k;
        EXPECT_NEAR(calculated[k].y, expected[k].y, 1e-9) << k;
    }

    // The wall's statistics are those of the wall, lit everywhere (U0 about 0.18 with one bounce), not 0.00.
    double em = 0.0, u0 = 0.0;
    const auto wallLine = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return std::sscanf(l.c_str(), "  Sala parede 1: Em %lf lx, U0 %lf", &em, &u0) == 2;
    });
    ASSERT_NE(wallLine, lines.end());
    EXPECT_GT(u0, 0.05) << *wallLine;

    // The log counts every point the solids took: those of the planes as laid, less those calculated.
    std::size_t laid = S::GridPointCount(S::CalculationGridFor(outline, 0.0, S::GridOptions{}));
    for (const S::SurfacePanel& panel : panels)
        laid += S::GridPointCount(S::PanelCalculationPlane(panel, "", 0.05).grid);
    EXPECT_EQ(SolidPointsLine(lines), long(laid - sensors.size()));
}

// A window 1.2 m wide and 1 m high, its sill 1 m up, in the 0.2 m wall at y = -0.2 .. 0 of a 4 x 4 m room: each of
// its faces (two jambs, the sill, the head) is calculated on a full grid whose outer rows and columns lie 1 cm from
// its edges, its corners included, though the wall's matter meets it at each edge.
TEST_F(PlanCalculationTest, AWindowsRevealsKeepTheirPointsOneCentimetreFromEachEdge) {
    Host::Value colour = Host::Value::MakeObject();
    colour["surfaceRGB"] = Array({0.6, 0.6, 0.6});
    colour["transparency"] = 0;
    colour["diffuse"] = 100;
    const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Acabamento", colour);
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
    const API_Guid south = SceneTest::AddClosedRoomShell(surface).south;
    SceneTest::AddOpening(API_WindowID, south, 2.2, 1.2, 1.0, 1.0); // x 1.4 .. 2.6, z 1 .. 2
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    UseQuickEngine(0);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": true},
        {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 25, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "paredes: 1 abertura(s) recortada(s) da geometria, 4 face(s) de vao (ombreira, peitoril, "
                        "verga) calculada(s)"),
              lines.end());

    // Each face's points in its own plane, across it and into the wall: only the reveals' lie inside the wall. Its
    // edges across are those the wall's matter meets: a jamb's the sill and the head, the sill's and the head's the
    // jambs.
    struct Face {
        const char* name;
        double acrossLow = 0.0, acrossHigh = 0.0;
        std::vector<S::Point2D> points;
    } faces[] = {{"ombreira esquerda", 1.0, 2.0, {}},
                 {"ombreira direita", 1.0, 2.0, {}},
                 {"peitoril", 1.4, 2.6, {}},
                 {"verga", 1.4, 2.6, {}}};
    for (const Sensor& s : SensorsOfTheRun(lines)) {
        if (!(s.y < -0.001 && s.y > -0.2))
            continue;
        const int face = s.dx == 1.0 ? 0 : s.dx == -1.0 ? 1 : s.dz == 1.0 ? 2 : 3;
        faces[face].points.push_back(face < 2 ? S::Point2D{s.z, s.y} : S::Point2D{s.x, s.y});
    }
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.points.empty());
        std::set<double> across, deep;
        for (const S::Point2D& p : f.points) {
            across.insert(std::round(p.x * 1e6) / 1e6);
            deep.insert(std::round(p.y * 1e6) / 1e6);
        }
        EXPECT_NEAR(*across.begin(), f.acrossLow + 0.01, 1e-6);
        EXPECT_NEAR(*across.rbegin(), f.acrossHigh - 0.01, 1e-6);
        EXPECT_NEAR(*deep.rbegin(), -0.01, 1e-6); // 1 cm in from the room's face of the wall
        // A whole grid: its corners and every node between.
        EXPECT_EQ(f.points.size(), across.size() * deep.size());
        EXPECT_GE(across.size(), 3u);
        EXPECT_GE(deep.size(), 2u);
    }
}

// A room-in-room pod: one object of two shells, its walls, floor and roof 0.15 m thick around a room of 4 x 4 m whose
// faces look in. The room is air: the pod's Zone keeps every point of its work plane, floor, ceiling and walls.
TEST_F(PlanCalculationTest, TheRoomOfAHollowPodIsCalculated) {
    auto box = [](Host::Value& mesh, double h, double z0, double z1, bool inward) {
        const std::int64_t first = std::int64_t(mesh["vertices"].Size());
        for (const double z : {z0, z1})
            for (const auto& [x, y] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}})
                mesh["vertices"].MutableArray().push_back(Array({x, y, z}));
        for (std::vector<int> loop : std::vector<std::vector<int>>{
                 {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
            if (inward)
                std::reverse(loop.begin(), loop.end());
            Host::Value indices = Host::Value::MakeArray();
            for (const int i : loop)
                indices.MutableArray().push_back(first + i);
            Host::Value polygon = Host::Value::MakeObject();
            polygon["loops"] = Array({indices});
            polygon["material"] = -1;
            mesh["polygons"].MutableArray().push_back(polygon);
        }
    };
    Host::Value mesh = Host::Value::MakeObject();
    mesh["vertices"] = Host::Value::MakeArray();
    mesh["polygons"] = Host::Value::MakeArray();
    box(mesh, 2.15, 0.0, 2.75, false);
    box(mesh, 2.0, 0.15, 2.6, true);
    Host::Fixture::ElementSpec pod;
    pod.type = API_ObjectID;
    pod.fields["x"] = 2.0;
    pod.fields["y"] = 2.0;
    pod.fields["level"] = 0.0;
    pod.fields["mesh3d"] = mesh;
    Host::Fixture::AddElement(pod);
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.45, 0, 0.15);
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.5);
    UseQuickEngine(1);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": true},
        {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 25, "check": false}, {"press": 34}]}]})");
    K::Commands::CalculateLighting();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<std::string> lines = Lines();

    // Every point as the Zone and its surfaces lay them is calculated; none lay in matter.
    const S::Polygon2D outline{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}};
    std::size_t laid = S::GridPointCount(S::CalculationGridFor(outline, 0.15, S::GridOptions{}));
    EXPECT_EQ(laid, 1600u);
    for (const S::SurfacePanel& panel : S::ZoneSurfacePanels(outline, 0.15, 2.45))
        laid += S::GridPointCount(S::PanelCalculationPlane(panel, "", 0.05).grid);
    EXPECT_EQ(SensorsOfTheRun(lines).size(), laid);
    EXPECT_EQ(SolidPointsLine(lines), -1);
    const auto zone =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Sala: Em ", 0) == 0; });
    ASSERT_NE(zone, lines.end());
    EXPECT_NE(zone->find("(1600 pontos"), std::string::npos) << *zone;
    EXPECT_GT(ZoneSummary(lines).emin, 0.0) << *zone;
    for (const char* surface : {"piso", "teto", "parede 1", "parede 2", "parede 3", "parede 4"}) {
        double em = 0.0, u0 = 0.0;
        const std::string format = std::string("  Sala ") + surface + ": Em %lf lx, U0 %lf";
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   return std::sscanf(l.c_str(), format.c_str(), &em, &u0) == 2 && em > 0.0 && u0 > 0.0;
                               }),
                  lines.end())
            << surface;
    }
}

TEST_F(PlanCalculationTest, StopsBeforeAnyChangeWithoutZonesOrLuminairesOrWhenCancelled) {
    K::Commands::CalculateLighting();
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Nenhuma Zona para calcular. Selecione as Zonas (ou deixe a selecao "
                                                  "vazia para usar todas do pavimento atual)."}));
    Host::Fixture::ClearReport();
    SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
    K::Commands::CalculateLighting();
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].rfind("Nenhuma luminaria Solvane ligada", 0), 0u);

    Host::Fixture::ClearReport();
    SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 35}]}]})");
    const std::size_t before = Host::Fixture::Elements().size();
    K::Commands::CalculateLighting();
    EXPECT_EQ(Host::Fixture::Elements().size(), before);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 16, "check": true}, {"press": 34}]},
                           {"dialog": 32640, "actions": [{"press": 20}]}]})");
    K::Commands::CalculateLighting();
    EXPECT_EQ(Host::Fixture::Elements().size(), before);
    SceneTest::AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), -0.2, 0.2); // a surface to review
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 16, "check": false}, {"item": 12, "check": true},
                                                         {"press": 34}]},
                           {"dialog": 32630, "actions": [{"press": 21}]}]})");
    K::Commands::CalculateLighting();
    EXPECT_EQ(Host::Fixture::Elements().size(), before + 1);
    EXPECT_FALSE(Host::Fixture::User().dialogsShown.back().accepted);
    EXPECT_EQ(Host::Fixture::User().dialogsShown.back().dialog, 32630);
    EXPECT_TRUE(Host::Fixture::Progress().runs.empty());
}

} // namespace
