// The light a section plane measures, against the inverse-square and cosine law, for cut lines that look along x,
// against x and obliquely, with either face of the plane: a room without walls, floor or ceiling and one small
// isotropic luminaire, so that every point receives the luminaire's direct light and nothing else.

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Scene/SceneProject.hpp"

#include "Support/DecimalComma.hpp"

#include <cmath>
#include <cstdlib>

namespace K = Kandelor;

namespace {

using SceneTest::Rect;

constexpr double kCandela = 1000.0;
constexpr double kMaintenance = 0.8; // the luminaire's default maintenance factor
// A sphere of 5 cm: the converted luminaire hangs half its height and 0.5 mm below its photometric centre.
constexpr double kSphere = 0.05;
constexpr double kDrop = kSphere / 2 + 0.0005;

struct Luminous {
    double x, y, z;
};

struct DrawnValue {
    double along = 0.0, z = 0.0, lux = 0.0;
};

class SectionPlaneLightTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        UseQuickEngine(0);
    }
    static void PlaceIsotropic(const Luminous& at) {
        K::Photometry::IesPhotometry ies;
        ies.unitsType = 2;
        ies.lumensPerLamp = -1;
        ies.width = ies.length = ies.height = -kSphere;
        for (double g = 0; g <= 180; g += 10)
            ies.verticalAngles.push_back(g);
        ies.horizontalAngles = {0.0};
        ies.candela = {std::vector<double>(ies.verticalAngles.size(), kCandela)};
        K::Photometry::LuminaireSettings settings;
        settings.iesFileName = "isotropica.ies";
        SceneTest::PlaceWithParameters(K::Photometry::WriteContractParameters(ies, settings), at.x, at.y, at.z);
    }
    static void Run(bool facesViewer) {
        Answer(std::string(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, )") +
               R"({"item": 15, "check": )" + (facesViewer ? "true" : "false") +
               R"(}, {"item": 21, "check": true}, {"press": 34}]}]})");
        K::Commands::CalculateSectionPlane();
    }
    // The values drawn in the section: position along the line's projection, height, and lux.
    static std::vector<DrawnValue> Values() {
        std::vector<DrawnValue> values;
        for (const CommandsTest::DrawnText& text : CommandsTest::TextsOnLayerInCurrentDatabase("Solvane - Valores"))
            values.push_back({text.x, text.y, std::atof(TestSupport::WithDecimalPoints(text.text).c_str())});
        return values;
    }
};

// Each case: the cut line from A to B, the depth point that sets the side the view looks at (n), one luminaire on
// the side n points to, the face the plane measures, and the plane's normal that face means.
TEST_F(SectionPlaneLightTest, EachFaceReceivesTheDirectLightOfItsSideForLinesAlongAndAcrossXAndOblique) {
    const double s = 1 / std::sqrt(2.0);
    struct Case {
        const char* what;
        double ax, ay, bx, by, depthX, depthY;
        Luminous luminaire;
        bool facesViewer;
        double nx, ny; // the normal of the face measured
    } const cases[] = {
        {"line along y looking +x, back face", 2, -1, 2, 5, 6, 2, {3.0, 2.0, 1.4}, false, 1, 0},
        {"line along y looking +x, viewer's face", 2, -1, 2, 5, 6, 2, {3.0, 2.0, 1.4}, true, -1, 0},
        {"line along -y looking -x, back face", 2, 5, 2, -1, -3, 2, {1.2, 1.5, 1.4}, false, -1, 0},
        {"line along -y looking -x, viewer's face", 2, 5, 2, -1, -3, 2, {1.2, 1.5, 1.4}, true, 1, 0},
        {"diagonal looking south-east, back face", -1, -1, 5, 5, 5, -1, {3.0, 1.0, 1.4}, false, s, -s},
        {"diagonal looking south-east, viewer's face", -1, -1, 5, 5, 5, -1, {3.0, 1.0, 1.4}, true, -s, s},
        {"steep line looking north-west",
         3.5,
         -0.5,
         0.5,
         5.5,
         0,
         6,
         {1.0, 1.5, 2.0},
         false,
         -2 / std::sqrt(5.0),
         -1 / std::sqrt(5.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartCalculationProject();
        Host::Fixture::ClearReport();
        SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        PlaceIsotropic(c.luminaire);
        const std::int32_t view =
            SceneTest::AddView(APIWind_SectionID, c.what, SceneTest::Points({{c.ax, c.ay}, {c.bx, c.by}}),
                               SceneTest::Points({{c.depthX, c.depthY}}));
        Host::Fixture::SetCurrentWindow(APIWind_SectionID, view);
        Run(c.facesViewer);
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();

        const double length = std::hypot(c.bx - c.ax, c.by - c.ay);
        const double ux = (c.bx - c.ax) / length, uy = (c.by - c.ay) / length;
        const std::vector<DrawnValue> values = Values();
        ASSERT_GE(values.size(), 20u);
        const double source[] = {c.luminaire.x, c.luminaire.y, c.luminaire.z - kDrop};
        int lit = 0;
        for (const DrawnValue& v : values) {
            // Drawing x is the point's projection on the line's direction.
            const double along = v.along - (c.ax * ux + c.ay * uy);
            const double px = c.ax + along * ux, py = c.ay + along * uy;
            ASSERT_GT(px, 0.0);
            ASSERT_LT(px, 4.0);
            ASSERT_GT(py, 0.0);
            ASSERT_LT(py, 4.0);
            ASSERT_GT(v.z, 0.0);
            ASSERT_LT(v.z, 2.8);
            const double dx = source[0] - px, dy = source[1] - py, dz = source[2] - v.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double cosine = (dx * c.nx + dy * c.ny) / std::sqrt(d2);
            const double expected = kMaintenance * kCandela * std::max(cosine, 0.0) / d2;
            EXPECT_NEAR(v.lux, expected, 0.03 * expected + 1.0) << "at (" << px << ", " << py << ", " << v.z << ")";
            lit += expected > 10 ? 1 : 0;
        }
        if (c.nx * (c.luminaire.x - c.ax) + c.ny * (c.luminaire.y - c.ay) > 0)
            EXPECT_EQ(lit, int(values.size())) << "the face turned to the luminaire is lit everywhere";
        else
            EXPECT_EQ(lit, 0) << "the face turned away from the luminaire receives nothing";
    }
}

// The walls an interior elevation sees when it looks along x or against it: a black room 4 x 4 m, the luminaire
// 1 m before the wall seen; each value is the direct light on a point 1 cm before the wall, facing the room.
TEST_F(SectionPlaneLightTest, WallsSeenAlongAndAgainstXGetTheDirectLightOfTheRoomSide) {
    struct Case {
        const char* what;
        double ax, ay, bx, by, depthX;
        double wallX, nx; // the plane of the wall's values and the direction the wall faces
        Luminous luminaire;
    } const cases[] = {
        {"looking east at the wall x = 4", 1, 4, 1, 0, 4.5, 3.99, -1, {3.0, 2.0, 1.4}},
        {"looking west at the wall x = 0", 3, 0, 3, 4, -0.5, 0.01, 1, {1.0, 1.5, 1.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartCalculationProject();
        Host::Fixture::ClearReport();
        SceneTest::AddZone("Sala", {Rect(0, 0, 4, 4)}, 2.8);
        Host::Value black = Host::Value::MakeObject();
        black["surfaceRGB"] = SceneTest::Array({0.0, 0.0, 0.0});
        black["transparency"] = 0;
        black["diffuse"] = 100;
        const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Preto", black);
        SceneTest::AddClosedRoomShell(surface);
        PlaceIsotropic(c.luminaire);
        SceneTest::OpenInteriorElevation(c.what, SceneTest::Points({{c.ax, c.ay}, {c.bx, c.by}}),
                                         SceneTest::Points({{c.depthX, c.ay}, {c.depthX, c.by}}));
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false},
            {"item": 21, "check": true}, {"item": 23, "value": 0.5}, {"press": 34}]}]})");
        K::Commands::CalculateInteriorElevationWalls();
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();

        // Drawing x is the projection on the line's direction, which runs along y or against it.
        const double uy = c.by > c.ay ? 1.0 : -1.0;
        const std::vector<DrawnValue> values = Values();
        ASSERT_GE(values.size(), 20u);
        const double source[] = {c.luminaire.x, c.luminaire.y, c.luminaire.z - kDrop};
        for (const DrawnValue& v : values) {
            const double py = v.along * uy;
            ASSERT_GE(py, 0.0);
            ASSERT_LE(py, 4.0);
            const double dx = source[0] - c.wallX, dy = source[1] - py, dz = source[2] - v.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double expected = kMaintenance * kCandela * dx * c.nx / std::sqrt(d2) / d2;
            EXPECT_NEAR(v.lux, expected, 0.03 * expected + 1.0)
                << "at (" << c.wallX << ", " << py << ", " << v.z << ")";
        }
    }
}

} // namespace
