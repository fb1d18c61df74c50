/*
 * Tests the light-source placement dialog, AddIesDialog: the texts it fills from the IES file and
 * the object body, the three preview drawings, zoom and pan by scripted pointer events, its grid
 * and length labels, and the values it remembers between uses. Script queues actions for dialog
 * 32600, which Invoke then plays. In these tests press 36 ends with Invoke returning false and
 * press 35 with true. SetUp and TearDown both reset the host and forget remembered values, so no
 * test starts from another's accepted values.
 */
#include "NewLightSources/CommandFixture.hpp"

#include "LightSources/AddIesDialog.hpp"
#include "LightSources/IesFileChoice.hpp"

#include "Support/TempEnv.hpp"
#include "dg/UserItemRaster.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace K = Kandelor;
namespace Fixture = Host::Fixture;
using K::Commands::AddIesDialog;

namespace {

using NewLightSourcesTest::ReadTestIes;

// A downlight body 0.2 x 0.2 x 0.1 m standing on the object origin.
K::Commands::PreviewMesh DownlightBody() {
    K::Commands::PreviewMesh preview;
    auto& m = preview.mesh;
    // The bits of i choose each corner: bit 0 gives x = plus or minus 0.1, bit 1 gives y, and bit
    // 2 gives z = 0 or 0.1.
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back({(i & 1) ? 0.1 : -0.1, ((i >> 1) & 1) ? 0.1 : -0.1, ((i >> 2) & 1) ? 0.1 : 0.0});
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Each quad is split into two triangles sharing its first corner, giving 12 triangles for the
    // six faces.
    for (const auto& q : quads) {
        m.triangles.push_back({q[0], q[1], q[2]});
        m.triangles.push_back({q[0], q[2], q[3]});
    }
    return preview;
}

std::string Text(const AddIesDialog& dialog, std::int16_t item) {
    return dialog.State().Item(item)->text;
}

class PlacementDialogTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        AddIesDialog::ForgetRememberedValues();
    }
    void TearDown() override {
        Fixture::ResetHost();
        AddIesDialog::ForgetRememberedValues();
    }
    void Script(const std::string& actions) {
        std::string error;
        // The actions are spliced into the answers document as raw JSON, so they must already be a
        // valid array.
        ASSERT_TRUE(Fixture::SetAnswers(R"({"dialogs": [{"dialog": 32600, "actions": )" + actions + "}]}", error))
            << error;
    }
    // The pixel of a model point given by its two coordinates along the preview's axes.
    static std::pair<int, int> PixelOf(const AddIesDialog::PreviewViewState& s, double u, double v) {
        // Maps model coordinates to a pixel: origin plus u and v times the axis vectors, floored.
        // For example, origin (100, 80), axis U (500, 0) and axis V (0, -500) put u = 0.06, v = 0
        // at pixel (130, 80).
        return {int(std::floor(s.originX + u * s.axisUX + v * s.axisVX)),
                int(std::floor(s.originY + u * s.axisUY + v * s.axisVY))};
    }
    static bool ColourNear(const Host::UserItemPixels& pixels, std::pair<int, int> at, std::array<std::uint8_t, 3> rgb,
                           int radius = 3) {
        // Looks for an exact colour match in a square of side 2 * radius + 1 around the pixel,
        // allowing for strokes a pixel or two off the exact point.
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (pixels.At(at.first + dx, at.second + dy) == rgb)
                    return true;
        return false;
    }
    Host::UserItemPixels Raster(const AddIesDialog& dialog, std::int16_t item, const std::string& name) {
        Host::UserItemPixels pixels;
        std::string error;
        EXPECT_TRUE(Host::RasteriseUserItem(*dialog.State().Item(item), pixels, error)) << error;
        // Kept beside the build for a person to look at.
        const auto folder = std::filesystem::path(SOLVANE_BINARY_DIR) / "previews";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(Host::SaveUserItemPng(*dialog.State().Item(item), folder / (name + ".png"), error)) << error;
        return pixels;
    }

    TestSupport::TempEnv temp;
};

// Colours the previews are checked for: red for the curve's peak, blue for the opening, green for
// the beam axis, orange for C0 in plan and brown for the ceiling.
constexpr std::array<std::uint8_t, 3> Red{210, 40, 40}, Blue{30, 90, 220}, Green{0, 140, 0}, Orange{230, 130, 0},
    Brown{140, 90, 40};

TEST_F(PlacementDialogTest, FilledFromTheFileAndTheBody) {
    const auto photometry = ReadTestIes("cu-3.ies");
    AddIesDialog dialog("Downlight", "cu-3.ies", photometry, {"a", "b"}, "Downlight - cu-3", DownlightBody());
    EXPECT_EQ(Text(dialog, 5), "Objeto de origem: Downlight");
    EXPECT_EQ(Text(dialog, 6), "Arquivo IES: cu-3.ies");
    EXPECT_EQ(Text(dialog, 7), "No arquivo: fabricante RAB LIGHTING INC.     catálogo -");
    const double flux = K::Photometry::TotalLuminousFlux(photometry);
    // Efficacy is the table flux divided by the 97.2 W input, both rounded to whole numbers as the
    // dialog shows them.
    EXPECT_EQ(Text(dialog, 8),
              "Fluxo (da tabela): " + std::to_string(int(std::lround(flux))) + " lm     Pico: 4917 cd" +
                  "     Potencia: 97.2 W     Eficacia: " + std::to_string(int(std::lround(flux / 97.2))) + " lm/W");
    EXPECT_EQ(Text(dialog, 9), "Tabela: 37 x 25 angulos     Abertura declarada: 160 x 210 x 0 mm     Avisos: 2");
    EXPECT_EQ(Text(dialog, 11), "Downlight - cu-3");
    EXPECT_EQ(Text(dialog, 40), "Código de catálogo:");
    EXPECT_EQ(Text(dialog, 39), "RAB LIGHTING INC.");
    EXPECT_EQ(Text(dialog, 45), "ARBAY2-95");
    // Centre of the bottom face, in cm.
    EXPECT_DOUBLE_EQ(dialog.State().Item(15)->real, 0.0);
    EXPECT_DOUBLE_EQ(dialog.State().Item(17)->real, 0.0);
    // Item 13 starts at 0.8; the last test sets it and reads the change back as the maintenance
    // factor.
    EXPECT_DOUBLE_EQ(dialog.State().Item(13)->real, 0.8);
    // With a body given, the Top button is enabled.
    EXPECT_TRUE(dialog.State().Item(20)->enabled);
    EXPECT_EQ(Text(dialog, 28), "Frente (X-Z)");
}

TEST_F(PlacementDialogTest, FluxOfTypeBAndARoundOpeningInFeet) {
    auto typeB = ReadTestIes("flood-typeB-1.ies");
    typeB.inputWatts = 50;
    AddIesDialog b("Refletor", "b.ies", typeB, {}, "x", {});
    EXPECT_EQ(Text(b, 8), "Fluxo: nao calculado (fotometria tipo A/B)     Potencia: 50.0 W");
    // With an empty body the dialog reports that no geometry was read, and the position buttons
    // are disabled.
    EXPECT_FALSE(b.State().Item(18)->enabled); // no body: Base, Centro, Topo are off
    EXPECT_EQ(Text(b, 27).rfind("Geometria do objeto nao lida", 0), 0u);

    auto round = ReadTestIes("cu-3.ies");
    // Units type 1 reads the sizes in feet. A negative width marks a round opening of diameter 0.3
    // ft, which is 91.44 mm, shown as 91. The height of 0.1 ft is 30.48 mm, shown as 30.
    round.unitsType = 1;
    round.width = -0.3;
    round.length = 0;
    round.height = 0.1;
    AddIesDialog r("Spot", "r.ies", round, {}, "x", {});
    EXPECT_EQ(Text(r, 9), "Tabela: 37 x 25 angulos     Abertura declarada: 0 x 91 x 30 mm (redonda)");
}

TEST_F(PlacementDialogTest, PreviewsDrawBodyCurveOpeningCentreAndCeilingWhereTheyBelong) {
    Script(R"([{"item": 47, "value": 3}, {"press": 36}])");
    AddIesDialog dialog("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    EXPECT_FALSE(dialog.Invoke());
    // Body 0.2 m at most, so the curve's peak is drawn 0.6 x 0.25 m from the centre.
    const double curve = 0.15;

    const auto& front = dialog.ViewState(0);
    ASSERT_TRUE(front.projectionValid);
    // X to the right and Z up in the front view.
    EXPECT_GT(front.axisUX, 0);
    EXPECT_LT(front.axisVY, 0);
    const auto f = Raster(dialog, 29, "frente");
    EXPECT_TRUE(ColourNear(f, PixelOf(front, 0, -curve), Red));     // the peak, straight down
    EXPECT_TRUE(ColourNear(f, PixelOf(front, 0.06, 0), Blue));      // the opening, 0.16 m along C0 = X
    // Half of the 0.16 m opening is 0.08 m, so 0.06 lies inside and 0.095 lies beyond it.
    EXPECT_FALSE(ColourNear(f, PixelOf(front, 0.095, 0), Blue, 1)); // ... and no wider
    EXPECT_TRUE(ColourNear(f, PixelOf(front, 0, -0.05), Green));    // the beam axis
    EXPECT_TRUE(ColourNear(f, PixelOf(front, -0.09, 0.03), Brown)); // ceiling at the flange depth
    // The ceiling line is drawn at 0.03 m above the origin, with nothing brown at 0.05.
    EXPECT_FALSE(ColourNear(f, PixelOf(front, -0.09, 0.05), Brown, 1));
    // A point inside the 0.1 m body must be shaded, neither the background grey nor white.
    const auto body = f.At(PixelOf(front, 0.07, 0.07).first, PixelOf(front, 0.07, 0.07).second);
    EXPECT_NE(body, (std::array<std::uint8_t, 3>{250, 250, 250})); // shaded body, not background
    EXPECT_NE(body, (std::array<std::uint8_t, 3>{255, 255, 255}));

    const auto& side = dialog.ViewState(1);
    const auto s = Raster(dialog, 31, "lateral");
    EXPECT_TRUE(ColourNear(s, PixelOf(side, 0, -curve), Red));
    // Half of 0.21 m is 0.105, so 0.09 along Y is still on the opening.
    EXPECT_TRUE(ColourNear(s, PixelOf(side, 0.09, 0), Blue)); // 0.21 m across, along Y
    EXPECT_TRUE(ColourNear(s, PixelOf(side, 0.09, 0.03), Brown));

    const auto& plan = dialog.ViewState(2);
    const auto p = Raster(dialog, 33, "planta");
    EXPECT_TRUE(ColourNear(p, PixelOf(plan, 0.06, 0), Orange));  // C0 along X
    EXPECT_TRUE(ColourNear(p, PixelOf(plan, 0.08, 0.05), Blue)); // corner side of the opening
    EXPECT_FALSE(ColourNear(p, PixelOf(plan, -0.09, 0.0), Brown, 5));
}

TEST_F(PlacementDialogTest, ZoomAboutThePointerKeepsTheModelPointUnderIt) {
    Script(R"([{"item": 29, "wheel": 1, "at": [200, 80]}, {"item": 29, "wheel": 1, "at": [200, 80]},
               {"item": 33, "wheel": -1, "at": [40, 150]}, {"press": 36}])");
    AddIesDialog dialog("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    // Model coordinates under a pixel before any zoom.
    auto modelAt = [](const AddIesDialog::PreviewViewState& s, double x, double y) {
        // Inverts PixelOf, without the floor, by solving the 2 x 2 system with Cramer's rule; d is
        // the determinant of the two axis vectors.
        const double d = s.axisUX * s.axisVY - s.axisVX * s.axisUY;
        const double dx = x - s.originX, dy = y - s.originY;
        return std::pair{(dx * s.axisVY - dy * s.axisVX) / d, (dy * s.axisUX - dx * s.axisUY) / d};
    };
    // Draw once without zoom to know the projection.
    AddIesDialog reference("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    Script(R"([{"press": 36}])");
    reference.Invoke();
    const auto [u0, v0] = modelAt(reference.ViewState(0), 200, 80);
    const auto [pu0, pv0] = modelAt(reference.ViewState(2), 40, 150);

    Script(R"([{"item": 29, "wheel": 1, "at": [200, 80]}, {"item": 29, "wheel": 1, "at": [200, 80]},
               {"item": 33, "wheel": -1, "at": [40, 150]}, {"press": 36}])");
    dialog.Invoke();
    const auto& front = dialog.ViewState(0);
    // Two wheel steps of 1.25 each give 1.25^2 = 1.5625. The model point under the pointer must
    // stay under it.
    EXPECT_DOUBLE_EQ(front.zoom, 1.5625);
    const auto [u1, v1] = modelAt(front, 200, 80);
    EXPECT_NEAR(u1, u0, 1e-9);
    EXPECT_NEAR(v1, v0, 1e-9);
    // The axis vectors lengthen by the zoom factor.
    EXPECT_NEAR(std::hypot(front.axisUX, front.axisUY),
                1.5625 * std::hypot(reference.ViewState(0).axisUX, reference.ViewState(0).axisUY), 1e-6);
    const auto [pu1, pv1] = modelAt(dialog.ViewState(2), 40, 150);
    EXPECT_NEAR(pu1, pu0, 1e-9);
    EXPECT_NEAR(pv1, pv0, 1e-9);
    EXPECT_DOUBLE_EQ(dialog.ViewState(1).zoom, 1.0); // the other previews keep theirs
}

TEST_F(PlacementDialogTest, WheelLimitsCaptionDragAndReset) {
    std::string steps;
    for (int i = 0; i < 8; ++i)
        steps += R"({"item": 29, "wheel": 1, "at": [160, 105]}, )";
    Script("[" + steps + R"({"press": 36}])");
    AddIesDialog dialog("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    dialog.Invoke();
    // Eight steps give 1.25^8, about 5.96, which the caption shows with a decimal comma as 6,0.
    EXPECT_NEAR(dialog.ViewState(0).zoom, 5.96, 0.005);
    EXPECT_NE(Text(dialog, 28).find("   zoom 6,0x"), std::string::npos) << Text(dialog, 28);

    std::string many;
    // Invoking the same dialog again starts from the zoom it kept. Forty more steps up stop at the
    // limit of 200, and eighty steps down on the side view stop at 0.5.
    for (int i = 0; i < 40; ++i)
        many += R"({"item": 29, "wheel": 1, "at": [160, 105]}, )";
    for (int i = 0; i < 80; ++i)
        many += R"({"item": 31, "wheel": -1, "at": [160, 105]}, )";
    Script("[" + many + R"({"press": 36}])");
    dialog.Invoke();
    EXPECT_DOUBLE_EQ(dialog.ViewState(0).zoom, 200.0);
    EXPECT_DOUBLE_EQ(dialog.ViewState(1).zoom, 0.5);

    // One step, a drag that leaves the preview, a move back; then a double click.
    AddIesDialog second("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    // The drag from (100, 100) to (110, 95) pans by (10, -5). After the pointer leaves, the later
    // move on item 29 adds no pan, and the move over the side preview leaves its pan at zero.
    Script(R"([{"item": 29, "wheel": 1, "at": [160, 105]},
               {"item": 29, "mouseDown": [100, 100]}, {"item": 29, "mouseMove": [110, 95]},
               {"item": 29, "mouseExit": true}, {"item": 31, "mouseMove": [50, 50]},
               {"item": 29, "mouseMove": [130, 80]}, {"press": 36}])");
    second.Invoke();
    const auto& s = second.ViewState(0);
    EXPECT_DOUBLE_EQ(s.panX, 10.0);
    EXPECT_DOUBLE_EQ(s.panY, -5.0);
    EXPECT_DOUBLE_EQ(second.ViewState(1).panX, 0.0);
    const std::string caption = Text(second, 28);
    // One step of 1.25 is shown as 1,3 in the caption.
    EXPECT_EQ(caption.rfind("Frente (X-Z)   zoom 1,3x   barra ", 0), 0u) << caption;
    EXPECT_NE(caption.find("   X "), std::string::npos) << caption; // pointer back inside: coordinates shown

    // A double click brings zoom and pan back to 1 and 0, and the caption no longer mentions zoom.
    Script(R"([{"item": 29, "doubleClickAt": [5, 5]}, {"press": 36}])");
    second.Invoke();
    EXPECT_DOUBLE_EQ(second.ViewState(0).zoom, 1.0);
    EXPECT_DOUBLE_EQ(second.ViewState(0).panX, 0.0);
    EXPECT_EQ(Text(second, 28).find("zoom"), std::string::npos);
}

TEST_F(PlacementDialogTest, PointerAtTheOriginReadsZero) {
    AddIesDialog dialog("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "x", DownlightBody());
    Script(R"([{"press": 36}])");
    dialog.Invoke();
    const auto& s = dialog.ViewState(0);
    // The first Invoke fixes the projection; moving the pointer onto its origin pixel must read
    // zero in both axes.
    Script(R"([{"item": 29, "mouseMove": [)" + std::to_string(s.originX) + ", " + std::to_string(s.originY) +
           R"(]}, {"press": 36}])");
    dialog.Invoke();
    const std::string caption = Text(dialog, 28);
    EXPECT_NE(caption.find("   X 0,00 cm  Z 0,00 cm"), std::string::npos) << caption;
}

TEST_F(PlacementDialogTest, GridStepAndLengthLabels) {
    // GridStep gives 0.5 for 100, 1 for 40 and 0.05 for 1000, and 0 for zero or negative input.
    EXPECT_DOUBLE_EQ(AddIesDialog::GridStep(100), 0.5);
    EXPECT_DOUBLE_EQ(AddIesDialog::GridStep(0), 0.0);
    EXPECT_DOUBLE_EQ(AddIesDialog::GridStep(-3), 0.0);
    EXPECT_DOUBLE_EQ(AddIesDialog::GridStep(40), 1.0);
    EXPECT_DOUBLE_EQ(AddIesDialog::GridStep(1000), 0.05);
    const struct {
        double metres;
        bool cm;
        const char* text;
    } labels[] = {{0.5, false, "50 cm"},     {0.05, false, "5 cm"},       {2, false, "2 m"},    {0.005, false, "5 mm"},
                  {0.125, true, "12,50 cm"}, {-0.00001, true, "0,00 cm"}, {1.5, false, "1,5 m"}};
    for (const auto& l : labels)
        EXPECT_EQ(AddIesDialog::LengthLabel(l.metres, l.cm).ToCStr(GS::CC_UTF8), l.text) << l.metres;
    // Item 31, the side preview, is index 1; item 30 is not a preview and gives -1.
    EXPECT_EQ(AddIesDialog::PreviewIndexOf(31), 1);
    EXPECT_EQ(AddIesDialog::PreviewIndexOf(30), -1);
}

TEST_F(PlacementDialogTest, TopButtonCreateAndRememberedValues) {
    // Press 20, the Top button, moves the centre to the body's top. The name is typed with spaces
    // around it. Item 39 edits the manufacturer, and press 35 accepts.
    Script(R"([{"press": 20}, {"item": 11, "text": "  Meu bloco  "}, {"item": 13, "value": 0.7},
               {"item": 22, "value": 30}, {"item": 24, "value": 15}, {"item": 39, "text": "Outro"},
               {"press": 35}])");
    AddIesDialog dialog("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "Padrao", DownlightBody());
    const int before = dialog.State().Item(33)->updates;
    ASSERT_TRUE(dialog.Invoke());
    EXPECT_DOUBLE_EQ(dialog.State().Item(17)->real, 10.0); // the body's top, in cm
    // The plan preview, item 33, is redrawn after the change.
    EXPECT_GT(dialog.State().Item(33)->updates, before);
    // The name is trimmed of surrounding spaces.
    EXPECT_EQ(dialog.GetPartName().ToCStr(GS::CC_UTF8), "Meu bloco");
    const auto& settings = dialog.GetSettings();
    EXPECT_DOUBLE_EQ(settings.centerZ, 0.1);
    EXPECT_DOUBLE_EQ(settings.maintenanceFactor, 0.7);
    EXPECT_DOUBLE_EQ(settings.c0Rotation, 30);
    EXPECT_EQ(settings.iesFileName, "cu-3.ies");
    EXPECT_EQ(K::Photometry::KeywordValue(dialog.GetPhotometry(), "MANUFAC"), "Outro");

    // The next use starts from what was accepted; a cancelled use is not remembered.
    Script(R"([{"item": 13, "value": 0.5}, {"item": 11, "text": "   "}, {"press": 36}])");
    AddIesDialog next("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "Padrao", {});
    // The dialog starts from the values the previous accepted use left, even with no body given.
    EXPECT_DOUBLE_EQ(next.State().Item(13)->real, 0.7);
    EXPECT_DOUBLE_EQ(next.State().Item(22)->real, 30);
    EXPECT_FALSE(next.Invoke());
    Script(R"([{"item": 11, "text": "   "}, {"press": 35}])");
    AddIesDialog third("Downlight", "cu-3.ies", ReadTestIes("cu-3.ies"), {}, "Padrao", {});
    EXPECT_DOUBLE_EQ(third.State().Item(13)->real, 0.7);
    ASSERT_TRUE(third.Invoke());
    // A name of only spaces falls back to the default part name passed to the dialog.
    EXPECT_EQ(third.GetPartName().ToCStr(GS::CC_UTF8), "Padrao");
}

} // namespace
