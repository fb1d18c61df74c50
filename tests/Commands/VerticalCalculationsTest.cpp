#include "AddOn/CommandFunctions.hpp"
#include "Commands/CalculationSettings.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Diagnostics/DiagnosticsFixture.hpp"
#include "Scene/SceneProject.hpp"
#include "project/Project.hpp"
#include "testing/DrawingFixture.hpp"

#include "api/Attributes.hpp"

#include <algorithm>
#include <regex>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using SceneTest::Rect;

// Two rooms side by side, a luminaire in each, a door in the wall between them; a section along y = 2 and an
// interior elevation of the second room looking at that wall.
class VerticalCalculationsTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        UseQuickEngine(0);
        SceneTest::AddZone("Sala A", {Rect(0, 0, 3.95, 4)}, 2.8);
        SceneTest::AddZone("Sala B", {Rect(4.05, 0, 8, 4)}, 2.8);
        const API_Guid wall = SceneTest::AddWall(4.0, 0.0, 4.0, 4.0, 0.1, 2.8);
        SceneTest::AddOpening(API_DoorID, wall, 2.0, 0.9, 2.1, 0.0);
        auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
        SceneTest::PlaceWithParameters(parameters, 2.0, 1.0, 2.6);
        SceneTest::PlaceWithParameters(parameters, 6.0, 1.0, 2.6);
        // Two small boxes the views show, by which the mapping of their drawings is read.
        shown = {DiagnosticsTesting::AddObjectAt(1.0, 3.5, 0.1), DiagnosticsTesting::AddObjectAt(7.0, 3.5, 0.1)};
    }
    std::int32_t View(API_WindowTypeID type, const char* name, std::vector<std::pair<double, double>> line,
                      std::vector<std::pair<double, double>> depth, double sign) {
        const std::int32_t id = SceneTest::AddView(type, name, SceneTest::Points(line), SceneTest::Points(depth));
        if (type == APIWind_InteriorElevationID)
            SceneTest::AddOwnSegment(id);
        SceneTest::Database(id).drawingSign = sign;
        for (const API_Guid& object : shown)
            Host::Fixture::AddSectionElement(object, id);
        Host::Fixture::SetCurrentWindow(type, id);
        return id;
    }
    static void Run(void (*command)()) {
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"press": 34}]}]})");
        command();
    }
    std::vector<API_Guid> shown;
};

TEST_F(VerticalCalculationsTest, SectionDrawsOnePlanePerZoneCrossedInItsOwnDrawingForBothDirections) {
    for (double sign : {1.0, -1.0}) {
        Host::Fixture::ClearReport();
        View(APIWind_SectionID, sign > 0 ? "Corte A" : "Corte B", {{-1, 2}, {9, 2}}, {{-1, 5}, {9, 5}}, sign);
        Run(K::Commands::CalculateSectionPlane);
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Sala A: Ev ", 0) == 0; }),
                  1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("Sala B: Ev ", 0) == 0; }),
                  1);
        // Drawn in the section's own database: each plane's summary starts at the left edge of its piece of the
        // line (which starts at x = -1), mirrored when the view's drawing runs the other way.
        std::map<std::string, double> left;
        for (const CommandsTest::DrawnText& text : CommandsTest::TextsInCurrentDatabase())
            for (const char* zone : {"Sala A", "Sala B"})
                if (text.text.rfind(zone, 0) == 0 && text.text.find("plano vertical") != std::string::npos)
                    left[zone] = text.x;
        ASSERT_EQ(left.size(), 2u);
        EXPECT_NEAR(left["Sala A"], sign > 0 ? 0.0 : -3.95, 1e-6);
        EXPECT_NEAR(left["Sala B"], sign > 0 ? 4.05 : -8.0, 1e-6);
    }
}

TEST_F(VerticalCalculationsTest, WallsOfTheInteriorElevationAreCalculatedAndASectionIsRefused) {
    View(APIWind_SectionID, "Corte A", {{-1, 2}, {9, 2}}, {{-1, 5}, {9, 5}}, 1.0);
    Run(K::Commands::CalculateInteriorElevationWalls);
    EXPECT_EQ(Alerts(),
              (std::vector<std::string>{"Abra uma Elevacao Interior de uma Zona e rode o comando com ela ativa."}));

    Host::Fixture::ClearReport();
    View(APIWind_InteriorElevationID, "Sala B - parede da porta", {{7.5, 4}, {7.5, 0}}, {{3.9, 4}, {3.9, 0}}, 1.0);
    Run(K::Commands::CalculateInteriorElevationWalls);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<std::string> lines = Lines();
    // A report line: the statistics and the reference's uniformity with decimal points.
    const std::regex wall(
        R"(Sala B - parede [^:]*: Ev \d+ lx, Ev min \d+ lx, Ev max \d+ lx, U0 \d\.\d\d \(\d+ pontos\))"
        R"( - EN 12464-1 min\. 50 lx (atende|NAO ATENDE), U0 min\. 0\.\d\d (atende|NAO ATENDE))");
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, wall); }),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(CommandsTest::AnyTextContains(CommandsTest::TextsInCurrentDatabase(), "EN 12464-1"));
}

} // namespace
