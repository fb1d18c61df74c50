/*
 * Tests the circuits command end to end against the host fixture. Each test places three
 * luminaires and a switch in SetUp, then drives dialog 32690 through Run, which queues scripted
 * answers and calls ManageCircuits. The tests then read back the written parameters through
 * ElementParameter, the arcs on the circuits layer, and the last report line. Dialog items and
 * presses are given by their numbers in the answer JSON.
 */
#include "AddOn/CommandFunctions.hpp"
#include "Documentation/CircuitLines.hpp"
#include "Documentation/DocumentationFixtures.hpp"
#include "Support/TempEnv.hpp"

#include "api/Attributes.hpp"
#include "api/DrawingFields.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "testing/ParameterSessionFixture.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace Kandelor;
using namespace DocumentationTest;
namespace Fixture = Host::Fixture;

namespace {

// Returns "?" when the parameter is missing and the text as UTF-8 for a string parameter. Any
// other type gives the real through std::to_string, which prints six decimals, so 4 reads
// "4.000000".
std::string TextParameter(const API_Guid& guid, const char* name) {
    const std::optional<API_AddParType> p = ElementParameter(guid, name);
    if (!p)
        return "?";
    return p->typeID == APIParT_CString ? GS::UniString(std::u16string(p->value.uStr)).ToCStr(GS::CC_UTF8)
                                        : std::to_string(p->value.real);
}

// The arcs on a layer of a storey.
std::vector<API_ArcType> ArcsOn(const std::string& layerName, std::int16_t storey) {
    std::vector<API_ArcType> arcs;
    for (const API_Element& e : ElementsOnLayer(API_ArcID, layerName, storey))
        arcs.push_back(ElementFields::GetArc(e));
    return arcs;
}

class CircuitsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        layer = StartLuminaireProject();
        l1 = AddLuminaire({.catalog = "A", .x = 0, .y = 0, .layer = layer});
        l2 = AddLuminaire({.catalog = "A", .x = 2, .y = 0, .layer = layer});
        // l3 has no circuit parameter, so of the three luminaires only l1 and l2 are expected to
        // change, and the report counts 2.
        l3 = AddLuminaire({.catalog = "A", .circuitParameter = false, .x = 4, .y = 0, .layer = layer});
        sw = AddSwitch({.plateType = 1, .x = 0, .y = 3, .layer = layer});
        // The switch part's plate grows with its modules.
        Fixture::SetParameterSizeRule(2, [](API_AddParType**, double& a, double& b) {
            // Fixed values whatever the parameters hold, so after the command edits the switch its
            // placed a reads 0.12.
            a = 0.12;
            b = 0.02;
        });
    }
    void Run(const std::string& actions) {
        std::string error;
        // ASSERT_TRUE in a void helper only returns from Run, so a malformed script skips
        // ManageCircuits and fails the test.
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32690, "actions": )" + actions + "}]}", error))
            << error;
        Commands::ManageCircuits();
    }
    TestSupport::TempEnv temp;
    API_AttributeIndex layer = 0;
    API_Guid l1, l2, l3, sw;
};

} // namespace

TEST_F(CircuitsCommand, WritesCircuitsAndKeysAndRedrawsTheArcsWithoutDuplicates) {
    Fixture::Select({l1, l2, l3, sw});
    Run(R"([{"item": 6, "text": " a "}, {"press": 7}, {"item": 3, "select": 1}, {"press": 11}, {"press": 22}])");
    // The " a " typed at item 6 is stored trimmed.
    EXPECT_EQ(TextParameter(l1, "kdCircuit"), "a");
    EXPECT_EQ(TextParameter(l2, "kdCircuit"), "a");
    EXPECT_EQ(TextParameter(sw, "iTypeModulA"), "4.000000");
    EXPECT_EQ(TextParameter(sw, "CircuitA"), "a");
    API_Element placed;
    placed.header.guid = sw;
    ASSERT_EQ(HostGetElement(&placed), NoError);
    EXPECT_DOUBLE_EQ(ElementFields::GetObject(placed).a, 0.12); // the size followed the plate

    std::vector<API_ArcType> arcs = ArcsOn("Solvane - Circuitos", 0);
    ASSERT_EQ(arcs.size(), 2u); // l1 - l2, and the switch to l1
    // Built with the same ArcFromChord from the l1–l2 chord and rise 0.15, so arcs[0] is taken to
    // be the l1–l2 arc.
    const Commands::CircuitArc expected = Commands::ArcFromChord({{0, 0}, {2, 0}}, 0.15);
    EXPECT_NEAR(arcs[0].r, expected.radius, 1e-12);
    EXPECT_NEAR(arcs[0].x, expected.centre.x, 1e-12);
    EXPECT_NEAR(arcs[0].y, expected.centre.y, 1e-12);
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: 2 luminaria(s) e 1 interruptor(es) alterado(s); 2 linha(s) na camada \"Solvane - Circuitos\".");

    // A second run without edits redraws the same arcs in place of the earlier ones.
    Fixture::Select({});
    // With nothing selected no parameter is rewritten, yet the arcs are rebuilt, and the count
    // stays 2 rather than growing to 4.
    Run(R"([{"press": 22}])");
    EXPECT_EQ(ArcsOn("Solvane - Circuitos", 0).size(), 2u);
    EXPECT_EQ(Fixture::ReportLines().back().text, "Solvane: 0 luminaria(s) e 0 interruptor(es) alterado(s); 2 "
                                                  "linha(s) na camada \"Solvane - Circuitos\", no lugar de 2 "
                                                  "anterior(es).");
    // The rise used on apply is stored, and the cancelled run's 0.5 in the next test is not
    // expected to be stored.
    EXPECT_EQ(Commands::LoadCircuitLineSettings().arcRise, 0.15);
    EXPECT_TRUE(Fixture::User().faults.empty());
}

TEST_F(CircuitsCommand, RefusalsChangeNothing) {
    // Cancel: nothing written, settings not stored.
    Fixture::Select({l1});
    // Item 21 is changed to 0.5 and then cancelled with 23, so neither parameters nor arcs may
    // appear.
    Run(R"([{"press": 7}, {"item": 21, "value": 0.5}, {"press": 23}])");
    EXPECT_EQ(TextParameter(l1, "kdCircuit"), "");
    EXPECT_TRUE(ArcsOn("Solvane - Circuitos", 0).empty());

    // A locked layer: the host's error, the project as it was.
    const API_AttributeIndex locked = Fixture::AddLayer("Travada", 0x0004);
    const API_Guid onLocked = AddLuminaire({.catalog = "A", .x = 9, .y = 9, .layer = locked});
    Fixture::Select({l1, onLocked});
    // The snapshot shows that l1, on an open layer, is also left untouched when the apply fails on
    // the other layer.
    const std::string before = Fixture::ProjectJson();
    Run(R"([{"press": 7}, {"press": 22}])");
    EXPECT_EQ(Fixture::ProjectJson(), before);
    EXPECT_EQ(Fixture::ReportLines().back().text, "Solvane: Aplicar os circuitos failed: APIERR_READONLY (0x8106038a)");

    // No luminaire and no switch on the storey.
    Fixture::SetCurrentStorey(1);
    Run(R"([{"press": 22}])");
    EXPECT_EQ(Fixture::ReportLines().back().text,
              "Solvane: Nenhuma luminaria Solvane neste pavimento, e nenhum interruptor Electrical Switch BRA.");
    EXPECT_TRUE(Fixture::ReportLines().back().alert);
}
