// A luminaire type whose UGR cannot be computed is left out with the reason, in the UGR table and in a Zone's UGR:
// a table of "< 10" or a Zone reading "sala-padrao 0H x 0H ... < 10" would tell the designer there is no glare.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Commands/ZonePreparation.hpp"
#include "Commands/ZoneUgr.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"

#include "api/Windows.hpp"

#include <functional>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;
namespace P = Kandelor::Photometry;

namespace {

using SceneTest::Rect;

class UgrTypesLeftOutTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
    }
    // A luminaire of cu-3.ies, its photometry changed, named by a description that a [MORE] line continued.
    static API_Guid Place(const std::function<void(P::IesPhotometry&)>& change, double x, double y, double level,
                          const std::string& description) {
        P::IesPhotometry ies = SceneTest::TestIes("cu-3.ies");
        change(ies);
        P::LuminaireSettings settings;
        settings.iesFileName = "cu-3.ies";
        auto parameters = P::WriteContractParameters(ies, settings);
        SceneTest::SetParameter(parameters, P::MakeTextParameter("kdLuminaire", description, "Descrição"));
        return SceneTest::PlaceWithParameters(parameters, x, y, level);
    }
    static std::size_t Worksheets() {
        std::vector<API_DatabaseInfo> sheets;
        HostGetWorksheetDatabases(&sheets);
        return sheets.size();
    }
    // A floodlight measured as type B (vertical and lateral angles about its aiming axis), laterally symmetric.
    static void TypeB(P::IesPhotometry& ies) {
        ies.photometricType = 2;
        ies.verticalAngles = {-90, -45, 0, 45, 90};
        ies.horizontalAngles = {0, 45, 90};
        ies.candela.assign(3, {0, 500, 2000, 500, 0});
    }
    static void TypeA(P::IesPhotometry& ies) { ies.photometricType = 3; }
    static void TiltAllZero(P::IesPhotometry& ies) {
        ies.tiltMode = 1;
        ies.tiltAngles = {0, 90};
        ies.tiltFactors = {0, 0};
    }
    static void TiltInFile(P::IesPhotometry& ies) {
        ies.tiltMode = 2;
        ies.tiltFile = "lampada.tlt";
    }
    static void NoArea(P::IesPhotometry& ies) { ies.width = ies.length = 0.0; }
    static void Unchanged(P::IesPhotometry&) {}
};

TEST_F(UgrTypesLeftOutTest, TheUgrTableCommandSaysWhyATypeHasNoTable) {
    struct Case {
        const char* name;
        void (*change)(P::IesPhotometry&);
        double level;
        const char* line;
    };
    const Case cases[] = {
        {"type B", TypeB, 2.8,
         "Downlight 2000 lm: tabela UGR nao calculada - a tabela UGR pede uma fotometria tipo C; esta e do tipo B."},
        // Radiance cannot convert type A either, which leaves it out of the calculation alone: the table says its own
        // reason.
        {"type A", TypeA, 2.8,
         "Downlight 2000 lm: tabela UGR nao calculada - a tabela UGR pede uma fotometria tipo C; esta e do tipo A."},
        // The standard rooms grow with H: a luminaire 1000 km up would lay out millions of copies of itself. (One
        // further out than any project reaches is left out by the luminaire reader, and named.)
        {"mounted 1000 km up", Unchanged, 1e6,
         "Downlight 2000 lm: tabela UGR nao calculada - a altura de montagem fica mais de 100 m acima do olho, fora "
         "do metodo tabular."},
        {"mounted 150 m up", Unchanged, 151.2,
         "Downlight 2000 lm: tabela UGR nao calculada - a altura de montagem fica mais de 100 m acima do olho, fora "
         "do metodo tabular."},
        {"no luminous area", NoArea, 2.8,
         "Downlight 2000 lm: o IES nao informa a abertura luminosa - sem luminancia, sem UGR."},
        // A table of no light would read "< 10" in every cell, the best verdict; the calculation names it dark.
        {"TILT factors all 0", TiltAllZero, 2.8,
         "Downlight 2000 lm: tabela UGR nao calculada - a fotometria nao emite luz (kdTiltFactors: todos 0)."},
        {"TILT factors in a file", TiltInFile, 2.8,
         "Downlight 2000 lm: tabela UGR nao calculada - kdTiltMode: 2, fatores de TILT num arquivo externo, que a "
         "tabela UGR nao le."},
    };
    for (const Case& c : cases) {
        Host::Fixture::ClearReport();
        // The description's line break never reaches a report line.
        const API_Guid guid = Place(c.change, 1.0, 1.0, c.level, "Downlight\n2000 lm");
        Host::Fixture::Select({guid});
        K::Commands::UgrTableSheet();
        const std::vector<std::string> lines = Lines();
        const std::string line = c.line;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.name;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.rfind("Tabela UGR (metodo tabular", 0), std::string::npos) << c.name << ": " << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << c.name << ": " << line;
        }
        EXPECT_EQ(Worksheets(), 0u) << c.name << ": no table, no worksheet";
        Host::Fixture::Select({});
    }
}

// A part whose photometry lies beyond what the calculation holds reaches the UGR table by its parameters (a catalog
// package, another project): it is left out naming the luminaire and the field, never rated "inf" in every cell nor
// "< 10", the best verdict. One just within the bound is rated with real numbers.
TEST_F(UgrTypesLeftOutTest, APartBeyondWhatTheCalculationHoldsIsNamedNeverRatedInfOrBelowTen) {
    const struct {
        const char* name;
        std::function<void(P::IesPhotometry&)> change;
        std::string line; // after "luminaria <guid> ignorada: "; empty when the table is computed
    } cases[] = {
        {"multiplier 1e150", [](P::IesPhotometry& ies) { ies.candelaMultiplier = 1e150; },
         "kdCandelaMultiplier: 1e+150 passa de 7.85e+23, o maximo que o calculo comporta"},
        {"8e307 cd at the nadir, the flux finite",
         [](P::IesPhotometry& ies) {
             ies.verticalAngles = {0, 45, 90};
             ies.horizontalAngles = {0};
             ies.candela = {{8e307, 0, 0}};
         },
         "kdCandela: 8e+307 cd passa de 7.85e+23 cd, o maximo que o calculo comporta"},
        {"just within the bound",
         [](P::IesPhotometry& ies) { ies.candelaMultiplier = 7.8e23 / P::PeakIntensity(ies) * ies.candelaMultiplier; },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Fixture::ClearReport();
        const API_Guid guid = Place(c.change, 1.0, 1.0, 2.8, "Downlight");
        Host::Fixture::Select({guid});
        K::Commands::UgrTableSheet();
        const std::vector<std::string> lines = Lines();
        std::size_t rated = 0;
        for (const std::string& line : lines) {
            if (line.rfind("  ", 0) != 0)
                continue; // the table's rows and its reference rooms
            EXPECT_EQ(line.find("inf"), std::string::npos) << line;
            EXPECT_EQ(line.find("nan"), std::string::npos) << line;
            if (line.rfind("  X ", 0) == 0) {
                ++rated;
                EXPECT_EQ(line.find("< 10"), std::string::npos) << line;
            }
        }
        if (c.line.empty()) {
            EXPECT_EQ(rated, 19u);
            EXPECT_EQ(Worksheets(), 1u);
        } else {
            const std::string named = "luminaria " + K::Archicad::GuidToUtf8(guid) + " ignorada: " + c.line;
            EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end()) << ::testing::PrintToString(lines);
            EXPECT_EQ(rated, 0u);
            EXPECT_EQ(Alerts(), std::vector<std::string>{"Nenhuma luminaria selecionada entra na tabela UGR: Downlight "
                                                         "ficou de fora - " +
                                                         c.line + "."});
            EXPECT_EQ(Worksheets(), 0u);
        }
        Host::Fixture::Select({});
    }
}

class ZoneUgrTypesTest : public UgrTypesLeftOutTest {
protected:
    struct Rated {
        K::Archicad::ZoneDrawing drawing;
        std::vector<std::string> lines;
    };
    // The Zone's UGR with its mid-wall observers, whose reflected light at the eye is given.
    static Rated Rate(double indirect) {
        Host::Fixture::ClearReport();
        std::set<API_Guid> guids;
        std::vector<std::string> log;
        S::Scene scene;
        scene.luminaires = K::Archicad::CollectLuminaires({0}, guids, log);
        const std::vector<K::Archicad::ProjectZone> zones = K::Archicad::ReadAllZones();
        EXPECT_EQ(zones.size(), 1u);
        const std::vector<S::ObserverPoint> observers = K::Commands::MidWallObservers(zones.front());
        Rated rated;
        rated.drawing.task = S::MakeZoneTask("s22.2");               // an office: UGRL 19
        rated.drawing.statistics = {120, 600.0, 500.0, 700.0, 0.83}; // a work plane that meets 500 lx and U0 0.6
        K::Commands::CalculateZoneUgr(zones.front(), scene, observers, std::vector<double>(observers.size(), indirect),
                                      {}, {}, rated.drawing.task, 0.75, rated.drawing);
        K::Commands::SummarizeZoneVerification(zones.front(), scene, 0.75, rated.drawing);
        rated.lines = Lines();
        return rated;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    static std::vector<std::string> Warnings(const K::Archicad::ZoneDrawing& drawing) {
        std::vector<std::string> texts;
        for (const GS::UniString& w : drawing.warnings)
            texts.push_back(K::Commands::Utf8FromUniString(w));
        return texts;
    }
};

TEST_F(ZoneUgrTypesTest, ATypeTheTableCannotRateIsLeftOutAndTheZoneUgrIsNotMet) {
    SceneTest::AddZone("Sala", {Rect(0, 0, 6, 4)}, 2.8);
    Place(TypeB, 2.0, 2.0, 2.6, "Projetor tipo B");
    const Rated alone = Rate(40.0);
    EXPECT_FALSE(alone.drawing.ugr.computed);
    EXPECT_TRUE(Has(Warnings(alone.drawing), "Atenção (UGR): Projetor tipo B: UGR tabular nao calculado - a tabela "
                                             "UGR pede uma fotometria tipo C; esta e do tipo B"));
    EXPECT_FALSE(Has(alone.lines, "sala-padrao 0H x 0H"));
    EXPECT_FALSE(Has(alone.lines, "UGR da instalacao"));
    // The glare row says it has no value and keeps the Zone from being met.
    const auto row = std::find_if(alone.drawing.requirements.begin(), alone.drawing.requirements.end(),
                                  [](const S::RequirementRow& r) { return r.label == "Ofuscamento UGR"; });
    ASSERT_NE(row, alone.drawing.requirements.end());
    EXPECT_EQ(row->achieved, "-");
    EXPECT_FALSE(row->hasData);
    EXPECT_FALSE(S::AllRequirementsMet(alone.drawing.requirements)) << "met on Em and U0, not on the missing UGR";

    // Beside a type C downlight, the downlight alone gives the installation's UGR.
    Host::Fixture::ResetHost();
    StartCalculationProject();
    SceneTest::AddZone("Sala", {Rect(0, 0, 6, 4)}, 2.8);
    Place(Unchanged, 4.0, 2.0, 2.6, "Downlight");
    const Rated good = Rate(40.0);
    ASSERT_TRUE(good.drawing.ugr.computed);
    Place(TypeB, 2.0, 2.0, 2.6, "Projetor tipo B");
    const Rated both = Rate(40.0);
    ASSERT_TRUE(both.drawing.ugr.computed);
    EXPECT_DOUBLE_EQ(both.drawing.ugr.ugr, good.drawing.ugr.ugr);
    EXPECT_TRUE(Has(Warnings(both.drawing), "Projetor tipo B: UGR tabular nao calculado"));
}

// Without reflected light at the eyes (a run without bounces) the background luminance is 0 and no observer has a
// UGR: the Zone says so instead of dropping the observers silently.
TEST_F(ZoneUgrTypesTest, ObserversWithoutBackgroundLuminanceAreNamedNotDropped) {
    SceneTest::AddZone("Sala", {Rect(0, 0, 6, 4)}, 2.8);
    Place(Unchanged, 3.0, 2.0, 2.6, "Downlight");
    const Rated dark = Rate(0.0);
    EXPECT_TRUE(dark.drawing.observers.empty());
    EXPECT_TRUE(Has(Warnings(dark.drawing), "4 observador(es) sem UGR: luminancia de fundo 0"));
    EXPECT_TRUE(Has(dark.lines, "  UGR: 4 observador(es) sem UGR: luminancia de fundo 0"));
    const Rated lit = Rate(40.0);
    EXPECT_EQ(lit.drawing.observers.size(), 4u);
    EXPECT_FALSE(Has(Warnings(lit.drawing), "sem UGR"));
}

} // namespace
