// Wall switches recognised by their parameters.

#include "SceneProject.hpp"

#include "Simulation/SwitchObjects.hpp"

#include <gtest/gtest.h>

namespace {

using namespace SceneTest;
namespace C = Kandelor::Commands;
namespace P = Kandelor::Photometry;
using Type = P::ContractParameterType;

// Builds a switch's parameter list: box size, plate type 2, position, then six modules each with a
// type, a circuit and a power. Callers vary the position, the box size and whether the last module
// has its power, so that some placed elements are collected as switches and some are not.
std::vector<P::ContractParameter> SwitchParameters(double position, double boxSize, bool withLastPower = true) {
    std::vector<P::ContractParameter> list = {P::MakeParameter("iBoxSize", Type::Integer, boxSize, "", false),
                                              P::MakeParameter("iTypePlate", Type::Integer, 2, "", false),
                                              P::MakeParameter("iPosition", Type::Integer, position, "", false)};
    // Module m gets type m + 1 and circuit "C" + m, so module 5 carries type 6 and circuit "C5",
    // which are the values checked later in the test.
    for (int m = 0; m < 6; ++m) {
        list.push_back(
            P::MakeParameter(C::ModuleParameterName("iTypeModul", m).c_str(), Type::Integer, m + 1, "", false));
        list.push_back(P::MakeTextParameter(C::ModuleParameterName("Circuit", m).c_str(), "C" + std::to_string(m), ""));
        // With withLastPower false, only module 5 lacks its power parameter, and the test expects
        // that element not to be collected.
        if (m < 5 || withLastPower)
            list.push_back(P::MakeTextParameter(C::ModuleParameterName("Potency", m).c_str(), "100 W", ""));
    }
    return list;
}

TEST(SwitchObjectsTest, RecognisedByTheirParametersOnTheirStorey) {
    Fixture::NewProject();
    Fixture::AddStorey(0, 0.0, "Térreo");
    Fixture::AddStorey(1, 3.0, "Superior");
    const API_AttributeIndex layer = Fixture::AddLayer("Eletrica");
    // Three of the four elements are placed with the same five arguments. Only the last one also
    // passes 1, and that is the one CollectSwitches(1) finds.
    const API_Guid a = PlaceWithParameters(SwitchParameters(0.0, 2.9), 1.5, 0.1, 1.1);
    PlaceWithParameters(SwitchParameters(1.0, 1), 2, 0, 1.1);        // another position: no switch
    PlaceWithParameters(SwitchParameters(0.0, 1, false), 3, 0, 1.1); // PotencyF missing
    PlaceWithParameters(SwitchParameters(0.0, -1.5), 4, 0, 1.1, 1);
    // Every element is put on the one layer, so CollectSwitchLayers has a known layer to report
    // for each storey.
    for (auto& [guid, record] : Host::TheProject().model.elements)
        record.head.layer = layer;
    // Of the three elements on storey 0, the one at position 1 and the one missing a power are
    // left out, so only a remains.
    const auto switches = C::CollectSwitches(0);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_TRUE(switches[0].guid == a);
    // The box size was given as 2.9 and comes back as 2, and -1.5 comes back as -1 further down.
    // Both are truncated toward zero.
    EXPECT_EQ(switches[0].boxSize, 2);
    EXPECT_EQ(switches[0].plateType, 2);
    EXPECT_DOUBLE_EQ(switches[0].position.x, 1.5);
    EXPECT_EQ(switches[0].modules[5].type, 6);
    EXPECT_EQ(switches[0].modules[5].circuit, "C5");
    EXPECT_EQ(switches[0].modules[0].power, "100 W");
    EXPECT_EQ(C::CollectSwitches(1).at(0).boxSize, -1);
    // There is one layer entry per requested storey, in the order asked, and an empty request
    // gives an empty result.
    EXPECT_EQ(C::CollectSwitchLayers({0, 1}), (std::vector<API_AttributeIndex>{layer, layer}));
    EXPECT_TRUE(C::CollectSwitchLayers({}).empty());
}

} // namespace
