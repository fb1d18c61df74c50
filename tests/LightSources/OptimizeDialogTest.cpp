// The geometry reduction dialog driven as a user would: the share kept, the crease angle, the camera, the empty
// result, and its previews drawn to PNG.

#include "LightSources/OptimizeDialog.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include "dg/PanelState.hpp"
#include "dg/ScriptedUser.hpp"
#include "dg/UserActions.hpp"
#include "dg/UserItemRaster.hpp"
#include "testing/AddOnFixture.hpp"

#include <cmath>
#include <cstdlib>

namespace Kandelor::Testing {
namespace {

using namespace Archicad;

// A closed sphere of radius 0.1 m: rings x segments quads, poles as fans.
TriangleMesh Sphere(int rings, int segments) {
    TriangleMesh mesh;
    auto at = [&](int r, int s) {
        // theta runs from 0 at the top pole to pi at the bottom. With the centre at z = 0.1, the
        // sphere spans z 0 to 0.2 and rests on z = 0.
        const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
        return Point3D{0.1 * std::sin(theta) * std::cos(phi), 0.1 * std::sin(theta) * std::sin(phi),
                       0.1 + 0.1 * std::cos(theta)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Point3D a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            // In the first ring a and d are both the top pole, and in the last ring b and c are
            // both the bottom pole, so those degenerate halves are skipped. This gives 16 × 32 × 2
            // − 2 × 32 = 960 triangles.
            if (r > 0)
                AppendTriangle(mesh, a, b, d, 1, {});
            if (r < rings - 1)
                AppendTriangle(mesh, b, c, d, 1, {});
        }
    // Welding at 1e-9 merges the repeated points: the seam where s = segments meets s = 0, and the
    // pole copies.
    return WeldTriangleMesh(mesh, 1e-9);
}

TriangleMesh Cube() {
    TriangleMesh mesh;
    const Point3D p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& t : f)
        AppendTriangle(mesh, p[t[0]], p[t[1]], p[t[2]], 1, {});
    // Welding makes the 12 triangles share 8 corners, so edges between faces are shared.
    return WeldTriangleMesh(mesh, 1e-9);
}

class OptimizeDialogTest : public LibraryTest {
protected:
    std::string Text(OptimizeDialog& dialog, std::int16_t item) { return dialog.State().Item(item)->text; }
};

TEST_F(OptimizeDialogTest, KeepsTheAskedShareOfTriangles) {
    const TriangleMesh sphere = Sphere(16, 32);
    const size_t all = sphere.triangles.size();
    ASSERT_EQ(all, 960u);
    // The dialog starts at a keep share of 25, which is why the case typed 25 enters nothing.
    OptimizeDialog dialog(sphere, GS::UniString("esfera.dae"), {}, {}, 25, 30);
    EXPECT_EQ(Text(dialog, OptimizeDialog::SourceText), "esfera.dae");
    EXPECT_EQ(Text(dialog, OptimizeDialog::OriginalCount), "Original: 960 triangulos");
    const struct {
        int typed;
        int kept;
    } cases[] = {{25, 25}, {50, 50}, {10, 10}, {0, 1}, {250, 100}, {100, 100}};
    for (const auto& c : cases) {
        if (c.typed != 25) {
            ASSERT_TRUE(Host::UserEnterValue(dialog.State(), OptimizeDialog::KeepEdit, c.typed));
        }
        EXPECT_EQ(dialog.State().Item(OptimizeDialog::KeepEdit)->posInt, c.kept);
        // The expected count is the kept share of 960, rounded and at least 4. For example, 25
        // gives 240, 10 gives 96, and 1 gives round(9.6) = 10.
        const size_t target = std::max<size_t>(4, static_cast<size_t>(std::llround(all * c.kept / 100.0)));
        EXPECT_EQ(dialog.ReducedMesh().triangles.size(), target) << c.typed;
        const std::string expected = "Reduzido: " + std::to_string(target) + " triangulos (" +
                                     std::to_string(static_cast<int>(target * 100.0 / all + 0.5)) + "% do original)";
        EXPECT_EQ(Text(dialog, OptimizeDialog::ReducedCount), expected);
    }
}

TEST_F(OptimizeDialogTest, CreaseAngleDecidesThePlanEdges) {
    OptimizeDialog dialog(Cube(), GS::UniString("cubo"), {}, {}, 100, 30);
    // 12 cube edges and 6 face diagonals; only the cube's edges are seen.
    EXPECT_EQ(dialog.AllEdges(), 18u);
    EXPECT_EQ(dialog.VisibleEdges(), 12u);
    // 12 of 18 is 66.7, shown as 67%.
    EXPECT_EQ(Text(dialog, OptimizeDialog::PlanCount),
              "Planta: 12 de 18 arestas visiveis (67%) - sem remocao de linhas ocultas");
    ASSERT_TRUE(Host::UserEnterValue(dialog.State(), OptimizeDialog::CreaseEdit, 95));
    // A typed 95 is stored as 89.
    EXPECT_EQ(dialog.CreaseAngle(), 89);
    EXPECT_EQ(dialog.VisibleEdges(), 12u); // every fold is 90 degrees
}

TEST_F(OptimizeDialogTest, AppliedThroughTheUserGivesMeshAndAngle) {
    std::string error;
    // The script answers dialog 32610 with 50 in item 6 and 45 in item 9, then presses 17; half of
    // 960 is 480.
    ASSERT_TRUE(Host::Fixture::SetAnswers(
        R"({"dialogs": [{"dialog": 32610, "actions": [{"item": 6, "value": 50}, {"item": 9, "value": 45},
                                                       {"press": 17}]}]})",
        error))
        << error;
    OptimizeDialog dialog(Sphere(16, 32), GS::UniString("esfera"), {}, {}, 25, 30);
    ASSERT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.CreaseAngle(), 45);
    EXPECT_EQ(dialog.ReducedMesh().triangles.size(), 480u);
    EXPECT_EQ(dialog.GetTitle(), GS::UniString("Otimizar geometria"));
}

TEST_F(OptimizeDialogTest, NothingLeftCannotBeApplied) {
    OptimizeDialog dialog(TriangleMesh{}, GS::UniString("vazio"), {}, {}, 25, 30);
    // The minimum of 4 does not apply to an empty mesh: nothing to keep gives 0 and 0%.
    EXPECT_EQ(Text(dialog, OptimizeDialog::ReducedCount), "Reduzido: 0 triangulos (0% do original)");
    // Pressing Apply with nothing left raises exactly one alert.
    Host::UserPress(dialog.State(), OptimizeDialog::ApplyButton);
    const auto& alerts = Host::TheScriptedUser().alertsShown;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].largeText, "A reducao nao deixou nenhum triangulo.");
    EXPECT_EQ(alerts[0].smallText, "Aumente o percentual a manter.");
}

TEST_F(OptimizeDialogTest, CameraTurnsZoomsAndResets) {
    OptimizeDialog dialog(Cube(), GS::UniString("cubo"), {}, {}, 100, 30);
    auto& panel = dialog.State();
    ASSERT_TRUE(Host::UserMouseDown(panel, OptimizeDialog::OriginalPreview, {10, 10}));
    ASSERT_TRUE(Host::UserMouseMove(panel, OptimizeDialog::OriginalPreview, {50, 10}));
    EXPECT_DOUBLE_EQ(dialog.Orbit().yaw, 235);
    ASSERT_TRUE(Host::UserMouseMove(panel, OptimizeDialog::OriginalPreview, {50, 410}));
    // A further 400 px drag down runs pitch into its limit of 89.
    EXPECT_DOUBLE_EQ(dialog.Orbit().pitch, 89);
    ASSERT_TRUE(Host::UserMouseUp(panel, OptimizeDialog::OriginalPreview, {50, 410}));
    // A right-button drag pans: 10 px to the right sets panX to 10 at zoom 1, which the wheel
    // checks below then scale.
    ASSERT_TRUE(Host::UserMouseDown(panel, OptimizeDialog::ReducedPreview, {0, 0}, DG::MouseButton::Right));
    ASSERT_TRUE(Host::UserMouseMove(panel, OptimizeDialog::ReducedPreview, {10, 5}));
    ASSERT_TRUE(Host::UserMouseUp(panel, OptimizeDialog::ReducedPreview, {10, 5}));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Host::UserWheel(panel, OptimizeDialog::ReducedPreview, {5, 5}, 1));
    // Each wheel step multiplies zoom by 1.15 and scales the pan with it: 1.15^10 ≈ 4.05, so panX
    // ≈ 40.5.
    EXPECT_NEAR(dialog.Orbit().zoom, std::pow(1.15, 10), 1e-9);
    EXPECT_NEAR(dialog.Orbit().panX, 10 * std::pow(1.15, 10), 1e-9);
    // 30 more steps would reach 1.15^40 ≈ 268, but zoom stops at 20; these calls are not asserted.
    for (int i = 0; i < 30; ++i)
        Host::UserWheel(panel, OptimizeDialog::ReducedPreview, {5, 5}, 1);
    EXPECT_DOUBLE_EQ(dialog.Orbit().zoom, 20);
    // The plan does not reset the camera; either 3D preview does.
    ASSERT_TRUE(Host::UserMouseDoubleClick(panel, OptimizeDialog::PlanPreview, {5, 5}));
    EXPECT_DOUBLE_EQ(dialog.Orbit().zoom, 20);
    ASSERT_TRUE(Host::UserMouseDoubleClick(panel, OptimizeDialog::OriginalPreview, {5, 5}));
    // Resetting restores zoom 1, yaw 225 and pitch 30.
    EXPECT_DOUBLE_EQ(dialog.Orbit().zoom, 1);
    EXPECT_DOUBLE_EQ(dialog.Orbit().yaw, 225);
    EXPECT_DOUBLE_EQ(dialog.Orbit().pitch, 30);
}

TEST_F(OptimizeDialogTest, PreviewsDrawTheMeshesAndThePlan) {
    // The map has an entry for material 1, the material every sphere triangle carries.
    OptimizeDialog dialog(Sphere(16, 32), GS::UniString("esfera"), {{1, {200, 60, 40}}}, {}, 25, 5);
    auto& panel = dialog.State();
    // Opening the panel and flushing its updates makes the previews draw before their drawings are
    // read.
    Host::SendPanelOpened(panel);
    Host::FlushUpdates(panel);
    for (const std::int16_t item :
         {OptimizeDialog::OriginalPreview, OptimizeDialog::ReducedPreview, OptimizeDialog::PlanPreview}) {
        const auto& state = *panel.Item(item);
        EXPECT_FALSE(state.drawing.empty()) << item;
        const auto png = env.root / ("previa-" + std::to_string(item) + ".png");
        std::string error;
        ASSERT_TRUE(Host::SaveUserItemPng(state, png, error)) << error;
        // When SOLVANE_TEST_PNG_DIR is set, each PNG is also copied there, overwriting older
        // copies; otherwise the files stay under env.root.
        if (const char* keep = std::getenv("SOLVANE_TEST_PNG_DIR"))
            std::filesystem::copy_file(png, std::filesystem::path(keep) / png.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_GT(dialog.PlanSegments().size(), 0u);
}

} // namespace
} // namespace Kandelor::Testing
