// The calculated sample's storey as the plain view and the lighting views show it: the colour legend of the
// calculation and the luminaire legend of "Gerar vistas" start at the same corner beside the Zones, and neither may
// cover the other.

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Support/Picture.hpp"

#include "api/Attributes.hpp"
#include "project/ProjectFile.hpp"
#include "render/Render.hpp"
#include "testing/LibraryFixture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace K = Kandelor;

namespace {

using Box = Host::Render::Box;

bool Intersect(const Box& a, const Box& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

class SampleLegendsTest : public CommandsTest::HostTest {
protected:
    static API_AttributeIndex Layer(const char* name) {
        API_AttributeHeader layer;
        layer.typeID = API_LayerID;
        layer.name = name;
        return HostSearchAttribute(&layer) == NoError ? layer.index : APIInvalidAttributeIndex;
    }
    // The main job's first steps on the calculable sample: the plan calculation and "Gerar vistas".
    void CalculateAndGenerateViews() {
        UseProjectRadiance();
        Host::Fixture::ResetLibrary();
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", error)) << error;
        K::RememberedCalculationSettings() = K::CalculationSettings{};
        UseQuickEngine(0);
        ASSERT_NO_FATAL_FAILURE(Calculate("50; 100; 150; 200; 300; 500; 750; 1000"));
        K::Commands::GenerateLightingViews();
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    }
    // The work plane alone, no review, no activities, no UGR: the legends do not depend on the rest.
    void Calculate(const std::string& levels) {
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"item": 14, "check": false},
            {"item": 16, "check": false}, {"item": 17, "check": false}, {"item": 31, "text": ")" +
               levels + R"("}, {"press": 34}]}]})");
        K::Commands::CalculateLighting();
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    }
    // Neither legend covers the other, at the plan's 1:100 and at the lighting views' 1:25; the colour legend keeps
    // the calculation's corner, 1 m right of the Zones (x = 16 m) and level with their top (y = 4 m).
    void ExpectLegendsApart() {
        const double corner = 17.0 - 1e-6;
        const API_AttributeIndex colourLayer = Layer("Solvane - Legenda");
        const API_AttributeIndex luminaireLayer = Layer("Solvane - Legenda de luminarias");
        ASSERT_NE(colourLayer, APIInvalidAttributeIndex);
        ASSERT_NE(luminaireLayer, APIInvalidAttributeIndex);
        for (std::int32_t scale : {100, 25}) {
            SCOPED_TRACE(scale);
            const std::optional<Box> colour = LayerBox(colourLayer, scale, corner);
            const std::optional<Box> luminaires = LayerBox(luminaireLayer, scale, corner);
            ASSERT_TRUE(colour && luminaires);
            EXPECT_FALSE(Intersect(*colour, *luminaires))
                << "cores " << colour->minY << ".." << colour->maxY << ", luminarias " << luminaires->minY << ".."
                << luminaires->maxY;
            EXPECT_NEAR(colour->minX, 17.0, 1e-6);
            EXPECT_GT(colour->maxY, 4.0 - 0.1);
            EXPECT_NEAR(luminaires->minX, 17.0, 1e-6);
            if (scale == 25) { // close under it, not pushed far away
                EXPECT_LT(colour->minY - luminaires->maxY, 0.5);
            }
        }
    }
    // The union of what the elements of a layer on the ground floor draw at the given scale, keeping those wholly
    // right of x.
    static std::optional<Box> LayerBox(API_AttributeIndex layer, std::int32_t scale, double fromX) {
        Host::Render::Request request;
        request.scale = scale;
        std::optional<Box> all;
        for (API_ElemTypeID type : {API_TextID, API_HatchID, API_PolyLineID, API_LineID}) {
            std::vector<API_Guid> guids;
            if (HostGetElementList(type, &guids) != NoError)
                continue;
            for (const API_Guid& guid : guids) {
                API_Element element;
                element.header.guid = guid;
                if (HostGetElement(&element) != NoError || element.header.layer != layer ||
                    element.header.floorInd != 0)
                    continue;
                const std::optional<Box> box = Host::Render::DrawnBox(request, guid);
                if (!box || box->minX < fromX)
                    continue;
                all = all ? Box{std::min(all->minX, box->minX), std::min(all->minY, box->minY),
                                std::max(all->maxX, box->maxX), std::max(all->maxY, box->maxY)}
                          : *box;
            }
        }
        return all;
    }
};

TEST_F(SampleLegendsTest, ColourLegendAndLuminaireLegendDoNotOverlap) {
    ASSERT_NO_FATAL_FAILURE(CalculateAndGenerateViews());
    ExpectLegendsApart();
}

// Calculating again with more levels after "Gerar vistas" makes the colour legend taller: the luminaire legend moves
// down with it.
TEST_F(SampleLegendsTest, ATallerColourLegendKeepsTheLuminaireLegendUnderIt) {
    ASSERT_NO_FATAL_FAILURE(CalculateAndGenerateViews());
    ASSERT_NO_FATAL_FAILURE(Calculate("25; 50; 75; 100; 150; 200; 300; 400; 500; 600; 750; 1000; 1500; 2000"));
    ExpectLegendsApart();
    // And fewer levels bring it back up.
    ASSERT_NO_FATAL_FAILURE(Calculate("300; 500"));
    ExpectLegendsApart();
}

// The main job's plan picture (the simulation view: its combination at 1:25) shows the meeting room's door: the
// opening it cuts in the west wall (x 11.8 .. 12.0, the door 0.9 m wide about y = 2.0), the leaf open from the hinge
// at (12.0, 2.45) and the arc of its swing over the false colour.
TEST_F(SampleLegendsTest, TheSimulationViewShowsTheDoor) {
    ASSERT_NO_FATAL_FAILURE(CalculateAndGenerateViews());
    Host::Render::Request request;
    request.layerStates = Host::Render::CombinationLayerStates("Solvane - Simulacao");
    ASSERT_TRUE(request.layerStates);
    request.scale = 25;
    request.pixelsPerMillimetre = 10.0;
    const Box extent = Host::Render::DrawingExtent(request);
    const auto file = temp.root / "simulacao.png";
    std::string error;
    ASSERT_TRUE(Host::Render::RenderToFile(request, file, Host::Render::Format::Png, error)) << error;
    const TestSupport::Picture view(file);
    ASSERT_NE(view.pixels, nullptr);
    auto pixel = [&](double x, double y, int dx = 0, int dy = 0) {
        const int px = int(std::lround(((x - extent.minX) * 40 + 10) * 10.0)) + dx;
        const int py = int(std::lround(((extent.maxY - y) * 40 + 10) * 10.0)) + dy;
        EXPECT_TRUE(px >= 0 && py >= 0 && px < view.Width() && py < view.Height()) << px << ", " << py;
        return view.At(px, py);
    };
    auto at = [&](double x, double y) { return pixel(x, y); };
    // The brightest channel of the darkest pixel within 2 pixels (0.2 mm of paper) of a point on a thin line.
    auto lineAt = [&](double x, double y) {
        int darkest = 255;
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const auto p = pixel(x, y, dx, dy);
                darkest = std::min(darkest, std::max({p[0], p[1], p[2]}));
            }
        return darkest;
    };
    EXPECT_EQ(at(11.9, 3.5), (std::array<int, 3>{115, 115, 115})); // the wall beside the door
    EXPECT_EQ(at(11.9, 2.0), (std::array<int, 3>{255, 255, 255})); // the opening
    const double a = -3.141592653589793 / 4;
    // The leaf, then the swing halfway: black over the colour bands.
    for (auto [x, y] : {std::pair{12.45, 2.45}, {12.0 + 0.9 * std::cos(a), 2.45 + 0.9 * std::sin(a)}})
        EXPECT_LT(lineAt(x, y), 80) << x << " " << y;
    EXPECT_GT(lineAt(12.0 + 0.6 * std::cos(a), 2.45 + 0.6 * std::sin(a)), 150); // inside the swing
}

} // namespace
