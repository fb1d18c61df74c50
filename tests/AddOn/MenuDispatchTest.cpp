#include "AddOn/AddOnMain.hpp"
#include "AddOn/CommandFunctions.hpp"
#include "AddOn/MenuCommands.hpp"
#include "AddOn/ToolbarPalette.hpp"
#include "Support/TempEnv.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;

namespace {

struct Route {
    std::int32_t menu;
    std::int32_t item;
    std::int16_t command;
    K::CommandFunction function;
};

const Route Routes[] = {
    {32531, 1, 32520, K::Commands::ToggleCatalogPalette},
    {32531, 2, 32519, K::Commands::ExportCatalogPackages},
    {32530, 1, 32504, K::Commands::ImportLuminaireFromSketchUp},
    {32530, 2, 32503, K::Commands::AddIesToSelectedObject},
    {32530, 3, 32513, K::Commands::ConvertPolylinesToLinear},
    {32530, 4, 32514, K::Commands::EmbedSlabOperatorInLuminaire},
    {32532, 1, 32521, K::Commands::DistributeLuminaires},
    {32533, 1, 32505, K::Commands::CalculateLighting},
    {32533, 2, 32507, K::Commands::CalculateSectionPlane},
    {32533, 3, 32509, K::Commands::CalculateInteriorElevationWalls},
    {32533, 4, 32511, K::Commands::InsertUgrObserver},
    {32533, 5, 32508, K::Commands::EditEngineSettings},
    {32536, 1, 32516, K::Commands::ChangePlanSymbols},
    {32536, 2, 32517, K::Commands::ManageCircuits},
    {32536, 3, 32515, K::Commands::DimensionLuminaires},
    {32534, 1, 32512, K::Commands::LuminaireScheduleSheet},
    {32534, 2, 32510, K::Commands::UgrTableSheet},
    {32534, 3, 32518, K::Commands::GenerateLightingViews},
    {32535, 1, 32523, K::ToggleToolbarPalette},
    {32535, 2, 32500, K::Diagnostics::DiagnoseSelectedLuminaires},
    {32535, 3, 32501, K::Diagnostics::CreateTestLayer},
    {32535, 4, 32502, K::Diagnostics::ReportRadianceInstallation},
    {32535, 5, 32506, K::Diagnostics::DiagnoseActiveSection},
};

class MenuDispatchTest : public testing::Test {
protected:
    void SetUp() override { Fixture::ResetHost(); }
    void TearDown() override {
        K::UnregisterToolbarPalette();
        Fixture::ResetHost();
    }
    TestSupport::TempEnv temp;
};

TEST_F(MenuDispatchTest, EveryMenuItemReachesItsCommandInBothModes) {
    for (const Route& r : Routes) {
        for (std::int32_t offset : {0, 1000}) {
            std::int16_t id = K::MenuCommandId(r.menu + offset, r.item);
            EXPECT_EQ(id, r.command) << r.menu + offset << ":" << r.item;
            EXPECT_EQ(K::CommandFunctionFor(id), r.function) << r.command;
        }
    }
    EXPECT_EQ(std::size(Routes), 23u);
}

TEST_F(MenuDispatchTest, ItemsOutsideTheMenusReachNothing) {
    for (const auto& row : K::MenuCommandTable) {
        for (std::int32_t offset : {0, 1000}) {
            EXPECT_EQ(K::MenuCommandId(row.menuResId + offset, 0), 0);
            EXPECT_EQ(K::MenuCommandId(row.menuResId + offset, row.itemCount + 1), 0);
            EXPECT_EQ(K::MenuCommandId(row.menuResId + offset, -1), 0);
        }
    }
    for (std::int32_t menu : {0, 32529, 32537, 33529, 33537, 34530, 31530})
        EXPECT_EQ(K::MenuCommandId(menu, 1), 0) << menu;
    for (std::int16_t id : {0, 32499, 32522, 32524, -1})
        EXPECT_EQ(K::CommandFunctionFor(id), nullptr) << id;

    K::DispatchCommand(0);
    K::DispatchCommand(32524);
    API_MenuParams params;
    params.menuItemRef = {32533, 6};
    EXPECT_EQ(K::MenuCommandHandler(&params), NoError);
    EXPECT_TRUE(Fixture::ReportLines().empty());
}

TEST_F(MenuDispatchTest, HandlerRunsTheCommandOnceAndAnswersZero) {
    ASSERT_EQ(K::RegisterToolbarPalette(), NoError);
    API_MenuParams params;
    params.menuItemRef = {33535, 1}; // dark copy of the toolbar menu, whatever the current mode
    EXPECT_EQ(K::MenuCommandHandler(&params), NoError);
    Host::PanelState* palette = Fixture::FindPalette(K::ToolbarPaletteGuid());
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->visible);
    EXPECT_EQ(palette->showCalls, 1);
    params.menuItemRef = {32535, 1};
    EXPECT_EQ(K::MenuCommandHandler(&params), NoError);
    EXPECT_FALSE(palette->visible);
}

TEST_F(MenuDispatchTest, UnavailableCommandsEachSayOneLine) {
    for (std::int16_t id : K::UnavailableCommandIds()) {
        Fixture::ClearReport();
        ASSERT_NE(K::CommandFunctionFor(id), nullptr) << id;
        K::DispatchCommand(id);
        ASSERT_EQ(Fixture::ReportLines().size(), 1u) << id;
        EXPECT_NE(Fixture::ReportLines()[0].text.find("não está disponível nesta versão"), std::string::npos);
        EXPECT_TRUE(Fixture::ReportLines()[0].alert);
    }
}

class StartUpTest : public MenuDispatchTest {
protected:
    GSErrCode Register() {
        Fixture::SetAddOnPhase(Host::AddOnPhase::RegisterInterface);
        return K::RegisterInterface();
    }
    GSErrCode Init() {
        Fixture::SetAddOnPhase(Host::AddOnPhase::Initialize);
        GSErrCode err = K::Initialize();
        Fixture::SetAddOnPhase(Host::AddOnPhase::Running);
        return err;
    }
};

TEST_F(StartUpTest, MenusAreRegisteredInTableOrderWithFlagOneOnlyOnTheToolbarMenu) {
    for (bool dark : {false, true}) {
        Fixture::ResetHost();
        Fixture::SetDarkMode(dark);
        ASSERT_EQ(Register(), NoError);
        ASSERT_EQ(Init(), NoError);
        const auto& menus = Fixture::Registry().menus;
        const std::int32_t order[] = {32531, 32530, 32532, 32533, 32536, 32534, 32535};
        ASSERT_EQ(menus.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(menus[i].menuResID, order[i] + (dark ? 1000 : 0));
            EXPECT_EQ(menus[i].flags, order[i] == 32535 ? 1 : 0);
            EXPECT_EQ(menus[i].promptResID, 0);
            EXPECT_EQ(menus[i].position, 0);
            EXPECT_EQ(menus[i].handler, &K::MenuCommandHandler);
        }
        EXPECT_EQ(Fixture::Registry().eventMask, 5);
        ASSERT_EQ(Fixture::Registry().palettes.size(), 2u);
        EXPECT_EQ(Fixture::Registry().palettes[0].guid, K::CatalogPaletteGuid());
        EXPECT_EQ(Fixture::Registry().palettes[0].reference, std::int32_t(0xF7272F98u));
        EXPECT_EQ(Fixture::Registry().palettes[1].reference, std::int32_t(0xB925BCCEu));
        EXPECT_EQ(Fixture::Registry().palettes[1].flags, 1015);
        // Through the host's menu callback, dark ids included.
        EXPECT_EQ(Host::InvokeMenuHandler(32535 + (dark ? 1000 : 0), 1), NoError);
        EXPECT_NE(Fixture::FindPalette(K::ToolbarPaletteGuid()), nullptr);
        K::FreeData();
        EXPECT_EQ(Fixture::FindPalette(K::ToolbarPaletteGuid()), nullptr);
        EXPECT_EQ(Fixture::Registry().unregisteredPalettes,
                  (std::vector<std::int32_t>{std::int32_t(0xB925BCCEu), std::int32_t(0xF7272F98u)}));
    }
}

TEST_F(StartUpTest, ARefusedMenuEndsRegistration) {
    Fixture::SwitchOff("HostRegisterMenu");
    EXPECT_EQ(Register(), APIERR_NOTOFFERED);
    EXPECT_TRUE(Fixture::Registry().menus.empty());
    Fixture::SwitchOff("HostRegisterMenu", false);
    Fixture::SetAddOnPhase(Host::AddOnPhase::Running);
    EXPECT_EQ(K::RegisterInterface(), APIERR_REFUSEDCMD); // only during its own phase
}

TEST_F(StartUpTest, ARefusedHandlerEndsInitializeBeforeEventsAndPalettes) {
    ASSERT_EQ(Register(), NoError);
    Fixture::SwitchOff("HostInstallMenuHandler");
    EXPECT_EQ(Init(), APIERR_NOTOFFERED);
    EXPECT_EQ(Fixture::Registry().eventHandler, nullptr);
    EXPECT_TRUE(Fixture::Registry().palettes.empty());
}

TEST_F(StartUpTest, CatalogRegistrationFailureSkipsTheToolbarPalette) {
    ASSERT_EQ(Register(), NoError);
    Fixture::FailPaletteRegistration(K::CatalogPaletteGuid(), APIERR_GENERAL);
    EXPECT_EQ(Init(), APIERR_GENERAL);
    EXPECT_TRUE(Fixture::Registry().palettes.empty());
    EXPECT_NE(Fixture::Registry().eventHandler, nullptr);
    // Menus work, and the toolbar command still creates and shows the palette.
    EXPECT_EQ(Host::InvokeMenuHandler(32535, 1), NoError);
    ASSERT_NE(Fixture::FindPalette(K::ToolbarPaletteGuid()), nullptr);
    EXPECT_TRUE(Fixture::FindPalette(K::ToolbarPaletteGuid())->visible);
}

TEST_F(StartUpTest, FreeDataWithoutPalettesShownDeletesNothing) {
    ASSERT_EQ(Register(), NoError);
    ASSERT_EQ(Init(), NoError);
    EXPECT_EQ(K::FreeData(), NoError);
    EXPECT_TRUE(Fixture::Registry().palettes.empty());
    EXPECT_EQ(Fixture::Registry().unregisteredPalettes.size(), 2u);
}

TEST_F(StartUpTest, CheckEnvironmentNamesTheAddOn) {
    API_EnvirParams envir;
    EXPECT_EQ(K::CheckEnvironment(&envir), APIAddon_Normal);
    EXPECT_EQ(envir.addOnInfo.name.ToCStr(GS::CC_UTF8), "Solvane");
    EXPECT_EQ(envir.addOnInfo.description.ToCStr(GS::CC_UTF8),
              "Simulacao de iluminacao com Radiance e curvas isolux na Planta Baixa");
}

} // namespace
