// The glare rating of one Zone on an upper storey: which luminaires are over it, when the tabular method does not
// apply, and the tabular value against the peers' tables for a room without measured surfaces.

#include "Commands/ZoneUgr.hpp"
#include "Analysis/RequirementRows.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/UgrPeers.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"

#include "Analysis/LuminaireFixtures.hpp"

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;
namespace P = Kandelor::Photometry;

namespace {

using CommandsTest::PeerLuminaire;
using CommandsTest::PeerTable;

// An 8 x 16 m Zone on the upper storey (floor 3 m up, 3.4 m high).
class ZoneUgrTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        Host::Fixture::AddStorey(1, 3.0, "Superior");
        zone.name = GS::UniString("Escritorio");
        zone.storey = 1;
        zone.floorLevel = 3.0;
        zone.height = 3.4;
        zone.outline.outer = {{0, 0}, {8, 0}, {8, 16}, {0, 16}};
        zone.minX = zone.minY = 0.0;
        zone.maxX = 8.0;
        zone.maxY = 16.0;
    }
    // The luminaires placed on the upper storey, as the scene holds them.
    static S::Scene SceneOfUpperStorey() {
        std::set<API_Guid> guids;
        std::vector<std::string> log;
        S::Scene scene;
        scene.luminaires = K::Archicad::CollectLuminaires({1}, guids, log);
        return scene;
    }
    K::Archicad::ZoneDrawing Rate(const S::Scene& scene) {
        K::Archicad::ZoneDrawing drawing;
        S::ZoneTask task;
        task.activity = "s22.2"; // offices: UGRL 19
        K::Commands::CalculateZoneUgr(zone, scene, {}, {}, {}, {}, task, 0.75, drawing);
        return drawing;
    }
    static std::vector<std::string> LinesStartingWith(const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind(start, 0) == 0)
                found.push_back(line);
        return found;
    }
    K::Archicad::ProjectZone zone;
};

// Over the Zone: inside its outline, strictly above its floor, below its top plus 0.5 m.
TEST_F(ZoneUgrTest, LuminairesOverTheZoneAreThoseBetweenItsFloorAndHalfAMetreAboveItsTop) {
    const auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
    struct Case {
        double x, y, level;
        bool over;
    };
    const Case cases[] = {{4, 8, 3.2, true}, {4, 8, 3.85, true}, {4, 8, 3.95, false}, {4, 8, 0.0, false},
                          {4, 8, 0.1, true}, {9, 8, 2.6, false}, {4, 17, 2.6, false}};
    for (const Case& c : cases)
        SceneTest::PlaceWithParameters(parameters, c.x, c.y, c.level, 1);
    const S::Scene scene = SceneOfUpperStorey();
    ASSERT_EQ(scene.luminaires.size(), std::size(cases));
    const auto over = K::Commands::LuminairesOverZone(zone, scene);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const bool found = std::find(over.begin(), over.end(), &scene.luminaires[i]) != over.end();
        EXPECT_EQ(found, cases[i].over) << "case " << i << " at z " << S::PhotometricCentre(scene.luminaires[i]).z;
    }
}

TEST_F(ZoneUgrTest, NoLuminaireOverTheZoneOrOneBelowTheEyeGivesNoRatingButSaysWhy) {
    SceneTest::PlaceWithParameters(PeerLuminaire(), 9.0, 8.0, 3.2, 1); // beside the Zone
    K::Archicad::ZoneDrawing drawing = Rate(SceneOfUpperStorey());
    EXPECT_FALSE(drawing.ugr.computed);
    EXPECT_EQ(LinesStartingWith("  UGR: nenhuma luminaria sobre a zona").size(), 1u);
    ASSERT_EQ(drawing.warnings.size(), 1u);

    Host::Fixture::ClearReport();
    SceneTest::PlaceWithParameters(PeerLuminaire(), 4.0, 8.0, 1.4, 1); // 0.2 m above the eye
    drawing = Rate(SceneOfUpperStorey());
    EXPECT_FALSE(drawing.ugr.computed);
    const auto below = LinesStartingWith("  UGR: ");
    ASSERT_EQ(below.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(below[0], std::regex(R"(  UGR: [^:]+: abaixo do olho \(H 0\.20 m\), fora do metodo tabular)")))
        << below[0];
}

// Without surfaces around it the room keeps the table's first reflectances (0.7/0.5/0.2): the worst of the 4H x 8H
// and 8H x 4H rooms, both ways, lies within the peers' values; H counts from the eye above this storey's floor.
TEST_F(ZoneUgrTest, TabularValueOfAnUpperStoreyRoomMatchesThePeers) {
    SceneTest::PlaceWithParameters(PeerLuminaire(), 4.0, 8.0, 3.2, 1);
    const S::Scene scene = SceneOfUpperStorey();
    ASSERT_EQ(scene.luminaires.size(), 1u);
    ASSERT_NEAR(S::PhotometricCentre(scene.luminaires[0]).z, 6.2, 1e-9);
    const K::Archicad::ZoneDrawing drawing = Rate(scene);
    ASSERT_TRUE(drawing.ugr.computed);
    double low = 1e9, high = 0.0;
    for (const char* peer : {"sample-01-dialux.csv", "sample-01-relux.csv"}) {
        const auto table = PeerTable(peer);
        ASSERT_EQ(table.size(), 19u);
        const double worst = std::max({table[10][0], table[10][5], table[12][0], table[12][5]});
        low = std::min(low, worst);
        high = std::max(high, worst);
    }
    EXPECT_GE(drawing.ugr.ugr, low - 0.5);
    EXPECT_LE(drawing.ugr.ugr, high + 0.5);
    EXPECT_EQ(drawing.ugr.limit, 19);
    const std::string summary = GS::Utf16ToUtf8(drawing.ugr.summary.ToUStr());
    EXPECT_NE(summary.find("refletâncias 70/50/20 (as da sala: 70/50/20), H = 2,00 m"), std::string::npos) << summary;
    const std::string shown = S::FormatUgr(drawing.ugr.ugr);
    ASSERT_GT(std::round(drawing.ugr.ugr * 10.0) / 10.0, 19.0);
    EXPECT_EQ(
        LinesStartingWith("  UGR da instalacao " + shown + " / UGRL (maximo da atividade) 19 - NAO ATENDE").size(), 1u);
}

// The verdicts of the check against the standard, at the edge of each requirement: a value is judged as it is shown
// (rounded), so 499.5 lx meets 500 lx and 499.4 lx does not.
TEST_F(ZoneUgrTest, VerificationVerdictsJudgeTheValueAsShown) {
    SceneTest::PlaceWithParameters(PeerLuminaire(), 4.0, 8.0, 3.2, 1);
    const S::Scene scene = SceneOfUpperStorey();
    ASSERT_EQ(scene.luminaires.size(), 1u);
    const double maintenance = scene.luminaires[0].settings.maintenanceFactor;
    struct Case {
        double em, u0;
        std::string emLine, u0Line;
    };
    const Case cases[] = {
        {499.4, 0.694, "  Iluminância Em: 499 lx / ≥ 500 lx - NAO ATENDE",
         "  Uniformidade U0: 0,69 / ≥ 0,70 - NAO ATENDE"},
        {499.5, 0.6951, "  Iluminância Em: 500 lx / ≥ 500 lx - atende", "  Uniformidade U0: 0,70 / ≥ 0,70 - atende"},
        {750.0, 0.9, "  Iluminância Em: 750 lx / ≥ 500 lx - atende", "  Uniformidade U0: 0,90 / ≥ 0,70 - atende"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emLine);
        Host::Fixture::ClearReport();
        K::Archicad::ZoneDrawing drawing;
        drawing.task = S::MakeZoneTask("s22.2");
        drawing.statistics = {100, c.em, c.em * c.u0, c.em * 1.2, c.u0};
        drawing.ugr.computed = true;
        drawing.ugr.ugr = 19.04; // shown as 19,0: meets UGRL 19
        drawing.ugr.limit = 19;
        K::Commands::SummarizeZoneVerification(zone, scene, 0.75, drawing);
        const std::vector<std::string> lines = Lines();
        auto has = [&lines](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has(c.emLine));
        EXPECT_TRUE(has(c.u0Line));
        EXPECT_TRUE(has("  Ofuscamento UGR: 19,0 / ≤ 19 - atende"));
        EXPECT_TRUE(
            has("  (recomendacao) Fator de manutenção: " + K::Simulation::FormatRequirementNumber(maintenance, 2) +
                " / ≥ 0,70 - " + (maintenance >= 0.695 ? "atende" : "NAO ATENDE")));
        ASSERT_FALSE(drawing.requirements.empty());
        EXPECT_EQ(drawing.requirements[0].met, c.emLine.ends_with("atende") && !c.emLine.ends_with("NAO ATENDE"));
    }
}

// A Zone for screens asks for the luminance of its luminaires above the cut-off; those that show none are counted
// with their real reason, each reason on its own line: no opening in the IES, a type B photometry (whose intensities
// the luminance does not read), no light (a multiplier of 0, TILT factors of 0), no light below the horizontal (an
// up-light), and light below it but none at 65 to 85 degrees from the nadir.
TEST_F(ZoneUgrTest, LuminairesWithoutLuminanceForScreensAreCountedByTheirReason) {
    const auto opening = [](P::IesPhotometry p) {
        p.width = 0.3;
        p.length = 0.3;
        return p;
    };
    const P::IesPhotometry lit = opening(AnalysisFixtures::Downlight(1000, 0.3, 0.3));
    const auto changed = [&](const std::function<void(P::IesPhotometry&)>& change) {
        P::IesPhotometry p = lit;
        change(p);
        return p;
    };
    const P::IesPhotometry photometries[] = {
        lit,
        AnalysisFixtures::Downlight(1000, 0, 0), // no opening
        changed([](P::IesPhotometry& p) {
            p.photometricType = 2;
            p.verticalAngles = {-90, -45, 0, 45, 90};
            p.horizontalAngles = {0, 45, 90};
            p.candela.assign(3, {0, 500, 2000, 500, 0});
        }),
        changed([](P::IesPhotometry& p) { p.candelaMultiplier = 0; }),
        changed([](P::IesPhotometry& p) {
            p.tiltMode = 1;
            p.tiltAngles = {0, 90};
            p.tiltFactors = {0, 0};
        }),
        opening(AnalysisFixtures::PhotometryOf([](double g, double) { return g > 90 ? 500.0 : 0.0; })),
        opening(AnalysisFixtures::PhotometryOf([](double g, double) { return g < 60 ? 800.0 : 0.0; })),
    };
    double x = 1.0;
    for (const P::IesPhotometry& photometry : photometries) {
        P::LuminaireSettings settings;
        settings.iesFileName = "teste.ies";
        SceneTest::PlaceWithParameters(P::WriteContractParameters(photometry, settings), x, 8.0, 3.2, 1);
        x += 1.0;
    }
    const S::Scene scene = SceneOfUpperStorey();
    ASSERT_EQ(scene.luminaires.size(), std::size(photometries));
    K::Archicad::ZoneDrawing drawing;
    drawing.task = S::MakeZoneTask("s22.2");
    drawing.task.screenClass = 1; // 1000 cd/m2
    K::Commands::SummarizeZoneVerification(zone, scene, 0.75, drawing);
    std::vector<std::string> leftOut;
    for (const std::string& line : LinesStartingWith("  luminancia para telas: "))
        if (line.ends_with(" ficaram fora"))
            leftOut.push_back(line);
    EXPECT_EQ(leftOut,
              (std::vector<std::string>{
                  "  luminancia para telas: 1 luminaria(s) sem abertura luminosa no IES ficaram fora",
                  "  luminancia para telas: 1 luminaria(s) de fotometria tipo B ou A, que a luminancia nao le, ficaram "
                  "fora",
                  "  luminancia para telas: 2 luminaria(s) que nao emitem luz (fotometria apagada) ficaram fora",
                  "  luminancia para telas: 1 luminaria(s) que nao mandam luz para baixo ficaram fora",
                  "  luminancia para telas: 1 luminaria(s) sem luz entre 65 e 85 graus do nadir ficaram fora",
              }));
}

} // namespace
