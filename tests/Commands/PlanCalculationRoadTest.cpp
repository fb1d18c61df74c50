// The plan calculation as a user reaches it: from whatever window the last command left active, with the activities
// stored in the project, and with a drawing that fails and is rolled back.

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "Analysis/ZoneTaskStorage.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Scene/SceneProject.hpp"

#include "api/Memory.hpp"
#include "api/ModuleData.hpp"
#include "api/Windows.hpp"

#include <cstring>

namespace K = Kandelor;

namespace {

using SceneTest::Rect;

class PlanCalculationRoadTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        UseQuickEngine(0);
        zone = SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        SceneTest::PlaceWithParameters(SceneTest::LuminaireParameters("cu-3.ies"), 2.0, 2.0, 2.6);
    }
    // Work plane only, no review, no activities, no UGR: the quickest whole run.
    static void Calculate() {
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
            {"item": 16, "check": false}, {"item": 17, "check": false}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
    }
    static bool HasLineStarting(const std::string& start) {
        const std::vector<std::string> lines = Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
    static void StoreTasks(const std::string& text) {
        GSHandle handle = BMAllocateHandle(GSSize(text.size()), ALLOCATE_CLEAR, 0);
        std::memcpy(*handle, text.data(), text.size());
        ASSERT_EQ(HostStoreModuleData(K::Archicad::kZoneTasksModuleName, 1, 0x5757, handle), NoError);
        BMKillHandle(&handle);
    }
    static API_WindowInfo CurrentWindow() {
        API_WindowInfo window;
        HostGetCurrentWindow(&window);
        return window;
    }
    API_Guid zone;
};

// "Quadro de luminarias" and "Tabela UGR" leave their worksheet active, and a section may be open: the Zones and
// luminaires are on the floor plan all the same, and the user is brought back to the window afterwards.
TEST_F(PlanCalculationRoadTest, CalculatesFromAWorksheetOrASectionWindowAndReturnsToIt) {
    const struct {
        API_WindowTypeID type;
        const char* name;
    } windows[] = {{APIWind_WorksheetID, "Quadro de luminárias"}, {APIWind_SectionID, "Corte A"}};
    for (const auto& w : windows) {
        Host::Fixture::ClearReport();
        const std::int32_t database = Host::Fixture::AddDatabase(w.type, w.name);
        Host::Fixture::SetCurrentWindow(w.type, database);
        Calculate();
        EXPECT_TRUE(Alerts().empty()) << w.name << ": " << Alerts().front();
        EXPECT_TRUE(HasLineStarting("Sala: Em ")) << w.name;
        EXPECT_TRUE(HasLineStarting("calculo: 1 zona(s), 1 luminaria(s)")) << w.name;
        EXPECT_EQ(CurrentWindow().typeID, w.type) << w.name;
        EXPECT_EQ(CurrentWindow().index, database) << w.name;
    }
}

// A stored line the reader cannot take (a decimal comma) is replaced in the dialog by the name's suggestion; an
// unreadable block is moved aside by the save: both are said.
TEST_F(PlanCalculationRoadTest, StoredActivitiesThatCannotBeReadAreReported) {
    const std::string key = K::Archicad::GuidText(zone);
    StoreTasks("KandelorZoneTasks 2\nnorma\tnbr\n" + key + "\ts22.2\t750\t0,7\t-1\n");
    // Cancelled in the activities dialog: the reading has been reported by then.
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 16, "check": true}, {"press": 34}]},
                           {"dialog": 32640, "actions": [{"press": 20}]}]})");
    K::Commands::CalculateLighting();
    EXPECT_TRUE(HasLineStarting("atividades das Zonas: linha 3 ignorada (U0 ilegivel)"));

    Host::Fixture::ClearReport();
    StoreTasks("KandelorZoneTasks 3\nnorma\tnbr\n" + key + "\ts22.2\t750\t0.7\t-1\textra\n");
    // Accepted (the save runs), then stopped in the reflectance review.
    SceneTest::AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), -0.2, 0.2);
    Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 16, "check": true}, {"item": 12, "check": true},
                                                         {"press": 34}]},
                           {"dialog": 32640, "actions": [{"press": 19}]},
                           {"dialog": 32630, "actions": [{"press": 21}]}]})");
    K::Commands::CalculateLighting();
    EXPECT_TRUE(HasLineStarting("as atividades das Zonas guardadas no projeto nao puderam ser lidas"));
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(K::Archicad::kZoneTasksKeptModuleName) != std::string::npos &&
               l.rfind("as atividades das Zonas guardadas no projeto nao puderam ser lidas", 0) != 0;
    })) << "the save names where the unreadable block was kept";
}

// The drawing step removes the earlier results first; when the step then fails it is rolled back, and no line may
// say that the earlier results were removed.
TEST_F(PlanCalculationRoadTest, ARolledBackDrawingReportsNoRemoval) {
    Calculate();
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::size_t drawn = Host::Fixture::Elements().size();
    Host::Fixture::ClearReport();
    Host::Fixture::SwitchOff("throw:HostCreateElement");
    Calculate();
    Host::Fixture::SwitchOff("throw:HostCreateElement", false);
    EXPECT_EQ(Host::Fixture::Elements().size(), drawn) << "the earlier results are back";
    EXPECT_TRUE(HasLineStarting("Desenhar os resultados failed: APIERR_GENERAL"));
    EXPECT_FALSE(HasLineStarting("elementos anteriores removidos")) << "the removal was undone";

    Host::Fixture::ClearReport();
    Calculate();
    EXPECT_TRUE(HasLineStarting("elementos anteriores removidos das camadas Solvane: ")) << "said once it holds";
}

} // namespace
