// Luminaires whose openings overlap give the light of all of them, and scenes oconv could not bound are refused
// before it runs.

#include "Simulation/SimulationRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LinearPieces.hpp"
#include "Simulation/LuminaireSources.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/Files.hpp"
#include "Support/OctreeHead.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

constexpr double kPi = 3.141592653589793;

class StackedLuminairesTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // Direct light only: every value is the same in every run (-dj 0), so sums compare without noise.
    SimulationOptions DirectOnly() const { return DirectOnlyOptions(radiance, folder.path / "calculo"); }

    // A run that never ends (an octree oconv cannot bound) is held by the test runner's own time-out; what the tests
    // check is the bound itself.
    SimulationResult Run(const Scene& scene) const { return RunSimulation(scene, DirectOnly(), {}, {}, {}); }

    // What the run gave oconv, from the head of its octree.
    TestSupport::OctreeHead Octree() const {
        return TestSupport::ReadOctreeHead(folder.path / "calculo" / "scene.oct");
    }

    // Every calculation point's value, all planes in order.
    std::vector<double> Values(const Scene& scene) const {
        const SimulationResult r = Run(scene);
        EXPECT_TRUE(r.ok) << r.error;
        return EveryPointValue(r);
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

Kandelor::Photometry::IesPhotometry Read(const std::string& file) {
    Kandelor::Photometry::IesPhotometry p;
    EXPECT_TRUE(Kandelor::Photometry::ReadIesText(TestSupport::ReadFile(file), p).ok) << file;
    return p;
}

// The sample's downlight (a 20 cm square opening) hanging at (x, y, 2.8).
Luminaire SampleDownlight(const std::string& name, double x, double y = 0.0) {
    Luminaire l;
    l.name = name;
    l.guidText = name;
    l.photometry = Read(SOLVANE_SOURCE_DIR "/samples/pecas/sv-dl-25.ies");
    l.x = x;
    l.y = y;
    l.z = 2.8;
    return l;
}

// A black floor, points on the work plane facing up and under a ceiling 1.2 m above the luminaires facing down.
Scene Room() {
    Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons.push_back(Floor(0, 10.0, 0.0));
    scene.planes.push_back(PointRow("piso", {-2.0, -1.0, -0.5, 0.0, 0.1, 0.5, 1.0, 2.0}, 0.05, 0.75));
    CalculationPlane ceiling = PointRow("teto", {-1.5, -0.5, 0.0, 0.5, 1.5}, 0.3, 4.0);
    ceiling.facesDown = true;
    scene.planes.push_back(ceiling);
    return scene;
}

TEST_F(StackedLuminairesTest, LuminairesWhoseOpeningsOverlapGiveTheSumOfEachAloneAtEveryPoint) {
    Luminaire up = SampleDownlight("cima", 0.0);
    up.settings.tiltAngle = 180.0;
    Luminaire turned = SampleDownlight("virada", 0.0);
    turned.photometry = Read(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies");
    turned.rotation = kPi / 6;
    turned.settings.tiltAngle = 15.0;
    Luminaire row = SampleDownlight("fila", 0.0);
    row.arrayCountX = 3; // three copies at one point
    const struct {
        const char* what;
        std::vector<Luminaire> luminaires;
        double bound; // of each point's difference from the sum, as a share of the sum
    } cases[] = {
        // One source with the summed multiplier: the same light as the luminaires apart.
        {"two at one point", {SampleDownlight("a", 0.0), SampleDownlight("b", 0.0)}, 1e-4},
        {"five at one point",
         {SampleDownlight("a", 0.0), SampleDownlight("b", 0.0), SampleDownlight("c", 0.0), SampleDownlight("d", 0.0),
          SampleDownlight("e", 0.0)},
         1e-4},
        {"an array of three copies at one point", {row}, 1e-4},
        // One source over both openings: the light is the sum, from an opening a little wider than each (0.2 % and
        // 0.4 % found at worst).
        {"10 cm apart", {SampleDownlight("a", 0.0), SampleDownlight("b", 0.1)}, 0.01},
        {"19 cm apart", {SampleDownlight("a", 0.0), SampleDownlight("b", 0.19)}, 0.01},
        // Light down and light up from one place (0.1 %); two types in different axes, tabled every degree (0.7 %).
        {"aimed down and up at one point", {SampleDownlight("baixo", 0.0), up}, 0.01},
        {"two types turned and tilted apart at one point", {SampleDownlight("a", 0.0), turned}, 0.015},
    };
    for (const auto& c : cases) {
        Scene scene = Room();
        scene.luminaires = c.luminaires;
        const std::vector<double> together = Values(scene);
        std::vector<double> sum(together.size(), 0.0);
        for (const Luminaire& l : c.luminaires) {
            // Each alone, each copy of an array alone.
            for (std::int32_t a = 0; a < l.arrayCountX; ++a) {
                scene.luminaires = {l};
                scene.luminaires[0].arrayCountX = 1;
                scene.luminaires[0].x += a * l.arraySpacingX;
                const std::vector<double> alone = Values(scene);
                ASSERT_EQ(alone.size(), sum.size()) << c.what;
                for (std::size_t k = 0; k < sum.size(); ++k)
                    sum[k] += alone[k];
            }
        }
        ASSERT_EQ(together.size(), 13u) << c.what;
        for (std::size_t k = 0; k < sum.size(); ++k) {
            EXPECT_NEAR(together[k], sum[k], c.bound * sum[k] + 1e-6) << c.what << ", point " << k;
        }
        EXPECT_GT(sum[3], 50.0) << c.what << ": the point under them is lit";
    }
}

TEST_F(StackedLuminairesTest, APendantUnderAnEqualCeilingLightGivesEachItsOwnHeightsLight) {
    // One part, 1000 cd every way from a point, at (0, 0, 2.8) and hanging 1 m under it: points just beside the
    // plumb line on the work plane and across a ceiling 4 m up, each lit by both as the inverse-square cosine law says.
    Scene scene = Room();
    scene.planes.clear();
    const std::vector<double> xs{0.0, 0.5, 1.0, 1.5};
    scene.planes.push_back(PointRow("piso", xs, 0.1, 0.75));
    CalculationPlane ceiling = PointRow("teto", xs, 0.1, 4.0);
    ceiling.facesDown = true;
    scene.planes.push_back(ceiling);
    const auto point = [](const std::string& name, double z) {
        Luminaire l = IsotropicSource(name, 1000.0, 0.0, 0.0, z);
        l.guidText = "luminaria";
        l.photometry.width = l.photometry.length = l.photometry.height = 0.0;
        return l;
    };
    scene.luminaires = {point("teto", 2.8), point("pendente", 1.8)};
    const SimulationResult r = Run(scene);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones.size(), 2u);
    for (std::size_t plane = 0; plane < 2; ++plane) {
        const double z = scene.planes[plane].grid.z;
        ASSERT_EQ(r.zones[plane].illuminance.size(), xs.size());
        for (std::size_t k = 0; k < xs.size(); ++k) {
            double law = 0.0;
            for (const Luminaire& l : scene.luminaires) {
                // The converter's sphere lies 0.5 mm under the luminaire's point.
                const double h = std::abs(l.z - 0.0005 - z), d2 = xs[k] * xs[k] + 0.01 + h * h;
                law += 1000.0 * (h / std::sqrt(d2)) / d2;
            }
            // Direct light with no jitter repeats exactly (two runs); the 1 mm sphere against a point, 0.02 % found.
            EXPECT_NEAR(r.zones[plane].illuminance[k], law, 0.002 * law)
                << scene.planes[plane].name << ", x = " << xs[k];
        }
    }
}

// A black floor under points on the work plane every 50 cm from (-1, -1) to (3, 3).
Scene GridRoom() {
    Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons.push_back(Floor(0, 10.0, 0.0));
    scene.planes.push_back(SquareGrid("piso", -1.0, 0.5, 9, 0.75));
    return scene;
}

std::vector<Luminaire> PastedOverThemselves(const std::vector<Luminaire>& luminaires) {
    std::vector<Luminaire> out = luminaires;
    for (Luminaire copy : luminaires) {
        copy.name += "c";
        copy.guidText += "c";
        out.push_back(copy);
    }
    return out;
}

TEST_F(StackedLuminairesTest, LuminairesPastedOverThemselvesGiveTwiceTheirLightAtEveryPoint) {
    // Exact copies give their light whatever becomes of the group around them: an L of downlights whose 20 cm openings
    // overlap by 1 cm is too spread to be one source, and type B photometry cannot be summed by tables, yet pasted
    // over themselves they read twice their light.
    std::vector<Luminaire> l;
    for (int k = 0; k < 19; ++k) {
        const double along = 0.19 * (k < 10 ? k : k - 9);
        l.push_back(SampleDownlight("L" + std::to_string(k + 1), k < 10 ? along : 0.0, k < 10 ? 0.0 : along));
    }
    std::vector<Luminaire> floods;
    for (int k = 0; k < 3; ++k) {
        floods.push_back(SampleDownlight("B" + std::to_string(k + 1), 0.1 * k));
        floods.back().photometry = Read(SOLVANE_TESTDATA_DIR "/ies-external/flood-typeB-1.ies");
        floods.back().settings.tiltAngle = 60.0;
    }
    Luminaire array = floods[0];
    array.name = array.guidText = "fila";
    array.arrayCountX = 3;
    array.arraySpacingX = 0.1;
    Luminaire strip = SampleDownlight("fita", 0.0);
    strip.photometry.width = 0.02;
    strip.photometry.length = 1.0;
    strip.photometry.unitsType = 2;
    Kandelor::Photometry::LinearParameters path;
    path.path = {{0, 0}, {1.5, 0}, {1.5, 1.5}};
    const struct {
        const char* what;
        std::vector<Luminaire> luminaires;
    } cases[] = {
        {"an L of 19 downlights overlapping by 1 cm", l},
        {"three type B floods 10 cm apart", floods},
        {"an array of three type B floods 10 cm apart", {array}},
        {"an L-shaped strip in pieces", Kandelor::Photometry::SplitLinearLuminaire(strip, path.path, path)},
    };
    for (const auto& c : cases) {
        Scene scene = GridRoom();
        scene.luminaires = c.luminaires;
        const std::vector<double> once = Values(scene);
        scene.luminaires = PastedOverThemselves(c.luminaires);
        const std::vector<double> twice = Values(scene);
        ASSERT_EQ(once.size(), 81u) << c.what;
        ASSERT_EQ(twice.size(), once.size()) << c.what;
        // Direct light with no jitter: both sides read the same in every run (no spread found in two runs of each);
        // what differs is rtrace's rounding of its output, 2.3e-6 at worst.
        for (std::size_t k = 0; k < once.size(); ++k)
            EXPECT_NEAR(twice[k], 2.0 * once[k], 1e-4 * 2.0 * once[k] + 1e-6) << c.what << ", point " << k;
        EXPECT_GT(*std::max_element(once.begin(), once.end()), 50.0) << c.what << ": the points are lit";
    }
}

TEST_F(StackedLuminairesTest, SevenLuminairesAtOnePointWithNoSurfaceCalculate) {
    // Seven stacked openings with no surface to bound them would have oconv split its cells down to its finest size:
    // an octree of gigabytes that never finishes. Summed, they are one 20 cm opening, the whole scene, in cells of
    // 2 cm.
    Scene scene = Room();
    scene.polygons.clear();
    scene.materials.clear();
    for (int k = 0; k < 7; ++k)
        scene.luminaires.push_back(SampleDownlight("L" + std::to_string(k), 0.0));
    EXPECT_EQ(PlanLightSources(scene).openings.size(), 1u);
    ASSERT_EQ(Kandelor::Radiance::BoundOctree(scene, PlanLightSources(scene).openings).arguments,
              (std::vector<std::string>{"-r", "10"}));
    const SimulationResult r = Run(scene);
    ASSERT_TRUE(r.ok) << r.error;
    const TestSupport::OctreeHead octree = Octree();
    EXPECT_EQ(octree.command, "oconv -r 10 materials.rad geometry.rad luminaires.rad");
    EXPECT_GE(octree.size, 0.2);
    EXPECT_LT(octree.size, 0.21);
    ASSERT_GE(r.log.size(), 3u);
    EXPECT_EQ(
        r.log[2].rfind("luminarias sobrepostas: 7 luminaria(s) cujas aberturas se cobrem somadas em 1 fonte(s)", 0), 0u)
        << r.log[2];
    scene.luminaires.resize(1);
    const std::vector<double> one = Values(scene);
    ASSERT_EQ(r.zones.size(), 2u);
    ASSERT_EQ(r.zones[0].illuminance.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(r.zones[0].illuminance[k], 7.0 * one[k], 1e-4 * one[k]) << k;
}

TEST_F(StackedLuminairesTest, AFloorPastedSevenTimesOverItselfCalculates) {
    // Seven 200 m floors in one place fill every cell of their area down to the finest oconv makes: at 2 cm cells,
    // hundreds of millions of them, minutes and gigabytes. The finest cells are made larger, at most
    // kMostStackedCells of them over the floor.
    Scene scene = Room();
    scene.polygons.clear();
    for (int k = 0; k < 7; ++k)
        scene.polygons.push_back(Floor(0, 100.0, 0.0));
    scene.luminaires = {SampleDownlight("a", 0.0)};
    ASSERT_EQ(Kandelor::Radiance::BoundOctree(scene, PlanLightSources(scene).openings).arguments,
              (std::vector<std::string>{"-r", "512"}));
    const SimulationResult r = Run(scene);
    ASSERT_TRUE(r.ok) << r.error;
    const TestSupport::OctreeHead octree = Octree();
    EXPECT_EQ(octree.command, "oconv -r 512 materials.rad geometry.rad luminaires.rad");
    // oconv halves a cell until it is no larger than the cube over the resolution.
    const double finest = octree.size / 512.0;
    EXPECT_GE(octree.size, 200.0);
    EXPECT_LE(200.0 * 200.0 / (finest * finest), Kandelor::Radiance::kMostStackedCells);
    EXPECT_GT(r.zones[0].illuminance[3], 50.0);
}

TEST_F(StackedLuminairesTest, AModelInTheWrongUnitIsRefusedBeforeOconvNamingWhy) {
    // A room scaled by 1e-9: its points would be written as one, its luminaires stacked at one point.
    Scene scene = Room();
    for (ScenePolygon& polygon : scene.polygons) {
        for (Point3D& v : polygon.vertices)
            v = {v.x * 1e-9, v.y * 1e-9, v.z * 1e-9};
    }
    for (CalculationPlane& plane : scene.planes) {
        plane.grid.x0 *= 1e-9;
        plane.grid.dx *= 1e-9;
        plane.grid.y0 *= 1e-9;
    }
    scene.luminaires = {SampleDownlight("a", 1e-9), SampleDownlight("b", 2e-9)};
    const SimulationResult r = Run(scene);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.error, "piso: pontos de calculo a menos de 1 micrometro uns dos outros, abaixo da precisao dos "
                       "arquivos da cena; confira a unidade de medida do modelo");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "calculo" / "scene.oct"));
}

TEST_F(StackedLuminairesTest, ASummedSourceLightsItsRoomAndLeavesTheNextAsItWas) {
    // Two closed rooms traced apart, each with the luminaires that reach it: a pair at one point in the first, one
    // luminaire in the second.
    Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons = SimulationTest::Room(0, 4.0, 4.0, 3.0);
    for (ScenePolygon p : SimulationTest::Room(0, 4.0, 4.0, 3.0)) {
        for (Point3D& v : p.vertices)
            v.x += 4.2;
        scene.polygons.push_back(p);
    }
    scene.planes.push_back(PointRow("sala 1", {1.0, 2.0, 3.0}, 2.0, 0.75));
    scene.planes.push_back(PointRow("sala 2", {5.2, 6.2, 7.2}, 2.0, 0.75));
    const Luminaire a = SampleDownlight("a", 2.0, 2.0), b = SampleDownlight("b", 2.0, 2.0),
                    c = SampleDownlight("c", 6.2, 2.0);
    scene.luminaires = {a, c, b};
    const SimulationResult r = Run(scene);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(std::find(r.log.begin(), r.log.end(),
                        "recintos: 2 grupo(s) de planos, cada um com as luminarias que o "
                        "alcancam"),
              r.log.end());
    scene.luminaires = {a};
    const std::vector<double> one = Values(scene);
    scene.luminaires = {c};
    const std::vector<double> other = Values(scene);
    ASSERT_EQ(r.zones.size(), 2u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.zones[0].illuminance[k], 2.0 * one[k], 1e-4 * one[k]) << k;
        EXPECT_NEAR(r.zones[1].illuminance[k], other[k + 3], 1e-4 * other[k + 3]) << k;
        EXPECT_GT(other[k + 3], 50.0);
    }
}

} // namespace
