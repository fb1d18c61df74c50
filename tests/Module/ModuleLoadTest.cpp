// Loads the built add-on module as the program does and runs it through the host.

#include "Support/TempEnv.hpp"
#include "api/Folders.hpp"
#include "project/AddOnLoader.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

const std::filesystem::path Module = SOLVANE_BINARY_DIR "/Solvane.so";
const GS::Guid ToolbarGuid = *GS::ParseGuid("3E9A6C21-5B7D-4F08-8C3E-91D2A4B6F158");

class ModuleLoadTest : public testing::Test {
protected:
    void SetUp() override { Fixture::ResetHost(); }
    void TearDown() override { Host::UnloadAddOn(); }
    TestSupport::TempEnv temp;
};

TEST_F(ModuleLoadTest, StartsRunsCommandsAndUnloads) {
    for (bool dark : {false, true}) {
        Fixture::ResetHost();
        Fixture::SetDarkMode(dark);
        std::string error;
        ASSERT_TRUE(Host::LoadAddOn(Module, error)) << error;
        Host::StartupResult started = Host::StartAddOn();
        ASSERT_TRUE(started.loaded) << started.error;
        EXPECT_EQ(started.addOnType, APIAddon_Normal);
        EXPECT_EQ(started.registerInterface, NoError);
        EXPECT_EQ(started.initialize, NoError);
        EXPECT_EQ(Host::AddOnEnvironment().addOnInfo.name.ToCStr(), "Solvane");
        ASSERT_EQ(Fixture::Registry().menus.size(), 7u);
        EXPECT_EQ(Fixture::Registry().menus[0].menuResID, dark ? 33531 : 32531);
        EXPECT_EQ(Fixture::Registry().palettes.size(), 2u);
        IO::Location own;
        ASSERT_EQ(HostGetOwnLocation(&own), NoError);
        std::filesystem::path ownPath;
        own.ToPath(&ownPath);
        EXPECT_EQ(std::filesystem::canonical(ownPath), std::filesystem::canonical(Module));

        EXPECT_EQ(Host::InvokeMenuHandler(dark ? 33535 : 32535, 1), NoError);
        ASSERT_NE(Fixture::FindPalette(ToolbarGuid), nullptr);
        EXPECT_EQ(Fixture::FindPalette(ToolbarGuid)->Item(1)->icon, dark ? 10122 : 10022);
        EXPECT_TRUE(Fixture::FindPalette(ToolbarGuid)->visible);
        EXPECT_TRUE(Host::RunAddOnCommand(32523));
        EXPECT_FALSE(Fixture::FindPalette(ToolbarGuid)->visible);
        EXPECT_FALSE(Host::RunAddOnCommand(1));
        EXPECT_FALSE(Host::RunAddOnCommand(32522));

        Host::UnloadAddOn();
        EXPECT_FALSE(Host::AddOnLoaded());
        EXPECT_EQ(Fixture::FindPalette(ToolbarGuid), nullptr); // FreeData deleted it
    }
}

TEST_F(ModuleLoadTest, RefusesWhatIsNotAnAddOn) {
    std::string error;
    EXPECT_FALSE(Host::LoadAddOn(temp.root / "missing.so", error));
    EXPECT_NE(error.find("missing.so"), std::string::npos);
    EXPECT_FALSE(Host::LoadAddOn(SOLVANE_BINARY_DIR "/libsolvane_host.so", error));
    EXPECT_NE(error.find("pontos de entrada"), std::string::npos);
}

} // namespace
