// The plan symbol a user gives a luminaire with "Simbolos em planta..." is what the plan shows: the host draws a
// placed part by its 2D script, at the scale of the drawing.

#include "AddOn/CommandFunctions.hpp"
#include "Support/TempEnv.hpp"

#include "api/Elements.hpp"
#include "api/Image.hpp"
#include "project/ProjectFile.hpp"
#include "render/Render.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Fixture = Host::Fixture;

namespace {

constexpr double PixelsPerMm = 20.0;
// The office's first downlight of the calculable sample (SV-DL-25).
const char* const OfficeLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";

class PlanSymbolView : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::ResetLibrary();
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", error)) << error;
        lamp = APIGuidFromString(OfficeLamp);
    }
    void TearDown() override { Fixture::ResetHost(); }

    // Gives the lamp built-in symbol `id` (its gallery cell on the first page) at 8 mm on paper.
    void ChooseSymbol(int id) {
        Fixture::Select({lamp});
        const std::string cell =
            "[" + std::to_string((id % 6) * 87 + 43) + ", " + std::to_string((id / 6) * 87 + 43) + "]";
        std::string error;
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32700, "actions": [{"item": 2, "mouseDown": )" +
                                            cell + R"(}, {"item": 8, "value": 8.0}, {"press": 17}]}]})",
                                        error))
            << error;
        Kandelor::Commands::ChangePlanSymbols();
    }

    // The plan at 1:100 as a picture; the drawing's top left corner is the walls' (-0.2, 4.2).
    struct Plan {
        GX::PixMap* pixels = nullptr;
        Host::Render::Box lamp;
        ~Plan() { GX::DeletePixMap(pixels); }
        // Darkness of the pixel at a model point: 0 white, 255 black.
        int Dark(double x, double y) const {
            GX::Pixel p;
            GX::GetPixel(pixels, int(std::lround(((x + 0.2) * 10 + 10) * PixelsPerMm)),
                         int(std::lround(((4.2 - y) * 10 + 10) * PixelsPerMm)), p);
            return 255 - std::min({int(p.red), int(p.green), int(p.blue)});
        }
    };
    void Draw(Plan& plan) {
        Host::Render::Request request;
        request.pixelsPerMillimetre = PixelsPerMm;
        const auto file = temp.root / "planta.png";
        std::string error;
        ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
        GX::Image* image = nullptr;
        ASSERT_EQ(GX::ImageFromFile(file, image), NoError);
        plan.pixels = GX::ImageToPixMap(image);
        GX::DeleteImage(image);
        const std::optional<Host::Render::Box> box = Host::Render::DrawnBox(request, lamp);
        ASSERT_TRUE(box);
        plan.lamp = *box;
    }

    TestSupport::TempEnv temp;
    API_Guid lamp;
};

TEST_F(PlanSymbolView, TwoChoicesOfTheSameLampDrawTheirOwnSymbols) {
    // "Quadrado": an outline of -0.8..0.8 symbol units, a unit being half the size on paper: 8 mm at 1:100 is a
    // square of 0.64 m, empty inside.
    ChooseSymbol(6);
    Plan square;
    Draw(square);
    const double cx = (square.lamp.minX + square.lamp.maxX) / 2, cy = (square.lamp.minY + square.lamp.maxY) / 2;
    EXPECT_NEAR(square.lamp.maxX - square.lamp.minX, 0.64, 0.005);
    EXPECT_NEAR(square.lamp.maxY - square.lamp.minY, 0.64, 0.005);
    for (auto [dx, dy] : {std::pair{0.32, 0.0}, {-0.32, 0.0}, {0.0, 0.32}, {0.0, -0.32}, {0.32, 0.2}})
        EXPECT_GT(square.Dark(cx + dx, cy + dy), 100) << dx << " " << dy;
    EXPECT_LT(square.Dark(cx, cy), 60);                   // nothing crosses the middle
    EXPECT_LT(square.Dark(cx + 0.2828, cy + 0.2828), 60); // no circle of the former symbol

    // "Círculo cheio": a disc of radius 1 unit, 0.4 m, filled with the symbol's pen.
    ChooseSymbol(3);
    Plan disc;
    Draw(disc);
    EXPECT_NEAR(disc.lamp.maxX - disc.lamp.minX, 0.8, 0.005);
    EXPECT_NEAR((disc.lamp.minX + disc.lamp.maxX) / 2, cx, 1e-6);
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.25, 0.0}, {-0.2, 0.2}})
        EXPECT_GT(disc.Dark(cx + dx, cy + dy), 200) << dx << " " << dy;
    EXPECT_LT(disc.Dark(cx + 0.36, cy + 0.36), 60); // outside the disc, inside the former square's corner
    // The lighting views' 1:25 keeps the symbol 8 mm on paper: a disc of 0.2 m.
    Host::Render::Request views;
    views.scale = 25;
    const std::optional<Host::Render::Box> small = Host::Render::DrawnBox(views, lamp);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->maxX - small->minX, 0.2, 0.002);
}

} // namespace
