/*
 * Checks which objects CollectSwitches accepts as switches of a storey. Of the four switches
 * placed on one layer, only the one at position 0, with every module parameter present and on the
 * storey asked for, is expected back, with its values read through. Box size is expected to be
 * truncated toward zero: 2.9 gives 2 and -1.5 gives -1.
 */
#include "Simulation/SwitchObjects.hpp"
#include "Documentation/DocumentationFixtures.hpp"

#include <gtest/gtest.h>

using namespace Kandelor;
using namespace DocumentationTest;
namespace Fixture = Host::Fixture;

TEST(SwitchObjects, WhatCountsAsASwitchOfTheStorey) {
    Fixture::ResetHost();
    Fixture::AddStorey(0, 0.0, "Térreo");
    Fixture::AddStorey(1, 3.0, "Superior");
    const API_AttributeIndex layer = Fixture::AddLayer("Interruptores");
    const API_Guid ok =
        AddSwitch({.boxSize = 2.9, .plateType = 2, .keys = {{0, "a"}, {4, "b"}}, .x = 1, .y = 2, .layer = layer});
    AddSwitch({.position = 1, .layer = layer});                // not on its position 0
    AddSwitch({.withoutPotencyF = true, .layer = layer});      // a module incomplete
    AddSwitch({.boxSize = -1.5, .storey = 1, .layer = layer}); // another storey
    const auto switches = Commands::CollectSwitches(0);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].guid, ok);
    EXPECT_EQ(switches[0].boxSize, 2);
    EXPECT_EQ(switches[0].plateType, 2);
    EXPECT_EQ(switches[0].modules[0].type, 4);
    EXPECT_EQ(switches[0].modules[0].circuit, "a");
    EXPECT_EQ(switches[0].modules[4].circuit, "b");
    EXPECT_EQ(switches[0].modules[1].type, 1);
    EXPECT_EQ(switches[0].modules[5].power, "100W");
    EXPECT_EQ(switches[0].x, 1.0);
    EXPECT_EQ(Commands::CollectSwitches(1).at(0).boxSize, -1);
    // One layer is listed per storey asked for, so two storeys give the same layer twice, and no
    // storeys give none.
    EXPECT_EQ(Commands::CollectSwitchLayers({0, 1}), (std::vector<std::int32_t>{layer, layer}));
    EXPECT_TRUE(Commands::CollectSwitchLayers({}).empty());
    EXPECT_EQ(Commands::ModuleParameterName("Potency", 5), "PotencyF");
}
