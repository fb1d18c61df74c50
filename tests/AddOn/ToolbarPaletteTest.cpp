#include "AddOn/ToolbarPalette.hpp"
#include "AddOn/AddOnMain.hpp"
#include "Support/TempEnv.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;

namespace {

class ToolbarPaletteTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        ASSERT_EQ(K::RegisterToolbarPalette(), NoError);
    }
    void TearDown() override {
        K::UnregisterToolbarPalette();
        Fixture::ResetHost();
    }
    static Host::PanelState* Palette() { return Fixture::FindPalette(K::ToolbarPaletteGuid()); }
    static bool AskVisible() {
        bool visible = true;
        Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_IsPaletteVisible,
                                 reinterpret_cast<std::intptr_t>(&visible));
        return visible;
    }
    TestSupport::TempEnv temp;
};

TEST_F(ToolbarPaletteTest, ToggleShowsHidesAndKeepsTheInstance) {
    EXPECT_FALSE(AskVisible()); // never shown yet
    EXPECT_EQ(Palette(), nullptr);
    K::ToggleToolbarPalette();
    Host::PanelState* first = Palette();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->lastShowPosition, -32768);
    EXPECT_EQ(first->bringToFrontCalls, 1);
    EXPECT_EQ(first->title, "Solvane");
    EXPECT_TRUE(first->processingEvents);
    EXPECT_TRUE(AskVisible());
    K::ToggleToolbarPalette();
    EXPECT_FALSE(first->visible);
    K::ToggleToolbarPalette();
    EXPECT_EQ(Palette(), first);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(Fixture::Registry().keepInMemoryCalls, 1);
    EXPECT_TRUE(Fixture::Registry().keepInMemory);
}

TEST_F(ToolbarPaletteTest, HostHideAndShowMessages) {
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_OpenPalette);
    ASSERT_NE(Palette(), nullptr); // message 6 creates it
    EXPECT_TRUE(Palette()->visible);

    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_HidePalette_Begin);
    EXPECT_FALSE(Palette()->visible);
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_HidePalette_End);
    EXPECT_TRUE(Palette()->visible);

    K::ToggleToolbarPalette(); // hidden by the user
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_HidePalette_Begin);
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_HidePalette_End);
    EXPECT_FALSE(Palette()->visible);

    K::ToggleToolbarPalette();
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_DisableItems_Begin);
    EXPECT_FALSE(Palette()->itemsEnabled);
    EXPECT_FALSE(Host::UserPress(*Palette(), 11));
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_DisableItems_End);
    EXPECT_TRUE(Palette()->itemsEnabled);
    Host::SendPaletteMessage(K::ToolbarPaletteReference(), APIPalMsg_ClosePalette);
    EXPECT_FALSE(Palette()->visible);
    EXPECT_EQ(Host::SendPaletteMessage(K::ToolbarPaletteReference(), 99), NoError);
}

TEST_F(ToolbarPaletteTest, CloseBoxHidesAndTheCommandShowsTheSameButtonsAgain) {
    K::ToggleToolbarPalette();
    Host::PanelState* palette = Palette();
    ASSERT_TRUE(Host::UserClose(*palette));
    EXPECT_FALSE(palette->visible);
    EXPECT_EQ(Palette(), palette);
    K::ToggleToolbarPalette();
    EXPECT_TRUE(palette->visible);
    EXPECT_EQ(palette->itemObjects.size(), 18u);
}

TEST_F(ToolbarPaletteTest, ButtonsShowTheirIconsAndRunTheirCommands) {
    for (bool dark : {false, true}) {
        K::UnregisterToolbarPalette();
        Fixture::SetDarkMode(dark);
        K::ShowToolbarPalette();
        Host::PanelState* palette = Palette();
        ASSERT_NE(palette, nullptr);
        ASSERT_EQ(palette->items.size(), 23u);
        for (const auto& row : K::ToolbarButtonTable) {
            const Host::ItemState* item = palette->Item(std::int16_t(row.item));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->type, "iconButton");
            EXPECT_EQ(item->icon, row.iconId + (dark ? 100 : 0)) << row.item;
            EXPECT_FALSE(item->tooltip.empty());
        }
        EXPECT_EQ(palette->Item(1)->icon, dark ? 10122 : 10022);
    }
    Fixture::ClearReport();
    ASSERT_TRUE(Host::UserPress(*Palette(), 11));
    // The plan calculation ran: an empty project has no Zone to calculate.
    ASSERT_FALSE(Fixture::ReportLines().empty());
    EXPECT_NE(Fixture::ReportLines().back().text.find("Nenhuma Zona para calcular"), std::string::npos);
    EXPECT_FALSE(Host::UserPress(*Palette(), 3)); // a separator is no button
}

TEST_F(ToolbarPaletteTest, ResourceLaysTheButtonsOutInGroups) {
    K::ShowToolbarPalette();
    Host::PanelState* p = Palette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->height, 28);
    std::int32_t previousRight = 0;
    bool afterSeparator = false;
    for (std::size_t i = 0; i < p->items.size(); ++i) {
        const auto& item = p->items[i];
        if (item.type == "separator") {
            EXPECT_EQ(item.rect.left, previousRight + 5);
            EXPECT_EQ(item.rect.top, 5);
            EXPECT_EQ(item.rect.width, 2);
            EXPECT_EQ(item.rect.height, 18);
            previousRight = item.rect.left + 2;
            afterSeparator = true;
            continue;
        }
        EXPECT_EQ(item.rect.top, 1);
        EXPECT_EQ(item.rect.width, 26);
        EXPECT_EQ(item.rect.height, 26);
        if (i == 0)
            EXPECT_EQ(item.rect.left, 1);
        else if (afterSeparator)
            EXPECT_EQ(item.rect.left, previousRight + 4);
        else
            EXPECT_EQ(item.rect.left, previousRight - 26 + 28);
        previousRight = item.rect.left + 26;
        afterSeparator = false;
    }
    EXPECT_EQ(p->width, previousRight + 1);
}

} // namespace
