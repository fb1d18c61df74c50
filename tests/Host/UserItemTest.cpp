#include "Host/DialogResources.hpp"
#include "Support/TempEnv.hpp"
#include "api/DG.hpp"
#include "api/Image.hpp"
#include "api/NewDisplay.hpp"
#include "dg/UserItemRaster.hpp"
#include "project/ResourceModule.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

namespace Fixture = Host::Fixture;

namespace {

constexpr const char* PreviewDialog = R"({"id": 32998, "name": "DLG_SolvanePrevia", "kind": "modal", "size": [400, 300],
  "items": [{"type": "button", "rect": [300, 260, 80, 24], "text": "OK"},
            {"type": "userItem", "rect": [10, 40, 320, 210]},
            {"type": "realEdit", "rect": [340, 40, 50, 20], "min": 0, "max": 10},
            {"type": "icon", "rect": [2, 2, 140, 30], "icon": 10202}]})";

class PreviewDialog_ : public DG::ModalDialog,
                       public DG::ButtonItemObserver,
                       public DG::UserItemObserver,
                       public DG::RealEditObserver,
                       public DG::CompoundItemObserver {
public:
    PreviewDialog_()
        : DG::ModalDialog(HostGetOwnResourceModule(), 32998), ok(*this, 1), preview(*this, 2), zoom(*this, 3) {
        AttachToAllItems(*this);
    }
    ~PreviewDialog_() override { DetachFromAllItems(*this); }

    void ButtonClicked(const DG::ButtonClickEvent&) override { PostCloseRequest(Accept); }
    void UserItemUpdate(const DG::UserItemUpdateEvent& e) override {
        events.push_back("update");
        NewDisplay::UserItemUpdateNativeContext context(e);
        context.SetForeColor({255, 0, 0});
        context.SetLineWidth(1.5);
        context.MoveTo(0, 0);
        context.LineTo(float(10 * scale), 0);
        const std::uint8_t pixel[4] = {1, 2, 3, 255};
        context.DrawImage(NewDisplay::NativeImage(1, 1, 32, pixel), 5, 6);
        context.DrawImage(NewDisplay::NativeImage(1, 1, 24, pixel), 5, 6); // not 32 bits: nothing drawn
    }
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& e, bool* processed) override {
        events.push_back("down " + std::to_string(int(e.GetPosition().x)) + (e.IsRightButton() ? " right" : ""));
        *processed = true;
    }
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& e, bool*) override {
        events.push_back("move " + std::to_string(int(e.GetPosition().x)));
        scale = 2;
        preview.Redraw();
        events.push_back("asked");
    }
    void UserItemMouseUp(const DG::UserItemMouseUpEvent&, bool*) override { events.push_back("up"); }
    void UserItemMouseExited(const DG::UserItemMouseExitEvent&) override { events.push_back("exit"); }
    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent& e, bool*) override {
        events.push_back("wheel in " + std::to_string(e.GetSource()->GetId()));
    }
    void ItemWheelTracked(const DG::ItemWheelTrackEvent& e, bool*) override {
        events.push_back("wheel " + std::to_string(e.GetYTrackValue()));
    }
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent&, bool*) override { events.push_back("wheel out"); }

    DG::Button ok;
    DG::UserItem preview;
    DG::RealEdit zoom;
    int scale = 1;
    std::vector<std::string> events;
};

class UserItemTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        HostTest::UseDialogResources(temp.root, 32998, PreviewDialog);
    }
    void TearDown() override { Host::SetResourceFolder({}); }
    TestSupport::TempEnv temp;
};

TEST_F(UserItemTest, UpdatesComeAfterTheEventAndRecordTheDrawing) {
    std::string error;
    ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32998, "actions": [
        {"item": 2, "mouseDown": [12, 30], "button": "right"}, {"item": 2, "mouseMove": [40, 30]},
        {"item": 2, "mouseUp": [40, 30]}, {"item": 2, "mouseExit": true},
        {"item": 2, "wheel": -1, "at": [160, 105]}, {"item": 3, "wheel": 2}, {"press": 1}]}]})",
                                    error))
        << error;
    PreviewDialog_ dialog;
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.events,
              (std::vector<std::string>{"update", "down 12 right", "move 40", "asked", "update", "up", "exit",
                                        "wheel in 2", "wheel -1", "wheel out", "wheel in 3", "wheel 2", "wheel out"}));
    const Host::ItemState* preview = dialog.State().Item(2);
    ASSERT_EQ(preview->drawing.size(), 5u);
    EXPECT_EQ(preview->drawing[0].kind, Host::DrawOp::Color);
    EXPECT_EQ(preview->drawing[0].r, 255);
    EXPECT_EQ(preview->drawing[1].x, 1.5);
    EXPECT_EQ(preview->drawing[3].kind, Host::DrawOp::LineTo);
    EXPECT_EQ(preview->drawing[3].x, 20.0); // drawn again after the move, at the new scale
    EXPECT_EQ(preview->drawing[4].kind, Host::DrawOp::Image);
    EXPECT_EQ(preview->drawing[4].imageBytes, (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(preview->updates, 2);
    EXPECT_TRUE(Fixture::User().faults.empty());
}

TEST_F(UserItemTest, MouseActionsNeedAUserItem) {
    const struct {
        const char* action;
        const char* why;
    } cases[] = {
        {R"({"item":1,"mouseDown":[1,1]})", "o item 1 do diálogo 32998 é button, e \"mouseDown\" vale para userItem"},
        {R"({"item":4,"wheel":1})", "o item 4 do diálogo 32998 é icon, e \"wheel\" vale para button, iconButton, "
                                    "realEdit, lengthEdit, posIntEdit ou userItem"},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(
            std::string(R"({"dialogs": [{"dialog": 32998, "actions": [)") + c.action + R"(, {"press": 1}]}]})", error));
        PreviewDialog_ dialog;
        EXPECT_FALSE(dialog.Invoke()) << c.action;
        EXPECT_EQ(Fixture::User().refusal, std::string("resposta inutilizável em dialogs[0].actions[0] ") + c.action +
                                               ": " + c.why + " (veja solvane dialogs 32998)");
    }
}

} // namespace

namespace {

TEST_F(UserItemTest, DisplayListCanBeLookedAtAsPng) {
    PreviewDialog_ dialog;
    EXPECT_TRUE(dialog.Invoke());
    auto file = temp.root / "previa.png";
    std::string error;
    ASSERT_TRUE(Host::SaveUserItemPng(*dialog.State().Item(2), file, error)) << error;
    GX::Image* image = nullptr;
    ASSERT_EQ(GX::ImageFromFile(file, image), NoError);
    EXPECT_EQ(GX::ImageWidth(image), 320);
    EXPECT_EQ(GX::ImageHeight(image), 210);
    GX::PixMap* pixels = GX::ImageToPixMap(image);
    GX::Pixel p;
    ASSERT_TRUE(GX::GetPixel(pixels, 5, 0, p)); // on the red line
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 0);
    ASSERT_TRUE(GX::GetPixel(pixels, 5, 6, p)); // the image's pixel
    EXPECT_EQ(p.red, 3);
    EXPECT_EQ(p.blue, 1);
    ASSERT_TRUE(GX::GetPixel(pixels, 100, 100, p)); // background
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.blue, 255);
    GX::DeletePixMap(pixels);
    GX::DeleteImage(image);
    EXPECT_FALSE(Host::SaveUserItemPng(*dialog.State().Item(1), file, error));
}

} // namespace
