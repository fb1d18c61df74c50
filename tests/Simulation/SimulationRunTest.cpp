#include "Simulation/SimulationRun.hpp"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/Orientation.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/ReflectedLight.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/SelfTest.hpp"
#include "Simulation/SurfaceReflectance.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "Support/EnvironmentGuard.hpp"
#include "Support/HolderPipe.hpp"
#include "Support/LightTable.hpp"
#include "Support/SmallTmpfs.hpp"
#include "Support/TempEnv.hpp"
#include "api/PlatformFiles.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

class SimulationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    // Direct light only: nothing reflects, so every value has an exact answer. With no bounce rtrace samples each
    // source at fixed points (-dj 0): its values are the same in every run, and the bounds stand against the law alone.
    SimulationOptions DirectOnly() const { return DirectOnlyOptions(radiance, folder.path / "calculo"); }

    // One reflection with few rays: quick, but with the reflected-light noise of a real calculation.
    SimulationOptions OneBounce(std::int32_t processes) const {
        SimulationOptions o = DirectOnly();
        o.processCount = processes;
        o.engine = ProfilePreset(Design);
        o.engine.ambientBounces = 1;
        return o;
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

Scene BlackFloorScene() {
    Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons.push_back(Floor(0, 10.0, 0.0));
    return scene;
}

} // namespace

TEST_F(SimulationRunTest, PointSourceOverBlackFloorFollowsCosineCubedLaw) {
    const double candela = 800.0;
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("fonte", candela, 0.0, 0.0, 3.0));
    const std::vector<double> xs{0.0, 0.75, 1.5, 2.25, 3.0, 3.75};
    scene.planes.push_back(PointRow("piso", xs, 0.0, 0.75));

    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones.size(), 1u);
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
    // The converted sphere's centre lies half its height and 0.5 mm below the luminaire's point.
    const double h = 3.0 - 0.025 - 0.0005 - 0.75;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double d = std::hypot(xs[i], h);
        const double cosGamma = h / d;
        const double exact = candela * cosGamma * cosGamma * cosGamma / (h * h);
        EXPECT_NEAR(r.zones[0].illuminance[i], exact, 0.01 * exact) << "x = " << xs[i];
    }
}

// A table a step short of a pole is read to it, said once for each type of luminaire: straight above an isotropic
// sphere whose table stops at 175 degrees the light is that of the whole sphere (a sphere's table is dark past its
// end).
TEST_F(SimulationRunTest, TablesAStepShortAreReadToTheirRangeSaidOnceForEachType) {
    const double candela = 800.0;
    Scene scene = BlackFloorScene();
    const struct {
        const char* name;
        const char* type;
        double x;
    } placed[] = {{"a1", "Tipo A", 0.0}, {"a2", "Tipo A", 5.0}, {"b", "Tipo B", 10.0}};
    for (const auto& p : placed) {
        Luminaire l = IsotropicSource(p.name, candela, p.x, 0.0, 2.0);
        l.displayName = p.type;
        l.photometry.verticalAngles = {0.0, 90.0, 175.0};
        l.photometry.horizontalAngles = {0.0, 120.0, 240.0, 345.0};
        l.photometry.candela.assign(4, l.photometry.candela.front());
        scene.luminaires.push_back(l);
    }
    scene.planes.push_back(PointRow("teto", {0.0, 5.0, 10.0}, 0.0, 4.0));
    scene.planes.back().facesDown = true;

    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    const std::string read = ": kdVerticalAngles: de 0 a 175, lidos de 0 a 180 (de 175 a 180 a luz de cada plano C vai "
                             "ate a media deles no polo)";
    std::string log;
    for (const std::string& line : r.log)
        log += line + "\n";
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "luminaria Tipo A" + read), 1) << log;
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "luminaria Tipo B" + read), 1) << log;
    // The sphere's centre lies 2.5 cm and the 0.5 mm clearance below the luminaire's point.
    const double h = 4.0 - (2.0 - 0.025 - 0.0005);
    ASSERT_EQ(r.zones[0].illuminance.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        double exact = 0.0; // each point has a sphere straight below it and two to its sides
        for (const auto& p : placed) {
            const double d = std::hypot(placed[i].x - p.x, h);
            exact += candela * h / (d * d * d);
        }
        EXPECT_NEAR(r.zones[0].illuminance[i], exact, 0.01 * exact) << placed[i].x;
    }
}

TEST_F(SimulationRunTest, OpeningGivenInFeetIsLoweredByItsHeightInMetres) {
    const double candela = 600.0;
    Scene scene = BlackFloorScene();
    Luminaire lum = IsotropicSource("pes", candela, 0.5, -0.5, 3.0);
    lum.photometry.unitsType = 1; // a sphere one foot across
    lum.photometry.width = lum.photometry.length = lum.photometry.height = -1.0;
    scene.luminaires.push_back(lum);
    const std::vector<double> xs{0.5, 1.5, 2.5, 3.5};
    scene.planes.push_back(PointRow("piso", xs, -0.5, 0.75));

    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
    // The sphere's centre: half a foot and the 0.5 mm clearance below the luminaire's point.
    const double h = 3.0 - 0.5 * 0.3048 - 0.0005 - 0.75;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double d = std::hypot(xs[i] - 0.5, h);
        const double exact = candela * h / (d * d * d);
        EXPECT_NEAR(r.zones[0].illuminance[i], exact, 0.01 * exact) << "x = " << xs[i];
    }
}

TEST_F(SimulationRunTest, SquareOpeningOfAnySizeInMetresOrFeetShinesAsAUniformlyBrightSquare) {
    // I = I0 cos(gamma) from a flat square opening of side s is a square of luminance I0 / s^2: under its centre,
    // h below, E = pi L times four corner view factors (a point source, I0 / h^2, when s is 0).
    const double i0 = 1000.0, pi = 3.141592653589793;
    const std::vector<double> depths{0.25, 0.5, 1.0, 1.75};
    for (const double side : {0.0, 0.2, 0.6, 1.2}) {
        for (const int units : {2, 1}) {
            Scene scene;
            Luminaire lum;
            lum.name = "quadrada";
            lum.settings.maintenanceFactor = 1.0;
            lum.z = 2.0;
            for (int g = 0; g <= 90; g += 5) {
                lum.photometry.verticalAngles.push_back(g);
                lum.photometry.candela.resize(1);
                lum.photometry.candela[0].push_back(i0 * std::cos(g * pi / 180.0));
            }
            lum.photometry.horizontalAngles = {0.0};
            lum.photometry.unitsType = units;
            lum.photometry.width = lum.photometry.length = units == 1 ? side / 0.3048 : side;
            lum.photometry.height = 0.0;
            scene.luminaires.push_back(lum);
            const double emitter = 2.0 - 0.0005;
            for (const double h : depths)
                scene.planes.push_back(PointRow("h", {0.0}, 0.0, emitter - h));

            const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.zones.size(), depths.size());
            for (std::size_t k = 0; k < depths.size(); ++k) {
                const double h = depths[k], a = 0.5 * side / h;
                const double c = std::sqrt(1.0 + a * a);
                const double exact =
                    side == 0.0 ? i0 / (h * h) : 4.0 * pi * (i0 / (side * side)) * (a / c) * std::atan(a / c) / pi;
                EXPECT_NEAR(r.zones[k].illuminance[0], exact, 0.02 * exact)
                    << "side " << side << " m, units " << units << ", " << h << " m below";
            }
        }
    }
}

TEST_F(SimulationRunTest, MeasuredLuminaireAimedDownGivesInverseSquareSumOfItsIntensities) {
    const std::string text = TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies");
    Kandelor::Photometry::IesPhotometry photometry;
    ASSERT_TRUE(Kandelor::Photometry::ReadIesText(text, photometry).ok);

    Scene scene = BlackFloorScene();
    Luminaire a;
    a.name = "a";
    a.photometry = photometry;
    a.settings.maintenanceFactor = 1.0;
    a.x = 0.0;
    a.y = 0.0;
    a.z = 3.0;
    Luminaire b = a;
    b.name = "b";
    b.x = 2.5;
    b.y = 1.0;
    b.rotation = 3.141592653589793 / 6.0; // its C0 plane turned 30 degrees
    b.settings.c0Rotation = 15.0;
    scene.luminaires = {a, b};
    const std::vector<double> xs{-2.0, -0.5, 1.0, 2.5, 4.0, 5.5};
    scene.planes.push_back(PointRow("piso", xs, 0.5, 0.8));

    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());

    for (std::size_t i = 0; i < xs.size(); ++i) {
        double exact = 0.0;
        for (const Luminaire& lum : scene.luminaires) {
            // Lowered by half the opening's height (0 here) and the 0.5 mm clearance.
            const double sx = lum.x, sy = lum.y, sz = lum.z - 0.0005;
            const Kandelor::Photometry::Vector3 toPoint{xs[i] - sx, 0.5 - sy, 0.8 - sz};
            const double d2 = toPoint.x * toPoint.x + toPoint.y * toPoint.y + toPoint.z * toPoint.z;
            // The luminaire's own axes: its settings' orientation, then its rotation about the vertical.
            const double c = std::cos(-lum.rotation), s = std::sin(-lum.rotation);
            const Kandelor::Photometry::Vector3 local{toPoint.x * c - toPoint.y * s, toPoint.x * s + toPoint.y * c,
                                                      toPoint.z};
            double gamma = 0.0, cAngle = 0.0;
            Kandelor::Photometry::DirectionToAngles(Kandelor::Photometry::OrientationMatrix(lum.settings), local, gamma,
                                                    cAngle);
            const double cosIncidence = -toPoint.z / std::sqrt(d2);
            exact += Kandelor::Photometry::IntensityAt(lum.photometry, gamma, cAngle) * cosIncidence / d2;
        }
        EXPECT_NEAR(r.zones[0].illuminance[i], exact, 0.02 * exact) << "x = " << xs[i];
    }
}

// Radiance's converter lays out a vertical cylinder's opening as the faces its table lights, and Radiance aims at the
// middle of each face. A downlight's table (one hemisphere) becomes the bottom disk alone, its light given from half
// the cylinder's height below the opening's middle. A table lit every way it would make the side and two end disks,
// and from a point within atan(diameter / height) of the axis the aim at the side's middle passes through an end disk,
// which hides the side's light (10 m away, 22 % low at 5 degrees, 48 % at 15): the calculation hands it as the box
// around the cylinder, whose faces Radiance sees whole, each giving the table's light in its share of what the box
// shows. The 12 x 34 cm cylinder of an external file, held against that layout and, with the figures the README
// gives, against the inverse-square law from the opening's middle within 1 %.
TEST_F(SimulationRunTest, AVerticalCylindersLightComesFromTheFacesTheConverterLaysOut) {
    namespace Ph = Kandelor::Photometry;
    Luminaire downlight;
    downlight.name = "cilindro";
    ASSERT_TRUE(
        Ph::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/pv95-round_opening_with_height.ies"),
                        downlight.photometry)
            .ok);
    const double radius = -downlight.photometry.width / 2, height = downlight.photometry.height;
    ASSERT_DOUBLE_EQ(radius, 0.06);
    ASSERT_DOUBLE_EQ(height, 0.34);
    downlight.settings.maintenanceFactor = 1.0;
    downlight.z = 20.0;
    Luminaire everyWay = downlight;
    everyWay.photometry.verticalAngles = {0.0, 90.0, 180.0};
    everyWay.photometry.candela = {{1000.0, 1000.0, 1000.0}};
    const struct {
        const Luminaire& luminaire;
        bool bothHemispheres;
        double distance, degrees; // from the opening's middle
        double figure;            // the light against the law from the middle
    } cases[] = {
        {downlight, false, 2.0, 0.0, 1.19},   {downlight, false, 2.0, 45.0, 0.50},  {downlight, false, 2.0, 60.0, 1.02},
        {downlight, false, 10.0, 0.0, 1.035}, {downlight, false, 10.0, 45.0, 0.88}, {everyWay, true, 10.0, 5.0, 1.014},
        {everyWay, true, 10.0, 10.0, 1.012},  {everyWay, true, 10.0, 15.0, 1.01},   {everyWay, true, 10.0, 25.0, 1.008},
        {everyWay, true, 10.0, 70.0, 1.006},  {everyWay, true, 2.0, 45.0, 1.03},
    };
    const double degree = 3.141592653589793 / 180.0, middle = downlight.z - height / 2 - 0.0005;
    struct Face {
        double x, z;         // its middle, in the plane y = 0 (z from the opening's middle)
        double nx, nz, area; // its normal and area
    };
    // The faces a point in the plane y = 0 on the side x > 0 below the luminaire can see: the bottom disk alone, or
    // the box's bottom and the side facing it (those along the plane are seen edge-on).
    const Face disk{0.0, -height / 2, 0.0, -1.0, 3.141592653589793 * radius * radius};
    const Face boxFaces[] = {{0.0, -height / 2, 0.0, -1.0, 4 * radius * radius},
                             {radius, 0.0, 1.0, 0.0, 2 * radius * height}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " m, " + std::to_string(c.degrees) + " degrees off the axis" +
                     (c.bothHemispheres ? ", lit every way" : ""));
        // A point facing the middle, in the plane y = 0.
        const double a = c.degrees * degree, x = c.distance * std::sin(a), z = middle - c.distance * std::cos(a);
        Scene scene;
        scene.luminaires = {c.luminaire};
        scene.loosePoints.push_back({.x = x, .y = 0.0, .z = z, .dx = -std::sin(a), .dy = 0.0, .dz = std::cos(a)});
        const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.looseIlluminance.size(), 1u);
        const double got = r.looseIlluminance[0];

        // Each face: the table's intensity toward the point, in the share of the opening the face shows that way,
        // over the distance squared, times the incidence's cosine.
        double layout = 0.0;
        const std::vector<Face> faces =
            c.bothHemispheres ? std::vector<Face>(std::begin(boxFaces), std::end(boxFaces)) : std::vector<Face>{disk};
        for (const Face& f : faces) {
            const double ux = x - f.x, uz = (z - middle) - f.z, d = std::hypot(ux, uz);
            const double shown = f.area * std::max(0.0, (ux * f.nx + uz * f.nz) / d);
            // What the whole opening shows that way: the disk alone, or the box's bottom and one side (the others
            // edge-on or turned away).
            const double opening = c.bothHemispheres
                                       ? 4 * radius * radius * std::abs(uz) / d + 2 * radius * height * std::abs(ux) / d
                                       : f.area * std::abs(uz) / d;
            const double gamma = std::acos(-uz / d) / degree;
            const double cosIncidence = (ux * std::sin(a) - uz * std::cos(a)) / d;
            layout += Ph::IntensityAt(c.luminaire.photometry, gamma, 0.0) * shown / opening * cosIncidence / (d * d);
        }
        // Direct light with no jitter: the same in every run. 2 m away Radiance divides a face it sees large into
        // pieces, which the faces' middles stand for less well (0.23 % found).
        EXPECT_NEAR(got, layout, (c.distance < 5 ? 0.005 : 0.002) * layout);
        const double law = Ph::IntensityAt(c.luminaire.photometry, c.degrees, 0.0) / (c.distance * c.distance);
        EXPECT_NEAR(got / law, c.figure, 0.01);
    }
}

TEST_F(SimulationRunTest, GlassPaneNeverPassesMoreLightThanOpenAirAtAnyIncidence) {
    // A clear pane as the scene reader builds it (two faces 6 mm apart) between an isotropic source and the points,
    // which reach out to grazing incidence on the glass: 150 m away under a source 3 m up.
    const double candela = 1000.0;
    const std::vector<SurfaceReflectance> clear = {
        SurfaceReflectanceFromColour("sup:vidro", "Vidro", {.red = 1, .green = 1, .blue = 1, .transparency = 1.0})};
    const std::vector<SurfaceReflectance> bluish = {
        SurfaceReflectanceFromColour("sup:azul", "Azul", {.red = 0.6, .green = 0.9, .blue = 1, .transparency = 0.8})};
    std::vector<double> xs;
    for (int i = 0; i <= 300; ++i)
        xs.push_back(0.5 * i);
    const double h = 3.0 - 0.025 - 0.0005;
    for (const auto& [rows, coloured] : {std::pair{clear, false}, std::pair{bluish, true}}) {
        Scene scene;
        scene.materials = SceneMaterials(rows, coloured);
        scene.polygons = {{0, {{-1, -50, 2.003}, {200, -50, 2.003}, {200, 50, 2.003}, {-1, 50, 2.003}}, false},
                          {0, {{-1, -50, 1.997}, {-1, 50, 1.997}, {200, 50, 1.997}, {200, -50, 1.997}}, false}};
        scene.luminaires.push_back(IsotropicSource("fonte", candela, 0.0, 0.0, 3.0));
        scene.planes.push_back(PointRow("piso", xs, 0.0, 0.0));

        const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double d = std::hypot(xs[i], h);
            const double openAir = candela * h / (d * d * d);
            EXPECT_LE(r.zones[0].illuminance[i], 1.01 * openAir) << rows[0].name << ", x = " << xs[i];
        }
        // Below the source the pane lets through what two faces of glass can.
        EXPECT_GT(r.zones[0].illuminance[0], 0.6 * candela / (h * h)) << rows[0].name;
    }
}

namespace {

// Light that depends strongly on the C plane and not on gamma: 1000 cd along C0, 250 along C90, 600 along C180 and
// 100 along C270, linear in between. Any turn or flip of the C axes, or a tilt the wrong way, shows at once.
Kandelor::Photometry::IesPhotometry LopsidedPhotometry() {
    Kandelor::Photometry::IesPhotometry p;
    for (int g = 0; g <= 180; g += 10)
        p.verticalAngles.push_back(g);
    p.horizontalAngles = {0.0, 90.0, 180.0, 270.0, 360.0};
    for (double cd : {1000.0, 250.0, 600.0, 100.0, 1000.0})
        p.candela.emplace_back(p.verticalAngles.size(), cd);
    return p;
}

// Direct illuminance on an upward surface at `point` from a luminaire placed as the run places it: the source at its
// photometric centre, lowered 0.5 mm along its own axis (no opening height), intensities read in its own axes.
double DirectIlluminance(const Luminaire& lum, const Kandelor::Photometry::Vector3& point) {
    namespace Ph = Kandelor::Photometry;
    const Ph::Matrix3 orientation = Ph::OrientationMatrix(lum.settings);
    const Ph::Vector3 drop = Ph::MultiplyMatrixVector(orientation, {0.0, 0.0, -0.0005});
    const Point3D source = LuminaireToWorld(
        lum, {lum.settings.centerX + drop.x, lum.settings.centerY + drop.y, lum.settings.centerZ + drop.z}, false);
    const Ph::Vector3 toPoint{point.x - source.x, point.y - source.y, point.z - source.z};
    const double d2 = toPoint.x * toPoint.x + toPoint.y * toPoint.y + toPoint.z * toPoint.z;
    // Back into the luminaire's own axes: undo the rotation about the vertical, then the mirror.
    const double c = std::cos(lum.rotation), s = std::sin(lum.rotation);
    Ph::Vector3 local{toPoint.x * c + toPoint.y * s, -toPoint.x * s + toPoint.y * c, toPoint.z};
    if (lum.mirrored)
        local.x = -local.x;
    double gamma = 0.0, cAngle = 0.0;
    Ph::DirectionToAngles(orientation, local, gamma, cAngle);
    return Ph::IntensityAt(lum.photometry, gamma, cAngle) * (-toPoint.z / std::sqrt(d2)) / d2;
}

} // namespace

TEST_F(SimulationRunTest, LopsidedLuminairesKeepTheirCAxesTiltAndMirror) {
    Scene scene = BlackFloorScene();
    Luminaire base;
    base.photometry = LopsidedPhotometry();
    base.settings.maintenanceFactor = 1.0;
    base.z = 3.0;
    struct Case {
        const char* name;
        double c0, tilt, tiltDirection, rotationDegrees;
        bool mirrored;
    };
    const std::vector<Case> cases{
        {"plain", 0, 0, 0, 0, false},    {"c0 turned", 40, 0, 0, 0, false},
        {"rotated", 0, 0, 0, 25, false}, {"mirrored", 20, 0, 0, 30, true},
        {"tilted", 0, 35, 60, 0, false}, {"tilted and turned", 70, 25, -30, 110, true},
    };
    const std::vector<double> xs{-1.5, -0.5, 0.5, 1.5};
    const std::vector<double> ys{-1.0, 0.25, 1.25};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Luminaire lum = base;
        lum.name = "torta";
        lum.settings.c0Rotation = k.c0;
        lum.settings.tiltAngle = k.tilt;
        lum.settings.tiltDirection = k.tiltDirection;
        lum.settings.centerX = 0.1;
        lum.settings.centerY = -0.05;
        lum.settings.centerZ = -0.02;
        lum.rotation = k.rotationDegrees * 3.141592653589793 / 180.0;
        lum.mirrored = k.mirrored;
        scene.luminaires = {lum};
        scene.planes.clear();
        for (double y : ys)
            scene.planes.push_back(PointRow("linha", xs, y, 0.8));

        const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
        ASSERT_TRUE(r.ok) << r.error;
        for (std::size_t row = 0; row < ys.size(); ++row) {
            ASSERT_EQ(r.zones[row].illuminance.size(), xs.size());
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const double exact = DirectIlluminance(lum, {xs[i], ys[row], 0.8});
                EXPECT_NEAR(r.zones[row].illuminance[i], exact, 0.02 * exact) << xs[i] << ", " << ys[row];
            }
        }
    }
}

namespace {

// A bin folder whose programs log each call to "calls.log" in the working folder and then run the real program;
// `rtraceBody` may replace rtrace's behaviour before it does.
std::filesystem::path WrappedBin(const TestFolder& f, const Kandelor::Radiance::Installation& real,
                                 const std::string& rtraceBody = "", const std::string& everyBody = "") {
    const auto bin = f.path / "bin";
    std::filesystem::create_directories(bin);
    for (const std::string p : {"ies2rad", "xform", "oconv", "rtrace"}) {
        std::string body = "echo \"" + p + " $*\" >> calls.log\n" + everyBody + "\n";
        if (p == "rtrace")
            body += rtraceBody + "\n";
        body += "exec '" + (real.binFolder / p).string() + "' \"$@\"";
        f.Script("bin/" + p, body);
    }
    return bin;
}

// The stand-ins of WrappedBin, except `program` when its standard input is a file that matches the shell pattern
// `input`: that one takes the pipe and waits there until it is killed.
std::filesystem::path BlockingBin(const TestFolder& f, const Kandelor::Radiance::Installation& real,
                                  const std::string& program, const std::string& input,
                                  const TestSupport::HolderPipe& pipe) {
    return WrappedBin(f, real, "",
                      "case \"${0##*/} $(readlink /proc/self/fd/0)\" in '" + program + " '" + input + ") " +
                          pipe.Hold() + "; exec sleep infinity;; esac");
}

// rtrace's first line reaches the output at once, the others once something opens the named pipe `gate` to write,
// as from a calculation that is still running whenever its output is looked at.
std::filesystem::path GatedRtraceBin(const TestFolder& f, const Kandelor::Radiance::Installation& real,
                                     const std::filesystem::path& gate) {
    const auto rtrace = (real.binFolder / "rtrace").string();
    // The probe of the points' views is not what these tests watch.
    return WrappedBin(f, real,
                      "case \"$(readlink /proc/self/fd/0)\" in */view_*.pts) exec '" + rtrace + "' \"$@\";; esac\n'" +
                          rtrace + "' \"$@\" | { IFS= read -r l; echo \"$l\"; read _ < '" + gate.string() +
                          "'; cat; }\nexit 0");
}

// Runs the scene and keeps the fractions reported for one stage.
SimulationResult RunKeepingStage(const Scene& scene, const SimulationOptions& options, SimulationStage stage,
                                 std::vector<double>& fractions) {
    return RunSimulation(scene, options, {}, {}, [&](SimulationStage s, double f) {
        if (s == stage)
            fractions.push_back(f);
    });
}

// The fractions of one stage as counted from growing outputs: from 0 through some partial value to 1, never back.
void ExpectCountedProgress(const std::vector<double>& fractions) {
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::any_of(fractions.begin() + 1, fractions.end() - 1, [](double f) { return f > 0.0 && f < 1.0; }));
    for (std::size_t i = 1; i < fractions.size(); ++i)
        EXPECT_GE(fractions[i], fractions[i - 1]);
}

// The names of the files (not folders) in a folder.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (!e.is_directory() || e.is_symlink())
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A failed or cancelled run leaves its files for the user to look into (the alert names their folder): the scene and
// `also`, the files of the step it stopped in.
void ExpectLeftForTheUser(const std::filesystem::path& folder, std::vector<std::string> also,
                          const std::string& trace) {
    const std::vector<std::string> left = FilesIn(folder);
    also.insert(also.end(), {"materials.rad", "geometry.rad", "sensors.pts"});
    for (const std::string& name : also)
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << trace << ": " << name << " left";
}

std::vector<std::string> CallsOf(const std::string& log, const std::string& program) {
    std::vector<std::string> calls;
    for (const std::string& line : NonEmptyLines(log)) {
        if (line.rfind(program + " ", 0) == 0)
            calls.push_back(line);
    }
    return calls;
}

} // namespace

TEST_F(SimulationRunTest, EqualLuminairesShareOneConversion) {
    Scene scene = BlackFloorScene();
    for (int i = 0; i < 3; ++i)
        scene.luminaires.push_back(IsotropicSource("igual" + std::to_string(i), 500.0, i * 1.0, 0.0, 3.0));
    Luminaire dimmed = IsotropicSource("dimerizada", 500.0, 5.0, 0.0, 3.0);
    dimmed.dimming = 0.5;
    scene.luminaires.push_back(dimmed);
    // Keywords do not take part in the conversion: they are not handed to ies2rad at all.
    scene.luminaires[1].photometry.keywords.push_back({"MANUFAC", "Outra"});
    scene.planes.push_back(PointRow("piso", {0.0, 1.0}, 0.0, 0.0));

    SimulationOptions options = DirectOnly();
    options.binFolder = WrappedBin(folder, radiance);
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    const std::string calls = folder.Read("calculo/calls.log");
    const auto conversions = CallsOf(calls, "ies2rad");
    ASSERT_EQ(conversions.size(), 2u) << calls;
    EXPECT_EQ(conversions[0], "ies2rad -dm -c 1 1 1 -m 1.000000 -o lum1 lum1.ies");
    EXPECT_EQ(conversions[1], "ies2rad -dm -c 1 1 1 -m 0.500000 -o lum4 lum4.ies");
    const auto placements = CallsOf(calls, "xform");
    ASSERT_EQ(placements.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(placements[i].substr(placements[i].size() - 9), " lum1.rad") << placements[i];
    EXPECT_TRUE(std::filesystem::exists(folder.path / "calculo" / "lum3_placed.rad"));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "calculo" / "lum2.ies"));
    // A floor 20 m across: cells of 2 cm at the finest.
    EXPECT_EQ(CallsOf(calls, "oconv").front(), "oconv -r 1000 materials.rad geometry.rad luminaires.rad");
    std::string placed;
    for (int i = 1; i <= 4; ++i)
        placed += folder.Read("calculo/lum" + std::to_string(i) + "_placed.rad");
    EXPECT_EQ(folder.Read("calculo/luminaires.rad"), placed);
    const std::string ies = folder.Read("calculo/lum1.ies");
    EXPECT_EQ(ies.find("MANUFAC"), std::string::npos);
    EXPECT_EQ(ies.rfind("IESNA:LM-63-2002\r\nTILT=NONE\r\n", 0), 0u);
}

TEST_F(SimulationRunTest, SeveralProcessesMatchOneProcessTracingPiecesFromTheMostEnclosedView) {
    Scene scene;
    scene.materials.push_back({.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5});
    scene.polygons = Room(0, 4.0, 3.0, 2.8);
    scene.luminaires.push_back(IsotropicSource("a", 300.0, 1.0, 1.5, 2.7));
    scene.luminaires.push_back(IsotropicSource("b", 300.0, 3.0, 1.5, 2.7));
    // 390 points across the room, from 5 cm off one wall to 5 cm off the other.
    std::vector<double> xs(390);
    for (std::size_t k = 0; k < xs.size(); ++k)
        xs[k] = 0.05 + 0.01 * static_cast<double>(k);
    scene.planes.push_back(PointRow("piso", xs, 1.5, 0.75));

    const SimulationResult one = RunSimulation(scene, OneBounce(1), {}, {}, {});
    ASSERT_TRUE(one.ok) << one.error;
    const std::string sensors = folder.Read("calculo/sensors.pts");

    std::vector<std::string> lines;
    SimulationOptions options = OneBounce(3);
    options.binFolder = WrappedBin(folder, radiance);
    const SimulationResult three =
        RunSimulation(scene, options, {}, [&](const std::string& l) { lines.push_back(l); }, {});
    ASSERT_TRUE(three.ok) << three.error;
    EXPECT_EQ(lines, three.log);
    EXPECT_EQ(three.log[3], "motor: 8 reflexoes calculadas (o perfil pede 1), ate o peso-limite do perfil (-lw "
                            "0.002); nenhum valor constante alem da ultima");
    EXPECT_EQ(three.log[4].rfind("rtrace em 3 processo(s)", 0), 0u);

    // The views first, then three pieces of 130 points in one ambient file; the first piece holds the points closest
    // to the walls, the last the middle of the room.
    const auto rtraces = CallsOf(folder.Read("calculo/calls.log"), "rtrace");
    ASSERT_EQ(rtraces.size(), 4u);
    EXPECT_NE(rtraces[0].find(" -ab 0 -odLNs scene.oct"), std::string::npos) << rtraces[0];
    for (std::size_t i = 1; i < rtraces.size(); ++i)
        EXPECT_NE(rtraces[i].find(" -ab 8 -ad 1024 -as 512 -ar 256 -aa 0.15 -lw 0.002 -x 1 -af ambient.amb scene.oct"),
                  std::string::npos)
            << rtraces[i];
    const auto all = NonEmptyLines(sensors);
    const auto first = NonEmptyLines(folder.Read("calculo/sensors_1.pts"));
    const auto last = NonEmptyLines(folder.Read("calculo/sensors_3.pts"));
    ASSERT_EQ(first.size(), 130u);
    ASSERT_EQ(last.size(), 130u);
    EXPECT_TRUE(first[0] == all.front() || first[0] == all.back()) << first[0];
    EXPECT_NE(std::find(last.begin(), last.end(), all[195]), last.end()) << "the middle of the room";
    EXPECT_FALSE(std::filesystem::exists(folder.path / "calculo" / "seed.pts"));

    // Same light within the noise of the reflected-light sampling. A point by the wall varies by up to 1.4 % from run
    // to run with one process or three, one run against one other by 6 % at 3 standard deviations: each side is the
    // mean of two runs. 7 runs at load 30: a mean of two varies by 0.4 % (median, up to 1.1 %); 3 sd and the mean
    // difference reach 0.74 of the bound.
    SimulationOptions oneAgain = OneBounce(1), threeAgain = OneBounce(3);
    oneAgain.workFolder = folder.path / "calculo_1";
    threeAgain.workFolder = folder.path / "calculo_3";
    const SimulationResult one2 = RunSimulation(scene, oneAgain, {}, {}, {});
    ASSERT_TRUE(one2.ok) << one2.error;
    const SimulationResult three2 = RunSimulation(scene, threeAgain, {}, {}, {});
    ASSERT_TRUE(three2.ok) << three2.error;
    ASSERT_EQ(three.zones[0].illuminance.size(), xs.size());
    ASSERT_EQ(one2.zones[0].illuminance.size(), xs.size());
    ASSERT_EQ(three2.zones[0].illuminance.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double several = 0.5 * (three.zones[0].illuminance[i] + three2.zones[0].illuminance[i]);
        const double single = 0.5 * (one.zones[0].illuminance[i] + one2.zones[0].illuminance[i]);
        TestSupport::RecordLight("point " + std::to_string(i), several, single, 0.05 * single);
        EXPECT_NEAR(several, single, 0.05 * single) << "point " << i;
    }
    const double several = 0.5 * (three.zones[0].statistics.mean + three2.zones[0].statistics.mean);
    const double single = 0.5 * (one.zones[0].statistics.mean + one2.zones[0].statistics.mean);
    TestSupport::RecordLight("Em", several, single, 0.02 * single);
    EXPECT_NEAR(several, single, 0.02 * single);
}

TEST_F(SimulationRunTest, DirectLightInSeveralProcessesNeedsNoSeedNorAmbientFiles) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 800.0, 0.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0, 0.5, 1.0, 1.5, 2.0, 2.5}, 0.0, 0.75));
    SimulationOptions options = DirectOnly();
    const SimulationResult one = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(one.ok) << one.error;
    options.processCount = 3;
    std::vector<SimulationStage> stages;
    const SimulationResult three =
        RunSimulation(scene, options, {}, {}, [&](SimulationStage s, double) { stages.push_back(s); });
    ASSERT_TRUE(three.ok) << three.error;
    for (const std::string& line : three.log)
        EXPECT_EQ(line.find("semente"), std::string::npos) << line;
    EXPECT_EQ(std::count(stages.begin(), stages.end(), SimulationStage::Seed), 0);
    for (const auto& e : std::filesystem::directory_iterator(folder.path / "calculo")) {
        EXPECT_NE(e.path().extension(), ".amb") << e.path();
        EXPECT_NE(e.path().filename(), "seed.pts");
    }
    ASSERT_EQ(three.zones[0].illuminance.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(three.zones[0].illuminance[i], one.zones[0].illuminance[i], 1e-3 * one.zones[0].illuminance[i]);

    // Chosen automatically, a small direct-light run takes one process.
    options.processCount = 0;
    options.engine.processes = 0;
    const SimulationResult automatic = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(automatic.ok) << automatic.error;
    EXPECT_EQ(automatic.log[3].rfind("rtrace em 1 processo(s)", 0), 0u) << automatic.log[3];
}

TEST_F(SimulationRunTest, MoreProcessesThanPointsLeavesSomeSlicesEmpty) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 800.0, 0.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0, 1.5}, 0.0, 0.75));
    SimulationOptions options = DirectOnly();
    options.processCount = 0;
    options.engine.processes = 5; // the user's setting, taken as it is
    const SimulationResult many = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(many.ok) << many.error;
    EXPECT_EQ(many.log[3].rfind("rtrace em 5 processo(s)", 0), 0u);
    EXPECT_EQ(folder.Read("calculo/sensors_1.pts"), "");
    EXPECT_EQ(folder.Read("calculo/illuminance_1.txt"), "");

    options.engine.processes = 1;
    const SimulationResult one = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_EQ(many.zones[0].illuminance.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(many.zones[0].illuminance[i], one.zones[0].illuminance[i], 1e-3 * one.zones[0].illuminance[i]);
}

TEST_F(SimulationRunTest, ProgressStagesMoveForwardAndLoosePointsGetBothPasses) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 400.0, 0.0, 0.0, 2.5));
    scene.luminaires.push_back(IsotropicSource("b", 400.0, 1.0, 0.0, 2.5));
    scene.planes.push_back(PointRow("piso", {0.0, 1.0, 2.0, 3.0}, 0.0, 0.5));
    scene.planes.push_back(PointRow("vazio", {}, 0.0, 0.5));
    scene.loosePoints.push_back({.x = 0.5, .y = 0.0, .z = 1.2, .dx = 0.0, .dy = 0.0, .dz = 1.0});
    scene.loosePoints.push_back({.x = 0.5, .y = 0.0, .z = 1.2, .dx = 1.0, .dy = 0.0, .dz = 0.0});

    std::vector<std::pair<SimulationStage, double>> reports;
    SimulationOptions options = DirectOnly();
    options.processCount = 2;
    const SimulationResult r =
        RunSimulation(scene, options, {}, {}, [&](SimulationStage s, double f) { reports.emplace_back(s, f); });
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones.size(), 2u);
    EXPECT_EQ(r.zones[1].name, "vazio");
    EXPECT_TRUE(r.zones[1].illuminance.empty());
    EXPECT_EQ(r.zones[0].statistics.count, 4u);
    ASSERT_EQ(r.looseIlluminance.size(), 2u);
    ASSERT_EQ(r.looseDirectIlluminance.size(), 2u);
    // Nothing reflects: all light is direct light. Upwards the sensor sees nothing of sources above... it faces them.
    EXPECT_GT(r.looseIlluminance[0], 0.0);
    EXPECT_NEAR(r.looseIlluminance[0], r.looseDirectIlluminance[0], 1e-6 * r.looseIlluminance[0]);
    EXPECT_EQ(r.log.back(), "calculo concluido");
    EXPECT_EQ(r.log[r.log.size() - 2], "2 ponto(s) avulso(s) calculado(s)");
    EXPECT_EQ(r.log[2], "octree montado; calculando 6 ponto(s)");

    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[0], std::make_pair(SimulationStage::Preparation, 0.0));
    EXPECT_NEAR(reports[1].second, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(reports[2], std::make_pair(SimulationStage::Preparation, 1.0));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(static_cast<int>(reports[i].first), static_cast<int>(reports[i - 1].first));
        EXPECT_GE(reports[i].second, 0.0);
        EXPECT_LE(reports[i].second, 1.0);
    }
    EXPECT_EQ(reports.back().first, SimulationStage::Observers);
}

TEST_F(SimulationRunTest, CancelDuringAnyStageEndsThatStagesProgramsAndLeavesItsFiles) {
    // In each case the programs of one stage (the program, and the input that marks the stage's calls) wait until
    // they are killed; the run is cancelled once one of them runs.
    struct Case {
        const char* name;
        const char* program;
        const char* input;
        std::int32_t processes;
        const char* error;
        std::vector<std::string> left; // besides the scene
    };
    const Case cases[] = {
        {"ies2rad", "ies2rad", "*", 1, "a: calculo cancelado", {"lum1.ies"}},
        {"oconv", "oconv", "*", 1, "montagem da cena (oconv): calculo cancelado", {"lum1_placed.rad"}},
        {"one rtrace",
         "rtrace",
         "*/sensors_*.pts",
         1,
         "calculo (rtrace): calculo cancelado",
         {"scene.oct", "sensors_1.pts"}},
        {"views", "rtrace", "*/view_*.pts", 2, "vista dos pontos (rtrace): calculo cancelado", {"view_1.pts"}},
        {"batch", "rtrace", "*/sensors_*.pts", 2, "calculo cancelado", {"sensors_1.pts"}},
        {"loose points",
         "rtrace",
         "*/points.pts",
         1,
         "pontos avulsos (rtrace): calculo cancelado",
         {"illuminance.txt", "points.pts"}},
    };
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 400.0, 0.0, 0.0, 2.5));
    scene.planes.push_back(PointRow("piso", {0.0, 1.0, 2.0, 3.0}, 0.0, 0.5));
    scene.loosePoints.push_back({});

    for (const Case& c : cases) {
        TestSupport::HolderPipe pipe(folder.path / (std::string("parado-") + c.name));
        SimulationOptions options = OneBounce(c.processes);
        options.binFolder = BlockingBin(folder, radiance, c.program, c.input, pipe);
        const SimulationResult r = RunSimulation(scene, options, [&] { return !pipe.Marks().empty(); }, {}, {});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.cancelled) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_FALSE(pipe.Marks().empty()) << c.name;
        // Every program of the stage was ended, not left waiting.
        EXPECT_TRUE(pipe.Released()) << c.name;
        ExpectLeftForTheUser(options.workFolder, c.left, c.name);
    }
}

TEST_F(SimulationRunTest, FailingProcessReportsItsNumberAndFirstErrorLine) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 400.0, 0.0, 0.0, 2.5));
    scene.planes.push_back(PointRow("piso", {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}, 0.0, 0.5));
    SimulationOptions options = OneBounce(4);
    options.binFolder = WrappedBin(
        folder, radiance,
        "case \"$(readlink /proc/self/fd/0)\" in *sensors_1.pts) printf 'rtrace: falha simulada\\r\\nsegunda "
        "linha\\n' >&2; exit 1;; esac");
    SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.error, "calculo (rtrace, processo 1): erro 1 rtrace: falha simulada");
    // The scene, the octree, the pieces and their outputs stay for the user to look into.
    ExpectLeftForTheUser(options.workFolder, {"scene.oct", "sensors_1.pts", "illuminance_1.txt"}, "process 1");

    // A tool that fails without error output gives its exit code alone.
    options.processCount = 1;
    options.binFolder = WrappedBin(folder, radiance, "exit 2");
    r = RunSimulation(scene, options, {}, {}, {});
    EXPECT_EQ(r.error, "vista dos pontos (rtrace): rtrace terminou com erro 2");

    // A missing program is named with the runner's message.
    options.binFolder = folder.path / "nada";
    r = RunSimulation(scene, options, {}, {}, {});
    EXPECT_EQ(r.error, "a: ies2rad: o programa nao pode ser iniciado");
    EXPECT_EQ(r.log.size(), 1u);
}

TEST_F(SimulationRunTest, OneProcessAndTheLoosePointsStopWithTheirOwnTexts) {
    // An output that cannot be read or lacks a point's line; in one process the points traced whole or group by group
    // (two rooms closed by a partition) fail as one rtrace run does. `output` is a shell pattern of the output file.
    struct Case {
        bool rooms;
        const char* output;
        const char* spoil; // what happens to that output: "curta" drops its last line, "sumida" removes it
        const char* error;
    };
    const Case cases[] = {
        {false, "*/illuminance.txt", "curta", "a saida do rtrace nao tem um valor por ponto"},
        {false, "*/illuminance.txt", "sumida", "a saida do rtrace nao tem um valor por ponto"},
        {true, "*/enclosure_2_*.txt", "curta", "a saida do rtrace nao tem um valor por ponto"},
        {true, "*/enclosure_1_*.txt", "sumida", "a saida do rtrace nao tem um valor por ponto"},
        {true, "*/enclosure_2_*.txt", "falha", "calculo (rtrace): rtrace terminou com erro 1: falha simulada"},
        {false, "*/points.txt", "sumida", "pontos avulsos (rtrace): "},
        {true, "*/points_1.txt", "curta", "pontos avulsos (rtrace): "},
        {true, "*/points_direct_1.txt", "sumida", "pontos avulsos, luz direta (rtrace): "},
    };
    const std::string rtrace = (radiance.binFolder / "rtrace").string();
    for (const Case& c : cases) {
        Scene scene;
        scene.materials.push_back({.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5});
        scene.polygons = Room(0, 8.0, 3.0, 2.8);
        scene.luminaires.push_back(IsotropicSource("a", 300.0, 2.0, 1.5, 2.7));
        scene.luminaires.push_back(IsotropicSource("b", 300.0, 6.0, 1.5, 2.7));
        scene.planes.push_back(PointRow("Sala A", {0.5, 1.5, 2.5}, 1.5, 0.75));
        scene.planes.push_back(PointRow("Sala B", {4.5, 5.5, 6.5, 7.5}, 1.5, 0.75));
        scene.loosePoints = {{1.0, 1.0, 1.2, 1, 0, 0}, {2.0, 2.0, 1.2, 0, -1, 0}};
        if (c.rooms)
            scene.polygons.push_back({0, {{4, 0, 0}, {4, 3, 0}, {4, 3, 2.8}, {4, 0, 2.8}}, false});
        SimulationOptions options = DirectOnly();
        const std::string spoil = std::string(c.spoil) == "curta"    ? "'" + rtrace + "' \"$@\" | sed '$d'; exit 0"
                                  : std::string(c.spoil) == "sumida" ? "rm -f \"$out\"; exit 0"
                                                                     : "echo 'falha simulada' >&2; exit 1";
        options.binFolder = WrappedBin(folder, radiance,
                                       "out=$(readlink /proc/$$/fd/1)\ncase \"$out\" in " + std::string(c.output) +
                                           ") " + spoil + ";; esac");
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        EXPECT_FALSE(r.ok) << c.output << " " << c.spoil;
        EXPECT_EQ(r.error, c.error) << c.output << " " << c.spoil;
        ExpectLeftForTheUser(options.workFolder, {"scene.oct"}, std::string(c.output) + " " + c.spoil);
        const bool split =
            std::find(r.log.begin(), r.log.end(),
                      "recintos: 2 grupo(s) de planos, cada um com as luminarias que o alcancam") != r.log.end();
        EXPECT_EQ(split, c.rooms) << c.output << " " << c.spoil;
    }
}

TEST_F(SimulationRunTest, FailingPreparationAmongSeveralNamesTheFirstFailingLuminaire) {
    struct Case {
        const char* failing; // shell pattern of the failing programs' command lines
        std::int32_t processes;
        const char* error;
    };
    const Case cases[] = {
        {"ies2rad*lum3.ies", 4, "c: ies2rad terminou com erro 3: falha simulada"},
        {"ies2rad*lum[24].ies", 4, "b: ies2rad terminou com erro 3: falha simulada"},
        {"ies2rad*lum5.ies", 2, "e: ies2rad terminou com erro 3: falha simulada"},
        {"xform*lum4.rad", 4, "d: xform terminou com erro 3: falha simulada"},
    };
    Scene scene = BlackFloorScene();
    for (int i = 0; i < 5; ++i)
        scene.luminaires.push_back(
            IsotropicSource(std::string(1, static_cast<char>('a' + i)), 300.0 + 50.0 * i, i * 1.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0, 1.0}, 0.0, 0.0));
    for (const Case& c : cases) {
        SimulationOptions options = DirectOnly();
        options.processCount = c.processes;
        options.binFolder =
            WrappedBin(folder, radiance, "",
                       std::string("case \"$0 $*\" in *") + c.failing + ") echo 'falha simulada' >&2; exit 3;; esac");
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        EXPECT_FALSE(r.ok) << c.failing;
        EXPECT_FALSE(r.cancelled) << c.failing;
        EXPECT_EQ(r.error, c.error) << c.failing;
        ExpectLeftForTheUser(options.workFolder, {"lum1.ies"}, c.failing);
    }
}

TEST_F(SimulationRunTest, SceneFaults) {
    SimulationOptions options = DirectOnly();
    Scene empty;
    empty.planes.push_back(PointRow("vazio", {}, 0.0, 0.0));
    SimulationResult r = RunSimulation(empty, options, {}, {}, {});
    EXPECT_EQ(r.error, "nenhum ponto de calculo nas zonas");

    Scene tilted = BlackFloorScene();
    tilted.luminaires.push_back(IsotropicSource("inclinada", 400.0, 0.0, 0.0, 2.5));
    tilted.luminaires.back().photometry.tiltMode = 2;
    tilted.luminaires.back().photometry.tiltFile = "$(rm -rf ~).tlt";
    tilted.planes.push_back(PointRow("piso", {0.0}, 0.0, 0.5));
    r = RunSimulation(tilted, options, {}, {}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "luminaria inclinada: kdTiltMode: 2, fatores de TILT num arquivo externo, que o calculo nao le");

    options.workFolder = folder.Write("arquivo", "x");
    r = RunSimulation(tilted, options, {}, {}, {});
    EXPECT_EQ(r.error, "nao foi possivel criar a pasta de trabalho do calculo");
}

TEST_F(SimulationRunTest, NonFiniteNumbersAreRefusedBeforeAnyFileNamingTheElement) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* element;
        std::function<void(Scene&)> spoil;
    };
    const Case cases[] = {
        {"luminaria fonte", [&](Scene& s) { s.luminaires[0].x = nan; }},
        {"luminaria fonte", [&](Scene& s) { s.luminaires[0].settings.tiltAngle = inf; }},
        {"luminaria fonte", [&](Scene& s) { s.luminaires[0].photometry.candela[0][0] = nan; }},
        {"luminaria fonte", [&](Scene& s) { s.luminaires[0].dimming = nan; }},
        {"superficie p0", [&](Scene& s) { s.polygons[0].vertices[1].z = -inf; }},
        {"material preto", [&](Scene& s) { s.materials[0].g = nan; }},
        {"plano de calculo piso", [&](Scene& s) { s.planes[0].grid.z = nan; }},
        {"ponto avulso 1", [&](Scene& s) { s.loosePoints.push_back({.x = 0, .y = 0, .z = nan}); }},
    };
    for (const Case& c : cases) {
        Scene scene = BlackFloorScene();
        scene.luminaires.push_back(IsotropicSource("fonte", 500.0, 0.0, 0.0, 3.0));
        scene.planes.push_back(PointRow("piso", {0.0, 1.0}, 0.0, 0.75));
        c.spoil(scene);
        SimulationOptions options = DirectOnly();
        std::filesystem::remove_all(options.workFolder);
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(std::string(c.element) + ": ", 0), 0u) << r.error;
        EXPECT_TRUE(std::filesystem::is_empty(options.workFolder)) << c.element;
    }
}

// A point source at the bound of what the calculation holds (7.85e23 cd: a luminance of 1e30 cd/m2 over the 1 mm
// sphere Radiance's converter makes of a point) follows the inverse-square law at every point. Beyond it, by its
// own numbers or by the maintenance factor the scene applies, the run stops before any file, naming the luminaire
// and the fields: Radiance's single precision would have turned its light into infinities rtrace cannot answer.
TEST_F(SimulationRunTest, APointSourceAtTheBoundFollowsTheLawAndOneBeyondItIsRefusedBeforeAnyFile) {
    const auto pointSource = [](double candela) {
        Luminaire point = IsotropicSource("fonte", candela, 0.0, 0.0, 3.0);
        point.photometry.width = point.photometry.length = point.photometry.height = 0.0;
        return point;
    };
    const double candela = 7.8e23;
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(pointSource(candela));
    const std::vector<double> xs{0.0, 1.5, 3.0};
    scene.planes.push_back(PointRow("piso", xs, 0.0, 0.75));
    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
    const double h = 3.0 - 0.0005 - 0.75; // the sphere's centre lies 0.5 mm below the luminaire's point
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double d = std::hypot(xs[i], h);
        const double exact = candela * std::pow(h / d, 3) / (h * h);
        EXPECT_NEAR(r.zones[0].illuminance[i], exact, 0.01 * exact) << "x = " << xs[i];
    }

    const std::string beyond = " cd passa de 7.85e+23 cd, o maximo que o calculo comporta";
    const struct {
        const char* name;
        std::function<void(Luminaire&)> spoil;
        std::string error;
    } cases[] = {
        {"candela 1e38 with multiplier 100",
         [](Luminaire& l) {
             l.photometry.candela = {{1e38, 1e38, 1e38}};
             l.photometry.candelaMultiplier = 100;
         },
         "luminaria fonte: kdCandela: 1e+38" + beyond},
        {"a maintenance factor past the bound", [](Luminaire& l) { l.settings.maintenanceFactor = 1.01; },
         "luminaria fonte: kdCandela x kdMaintenanceFactor: a intensidade de 7.88e+23" + beyond},
        {"a huge TILT factor",
         [](Luminaire& l) {
             l.photometry.tiltMode = 1;
             l.photometry.tiltAngles = {0, 90};
             l.photometry.tiltFactors = {1, 1e30};
         },
         "luminaria fonte: kdTiltFactors: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene spoilt = scene;
        c.spoil(spoilt.luminaires.front());
        SimulationOptions options = DirectOnly();
        std::filesystem::remove_all(options.workFolder);
        const SimulationResult refused = RunSimulation(spoilt, options, {}, {}, {});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(options.workFolder));
    }
}

// Negative light reaches Radiance's converter with its sign and lights nothing: a room would read 0 lx as if the
// luminaire were dark. However it reached the scene (its photometry, its ballast or TILT factor, the maintenance
// factor or the dimming the scene applies), the run stops before any file, naming the luminaire and the field. A
// dimming of 0 is the user's switch: the run goes on and the luminaire lights nothing.
TEST_F(SimulationRunTest, NegativeLightIsRefusedBeforeAnyFileAndADimmedOutLuminaireIsDark) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("fonte", 1000.0, 0.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0, 1.5}, 0.0, 0.75));
    const std::string refused = " e negativo, o calculo nao aceita luz negativa";
    const struct {
        const char* name;
        std::function<void(Luminaire&)> spoil;
        std::string error;
    } cases[] = {
        {"a negative maintenance factor", [](Luminaire& l) { l.settings.maintenanceFactor = -1; },
         "luminaria fonte: kdMaintenanceFactor: -1" + refused},
        {"a negative dimming", [](Luminaire& l) { l.dimming = -0.5; }, "luminaria fonte: kdDimming: -0.5" + refused},
        {"a negative candela value",
         [](Luminaire& l) {
             l.photometry.candela = {{1000, -1000, 1000}};
         },
         "luminaria fonte: kdCandela: -1e+03 cd" + refused},
        {"a negative multiplier", [](Luminaire& l) { l.photometry.candelaMultiplier = -1; },
         "luminaria fonte: kdCandelaMultiplier: -1" + refused},
        {"a negative ballast factor", [](Luminaire& l) { l.photometry.ballastFactor = -1; },
         "luminaria fonte: kdBallastFactor: -1" + refused},
        {"a negative TILT factor",
         [](Luminaire& l) {
             l.photometry.tiltMode = 1;
             l.photometry.tiltAngles = {0, 90};
             l.photometry.tiltFactors = {-1, 1};
         },
         "luminaria fonte: kdTiltFactors: -1" + refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene spoilt = scene;
        c.spoil(spoilt.luminaires.front());
        SimulationOptions options = DirectOnly();
        std::filesystem::remove_all(options.workFolder);
        const SimulationResult refusedRun = RunSimulation(spoilt, options, {}, {}, {});
        EXPECT_FALSE(refusedRun.ok);
        EXPECT_EQ(refusedRun.error, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(options.workFolder));
    }

    Scene dark = scene;
    dark.luminaires.front().dimming = 0.0;
    const SimulationResult r = RunSimulation(dark, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.zones[0].illuminance, (std::vector<double>{0.0, 0.0}));
}

// What Radiance's converter cannot make into the light a luminaire means is refused before any file, naming the
// luminaire and the field, however it reached the scene: handed on, it would end in a later program's first line ("no
// lamp type", "bad brightdata") or in extrapolated light. The round and cylindrical openings of the 1986 and 1995
// forms calculate exactly as the same shapes written in the 2002 form, at the nadir near the point source their table
// gives at 10 m (the converter gives a cylinder's light from below its middle, a few percent more), and a point whose
// table ends at 90 degrees lights nothing above it.
TEST_F(SimulationRunTest, WhatRadianceCannotConvertIsRefusedBeforeAnyFileAndOlderOpeningsCalculate) {
    const auto uniform = [](double width, double length, double height) {
        Luminaire l = IsotropicSource("fonte", 1000.0, 0.0, 0.0, 10.0);
        l.photometry.width = width;
        l.photometry.length = length;
        l.photometry.height = height;
        return l;
    };
    const struct {
        const char* name;
        Luminaire luminaire;
        std::string error;     // empty: calculated
        Luminaire as2002 = {}; // the same shape in the 2002 form
    } cases[] = {
        {"an opening of a width alone", uniform(0.2, 0, 0),
         "luminaria fonte: kdWidth, kdLength e kdHeight: 0.2, 0 e 0 nao formam uma abertura que o Radiance converta"},
        {"type A",
         [&] {
             Luminaire l = uniform(0.2, 0.2, 0);
             l.photometry.photometricType = 3;
             return l;
         }(),
         "luminaria fonte: kdPhotometricType: 3 (tipo A), que o Radiance nao converte; o calculo aceita os tipos B e "
         "C"},
        {"type B of one horizontal angle",
         [&] {
             Luminaire l = uniform(0.2, 0.2, 0);
             l.photometry.photometricType = 2;
             l.photometry.verticalAngles = {-90, 0, 90};
             return l;
         }(),
         "luminaria fonte: kdHorizontalAngles: 1 angulo(s) numa fotometria tipo B; o Radiance converte a partir de 2"},
        {"a table to 60 degrees",
         [&] {
             Luminaire l = uniform(0.2, 0.2, 0);
             l.photometry.verticalAngles = {0, 30, 60};
             return l;
         }(),
         "luminaria fonte: kdVerticalAngles: de 0 a 60, fora das faixas que o Radiance converte no tipo C (0 a 90, 90 "
         "a 180 ou 0 a 180, ou a no maximo um passo da tabela de um polo)"},
        {"one TILT angle",
         [&] {
             Luminaire l = uniform(0.2, 0.2, 0);
             l.photometry.tiltMode = 1;
             l.photometry.tiltAngles = {0};
             l.photometry.tiltFactors = {1};
             return l;
         }(),
         "luminaria fonte: kdTiltAngles: 1 angulo(s); o Radiance converte a partir de 2"},
        {"planes 10 to 350",
         [&] {
             Luminaire l = uniform(0.2, 0.2, 0);
             l.photometry.horizontalAngles = {10, 350};
             l.photometry.candela.push_back(l.photometry.candela.front());
             return l;
         }(),
         "luminaria fonte: kdHorizontalAngles: de 10 a 350, fora das simetrias que o Radiance converte no tipo C (0 a "
         "90, 0 a 180, 90 a 270, ou de 0 a um angulo acima de 180 ate 360)"},
        {"a vertical cylinder of the 1995 form", uniform(-0.12, 0, 0.34), "", uniform(-0.12, -0.12, 0.34)},
        {"a sphere of the 1995 form", uniform(-0.12, 0, -0.12), "", uniform(-0.12, -0.12, -0.12)},
        {"a horizontal cylinder of the 1995 form", uniform(0, 0.3, -0.12), "", uniform(-0.12, 0.3, -0.12)},
        {"an ellipse of the 1986 form", uniform(-0.12, 0.3, 0), "", uniform(-0.12, -0.3, 0)},
    };
    const auto run = [](const Luminaire& luminaire, const SimulationOptions& options) {
        Scene scene = BlackFloorScene();
        scene.luminaires.push_back(luminaire);
        scene.planes.push_back(PointRow("piso", {0.0, 2.0}, 0.0, 0.0));
        return RunSimulation(scene, options, {}, {}, {});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationOptions options = DirectOnly();
        std::filesystem::remove_all(options.workFolder);
        const SimulationResult r = run(c.luminaire, options);
        if (!c.error.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, c.error);
            EXPECT_TRUE(std::filesystem::is_empty(options.workFolder));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        const SimulationResult as2002 = run(c.as2002, DirectOnly());
        ASSERT_TRUE(as2002.ok) << as2002.error;
        EXPECT_EQ(r.zones[0].illuminance, as2002.zones[0].illuminance);
        ASSERT_EQ(r.zones[0].illuminance.size(), 2u);
        const double h = 10.0 - 0.5 * std::abs(c.luminaire.photometry.height) - 0.0005;
        EXPECT_NEAR(r.zones[0].illuminance[0], 1000.0 / (h * h), 0.05 * 1000.0 / (h * h));
    }

    Scene scene = BlackFloorScene();
    Luminaire point = uniform(0, 0, 0);
    point.photometry.verticalAngles = {0, 45, 90};
    point.photometry.candela = {{1000, 800, 500}};
    scene.luminaires.push_back(point);
    scene.loosePoints.push_back({.x = 0, .y = 0, .z = 8, .dx = 0, .dy = 0, .dz = 1});
    scene.loosePoints.push_back({.x = 0, .y = 0, .z = 12, .dx = 0, .dy = 0, .dz = -1});
    const SimulationResult r = RunSimulation(scene, DirectOnly(), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.looseIlluminance.size(), 2u);
    const double d = 2.0 - 0.0005;
    EXPECT_NEAR(r.looseIlluminance[0], 1000.0 / (d * d), 0.01 * 1000.0 / (d * d));
    EXPECT_EQ(r.looseIlluminance[1], 0.0) << "above a downlight's table";
}

TEST_F(SimulationRunTest, ARunFindingItsWorkingFolderHeldStopsAndTouchesNothing) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("fonte", 500.0, 0.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0}, 0.0, 0.75));
    const SimulationOptions options = DirectOnly();
    std::filesystem::create_directories(options.workFolder);
    folder.Write("calculo/illuminance.txt", "859\n");

    Platform::FolderLock other;
    std::string why;
    ASSERT_EQ(Platform::LockFolder(options.workFolder, other, why), Platform::LockOutcome::Locked) << why;
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.busy);
    EXPECT_NE(r.error.find("outro calculo esta em andamento"), std::string::npos) << r.error;
    EXPECT_EQ(folder.Read("calculo/illuminance.txt"), "859\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(options.workFolder), {}), 1);
    const SelfTestResult test = RadianceSelfTest(options.binFolder, options.libFolder, options.workFolder);
    EXPECT_FALSE(test.calculated);
    EXPECT_NE(test.errorText.find("outro calculo esta em andamento"), std::string::npos) << test.errorText;

    // Once the other run has ended, the folder is free again.
    Platform::ReleaseFolder(other);
    const SimulationResult after = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_FALSE(after.busy);
    EXPECT_NEAR(after.zones[0].illuminance[0], 500.0 / std::pow(3.0 - 0.025 - 0.0005 - 0.75, 2), 5.0);
}

TEST_F(SimulationRunTest, LoosePointsOnlyAndNoLuminaires) {
    Scene scene = BlackFloorScene();
    scene.planes.push_back(PointRow("vazio", {}, 0.0, 0.0));
    scene.loosePoints.push_back({.x = 0, .y = 0, .z = 1, .dx = 0, .dy = 0, .dz = 1});
    SimulationOptions options = DirectOnly();
    options.processCount = 0;
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.log[1], "0 luminaria(s) convertida(s) e posicionada(s)");
    EXPECT_EQ(r.log[3].rfind("rtrace em 1 processo(s)", 0), 0u);
    ASSERT_EQ(r.zones.size(), 1u);
    EXPECT_TRUE(r.zones[0].illuminance.empty());
    ASSERT_EQ(r.looseIlluminance.size(), 1u);
    EXPECT_DOUBLE_EQ(r.looseIlluminance[0], 0.0);
}

TEST(SimulationRecords, Defaults) {
    const Luminaire lum;
    EXPECT_DOUBLE_EQ(lum.dimming, 1.0);
    EXPECT_DOUBLE_EQ(lum.lengthFactor, 1.0);
    EXPECT_EQ(lum.arrayCountX, 1);
    EXPECT_EQ(lum.arrayCountY, 1);
    EXPECT_DOUBLE_EQ(lum.settings.maintenanceFactor, 0.8);
    const SimulationOptions options;
    EXPECT_EQ(options.quality, 1);
    EXPECT_EQ(options.processCount, 0);
    EXPECT_FALSE(options.useEngineSettings);
    EXPECT_TRUE(MatchesPreset(options.engine, ProfilePreset(Design)));
    EXPECT_EQ(options.engine.processes, 0);
    const SensorPoint up;
    EXPECT_DOUBLE_EQ(up.dz, 1.0);
}

TEST(SimulationRecords, WorkFoldersLiveInThePrivateTemporaryFolders) {
    TestSupport::TempEnv env;
    std::filesystem::path calculation, selfTest;
    std::string error;
    ASSERT_TRUE(CalculationWorkFolder(calculation, error)) << error;
    ASSERT_TRUE(SelfTestWorkFolder(selfTest, error)) << error;
    EXPECT_EQ(calculation, env.PrivateFolder() / "Solvane" / "calculo");
    EXPECT_EQ(selfTest, env.PrivateFolder() / "Solvane" / "teste_radiance");
    EXPECT_EQ(std::filesystem::status(calculation).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // A desktop's runtime folder is a small tmpfs: the calculation's files, which grow with its points, stay out of
    // it; the self-test's small scene and the logs go there.
    TestSupport::EnvironmentGuard environment;
    const auto runtime = env.root / "run-user";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment.Set("XDG_RUNTIME_DIR", runtime.c_str());
    ASSERT_TRUE(CalculationWorkFolder(calculation, error)) << error;
    ASSERT_TRUE(SelfTestWorkFolder(selfTest, error)) << error;
    EXPECT_EQ(calculation, env.PrivateFolder() / "Solvane" / "calculo");
    EXPECT_EQ(selfTest, runtime / ("solvane-" + std::to_string(::geteuid())) / "Solvane" / "teste_radiance");
}

TEST_F(SimulationRunTest, ProgressCountsTheLinesOfTheGrowingOutput) {
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("a", 400.0, 0.0, 0.0, 2.5));
    scene.planes.push_back(PointRow("piso", {0.0, 1.0, 2.0, 3.0, 4.0}, 0.0, 0.5));
    SimulationOptions options = DirectOnly();
    const std::filesystem::path gate = folder.path / "porta";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    options.binFolder = GatedRtraceBin(folder, radiance, gate);
    std::vector<double> points;
    bool opened = false;
    const SimulationResult r = RunSimulation(scene, options, {}, {}, [&](SimulationStage s, double f) {
        if (s != SimulationStage::Points)
            return;
        points.push_back(f);
        // Once the output has been counted part-way, rtrace may write the rest.
        if (!opened && f > 0.0 && f < 1.0) {
            opened = true;
            std::ofstream(gate).close();
        }
    });
    ASSERT_TRUE(r.ok) << r.error;
    ExpectCountedProgress(points);
}

// A room of 200 points whose view probe runs in parts of a few points, in two processes.
Scene ProbedRoom() {
    Scene scene;
    scene.materials.push_back({.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5});
    scene.polygons = Room(0, 4.0, 3.0, 2.8);
    scene.luminaires.push_back(IsotropicSource("a", 300.0, 1.0, 1.5, 2.7));
    std::vector<double> xs(200);
    for (std::size_t k = 0; k < xs.size(); ++k)
        xs[k] = 0.05 + 0.0195 * static_cast<double>(k);
    scene.planes.push_back(PointRow("piso", xs, 1.5, 0.75));
    return scene;
}

std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(e.path().filename().string());
    }
    return names;
}

TEST_F(SimulationRunTest, ViewProbeHoldsOnlyTheRunningPartsOnDiskAndMovesTheProgress) {
    const Scene scene = ProbedRoom();
    // Each probe rtrace counts the probe's files in the working folder as it starts, and keeps a copy of its rays.
    const std::string body = "in=$(readlink /proc/self/fd/0)\ncase \"$in\" in */view_*.pts)\n"
                             "  ls | grep -c '^view_' >> arquivos_da_vista.log\n"
                             "  cp \"$in\" \"copia_$(basename \"$in\")\";;\nesac";
    const auto run = [&](const std::string& sub, std::size_t probePoints, std::vector<double>& seed) {
        SimulationOptions options = OneBounce(2);
        options.engine.ambientDivisions = 128; // the probe is watched here, not the light
        options.engine.ambientSupersamples = 0;
        options.workFolder = folder.path / sub;
        options.binFolder = WrappedBin(folder, radiance, body);
        options.probePoints = probePoints;
        return RunKeepingStage(scene, options, SimulationStage::Seed, seed);
    };
    std::vector<double> whole, parts;
    const SimulationResult one = run("inteira", 0, whole);
    ASSERT_TRUE(one.ok) << one.error;
    const SimulationResult thirteen = run("partes", 16, parts);
    ASSERT_TRUE(thirteen.ok) << thirteen.error;

    // 13 parts of at most 16 points, two at a time: at each start the folder holds the rays and the answers of the
    // parts running, and nothing of the probe is left at the end.
    const std::filesystem::path work = folder.path / "partes";
    const std::vector<std::string> counts = NonEmptyLines(folder.Read("partes/arquivos_da_vista.log"));
    ASSERT_EQ(counts.size(), 13u);
    for (const std::string& count : counts)
        EXPECT_LE(std::stoi(count), 4) << "probe files on disk as a part starts";
    EXPECT_TRUE(FilesStartingWith(work, "view_").empty());
    EXPECT_TRUE(FilesStartingWith(folder.path / "inteira", "view_").empty());

    // The parts' rays, in order, are the whole probe's byte for byte, and the points are traced in the same order.
    std::string rays;
    for (int k = 1; k <= 13; ++k)
        rays += folder.Read("partes/copia_view_" + std::to_string(k) + ".pts");
    EXPECT_EQ(rays, folder.Read("inteira/copia_view_1.pts"));
    const std::vector<std::string> pieces = FilesStartingWith(folder.path / "inteira", "sensors_");
    ASSERT_FALSE(pieces.empty());
    for (const std::string& piece : pieces)
        EXPECT_EQ(folder.Read("partes/" + piece), folder.Read("inteira/" + piece)) << piece;

    // The probe is the pass before the points: it moves the progress of its stage part by part.
    ExpectCountedProgress(parts);
    EXPECT_GE(std::set<double>(parts.begin(), parts.end()).size(), 14u);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front(), 0.0);
    EXPECT_EQ(whole.back(), 1.0);
}

TEST_F(SimulationRunTest, AViewProbePartThatFailsStopsTheProbeWithItsOwnText) {
    const Scene scene = ProbedRoom();
    struct Case {
        std::string spoil; // what rtrace does for the third part
        const char* error;
    };
    const Case cases[] = {
        {"echo 'falha simulada' >&2; exit 3", "vista dos pontos (rtrace): rtrace terminou com erro 3: falha simulada"},
        {"rm -f \"$(readlink /proc/$$/fd/1)\"; exit 0", "a vista dos pontos nao tem uma distancia por raio"},
        {"'" + (radiance.binFolder / "rtrace").string() + "' \"$@\" | sed '$d'; exit 0",
         "a vista dos pontos nao tem uma distancia por raio"},
    };
    for (const Case& c : cases) {
        SimulationOptions options = OneBounce(2);
        options.probePoints = 16;
        options.binFolder = WrappedBin(folder, radiance,
                                       "case \"$(readlink /proc/self/fd/0)\" in */view_3.pts) " + c.spoil + ";; esac");
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        EXPECT_FALSE(r.ok) << c.spoil;
        EXPECT_FALSE(r.cancelled) << c.spoil;
        EXPECT_EQ(r.error, c.error) << c.spoil;
        // The failed part's rays stay with the rest.
        ExpectLeftForTheUser(options.workFolder, {"view_3.pts"}, c.spoil);
    }

    // A cancel while the parts run: every part after the first waits until it is killed (no part after the ninth
    // starts), and the run is cancelled once the first has moved the probe's progress.
    SimulationOptions options = OneBounce(2);
    options.probePoints = 16;
    TestSupport::HolderPipe pipe(folder.path / "parado");
    options.binFolder = BlockingBin(folder, radiance, "rtrace", "*/view_[2-9].pts", pipe);
    bool probing = false;
    const SimulationResult r = RunSimulation(
        scene, options, [&] { return probing; }, {},
        [&](SimulationStage s, double f) { probing = probing || (s == SimulationStage::Seed && f > 0.0); });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.error, "vista dos pontos (rtrace): calculo cancelado");
    ExpectLeftForTheUser(options.workFolder, {"view_2.pts"}, "cancel");
    EXPECT_FALSE(pipe.Marks().empty());
    EXPECT_TRUE(pipe.Released());
}

TEST_F(SimulationRunTest, AColonInTheWorkingFolderPathStillFindsTheConvertedLuminaires) {
    // RAYPATH separates its folders with ':', so the working folder must not be one of them by its full path.
    Scene scene = BlackFloorScene();
    scene.luminaires.push_back(IsotropicSource("fonte", 500.0, 0.0, 0.0, 3.0));
    scene.planes.push_back(PointRow("piso", {0.0}, 0.0, 0.75));
    SimulationOptions options = DirectOnly();
    options.workFolder = folder.path / "obra:2026" / "calculo";
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.zones[0].illuminance[0], 500.0 / std::pow(3.0 - 0.025 - 0.0005 - 0.75, 2), 5.0);
}

TEST_F(SimulationRunTest, TooManyPointsAreRefusedBeforeAnyFileNamingTheZone) {
    // A plane of n points with only its mask: nothing here lays a grid point by point.
    auto plane = [](const std::string& name, std::uint64_t n, std::int32_t zone = -1, bool vertical = false) {
        CalculationPlane p = PointRow(name, {0.0, 1.0}, 0.0, 0.75);
        p.zone = zone;
        p.vertical = vertical;
        p.grid.nx = static_cast<std::int32_t>(n);
        p.grid.calculationMask.assign(n, true);
        p.grid.statisticsMask.assign(n, true);
        return p;
    };
    CalculationPlane refused = PointRow("Galpao", {}, 0.0, 0.75);
    refused.grid.refusedNodes = 400'040'001;
    const std::string limit = " pontos, acima do limite de 2000000 pontos por calculo";
    struct Case {
        std::vector<CalculationPlane> planes;
        std::string error;
    };
    const Case cases[] = {
        {{plane("Sala", 10), refused}, "Galpao: a malha teria 400040001" + limit + "; divida a Zona em partes menores"},
        {{plane("Sala", 10), plane("Patio", kMaxCalculationPoints + 1)},
         "Patio: 2000001" + limit + "; divida a Zona em partes menores"},
        {{plane("Ala A", 1'200'000), plane("Ala B", 1'300'000), plane("Copa", 10)},
         "o calculo somaria 2500010" + limit + " (a maior malha, Ala B, tem 1300000); calcule menos Zonas de cada vez"},
        {{plane("Loja", 900'000, 0), plane("Deposito", 1'200'000, 1)},
         "o calculo somaria 2100000" + limit +
             " (a maior malha, Deposito, tem 1200000); calcule menos Zonas de cada vez"},
        // One Zone: its work plane with its walls and ceiling, or the walls of an elevation.
        {{plane("Galpao", 150'000, 0), plane("Galpao teto", 1'000'000, 0), plane("Galpao piso", 1'000'000, 0),
          plane("Galpao parede 1", 40'000, 0, true)},
         "o calculo somaria 2190000" + limit +
             " (a maior malha, Galpao teto, tem 1000000); divida a Zona em partes menores ou calcule-a sem as paredes "
             "e o teto"},
        {{plane("Galpao - parede 1", 1'100'000, 3, true), plane("Galpao - parede 2", 1'100'000, 3, true)},
         "o calculo somaria 2200000" + limit +
             " (a maior malha, Galpao - parede 1, tem 1100000); divida a Zona em "
             "partes menores"},
    };
    for (const Case& c : cases) {
        Scene scene = BlackFloorScene();
        scene.luminaires.push_back(IsotropicSource("fonte", 500.0, 0.0, 0.0, 3.0));
        scene.planes = c.planes;
        const SimulationOptions options = DirectOnly();
        std::filesystem::remove_all(options.workFolder);
        const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(options.workFolder)) << c.error;
    }
}

TEST_F(SimulationRunTest, AFloorOfMoreThanThreeHundredLuminairesCalculatesTheirSum) {
    // oconv takes a bounded number of scene files: one per luminaire would stop it at 254 luminaires.
    Scene scene = BlackFloorScene();
    const double candela = 40.0, z = 2.8;
    for (int i = 0; i < 18; ++i) {
        for (int j = 0; j < 18; ++j)
            scene.luminaires.push_back(
                IsotropicSource("L" + std::to_string(i) + "_" + std::to_string(j), candela, -8.5 + i, -8.5 + j, z));
    }
    const std::vector<double> xs{-4.5, 0.0, 4.5}; // evenly spaced, as a row of points is
    scene.planes.push_back(PointRow("piso", xs, 0.25, 0.75));
    SimulationOptions options = DirectOnly();
    options.processCount = 4;
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.log[1], "324 luminaria(s) convertida(s) e posicionada(s)");
    const double h = z - 0.025 - 0.0005 - 0.75;
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        double exact = 0.0;
        for (const Luminaire& l : scene.luminaires) {
            const double d = std::sqrt((l.x - xs[k]) * (l.x - xs[k]) + (l.y - 0.25) * (l.y - 0.25) + h * h);
            exact += candela * h / (d * d * d);
        }
        // The faintest are left untested for shadows, counted as lit as the tested ones: nothing hides any here.
        EXPECT_NEAR(r.zones[0].illuminance[k], exact, 0.005 * exact) << "x = " << xs[k];
    }
}

TEST_F(SimulationRunTest, ManyLuminairesBehindAWallAddNoLightAtAnyPointBesideIt) {
    // Luminaires left untested for shadows are counted as lit as often as the tested ones were: beside a wall that
    // hides half of them, that guess must still hold every point's direct light within half a per cent.
    Scene scene = BlackFloorScene();
    const double half = 10.0;
    scene.polygons.push_back({0, {{0.0, -half, 0.0}, {0.0, half, 0.0}, {0.0, half, 4.0}, {0.0, -half, 4.0}}, false});
    scene.polygons.push_back(
        {0, {{0.01, -half, 0.0}, {0.01, -half, 4.0}, {0.01, half, 4.0}, {0.01, half, 0.0}}, false});
    const double candela = 40.0, z = 2.8;
    for (int i = 0; i < 18; ++i) {
        for (int j = 0; j < 18; ++j)
            scene.luminaires.push_back(
                IsotropicSource("L" + std::to_string(i) + "_" + std::to_string(j), candela, -8.75 + i, -8.5 + j, z));
    }
    ASSERT_GT(Kandelor::Radiance::LightSourceCount(scene), kManyLightSources);
    const std::vector<double> xs{0.05, 1.55, 3.05, 4.55, 6.05, 7.55};
    scene.planes.push_back(PointRow("piso", xs, 0.25, 0.75));
    SimulationOptions options = DirectOnly();
    options.processCount = 2;
    const SimulationResult r = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    const double h = z - 0.025 - 0.0005 - 0.75;
    ASSERT_EQ(r.zones[0].illuminance.size(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        double exact = 0.0;
        for (const Luminaire& l : scene.luminaires) {
            if (l.x < 0.0)
                continue; // behind the wall
            const double d = std::sqrt((l.x - xs[k]) * (l.x - xs[k]) + (l.y - 0.25) * (l.y - 0.25) + h * h);
            exact += candela * h / (d * d * d);
        }
        EXPECT_NEAR(r.zones[0].illuminance[k], exact, 0.005 * exact) << "x = " << xs[k];
    }
}

namespace {

// rtrace as a program that the test holds: it traces its points with the real rtrace, writes three quarters of its
// output lines, leaves the mark "held_" + the output's name, and writes the rest only when the test opens the pipe
// "go_" + that name.
std::filesystem::path HeldRtraceBin(const TestFolder& f, const Kandelor::Radiance::Installation& real) {
    const std::string rtrace = (real.binFolder / "rtrace").string();
    return WrappedBin(f, real,
                      "out=$(basename \"$(readlink /proc/$$/fd/1)\")\n'" + rtrace +
                          "' \"$@\" > \"full_$out\" || exit 9\n"
                          "k=$(( $(grep -c '' \"full_$out\") * 3 / 4 ))\n"
                          "head -n \"$k\" \"full_$out\"\nmkfifo \"go_$out\"\n: > \"held_$out\"\n"
                          "read x < \"go_$out\"\ntail -n \"+$((k + 1))\" \"full_$out\"\nexit 0");
}

// Lets a held program go on; false while it has not yet opened its pipe.
bool Release(const std::filesystem::path& work, const std::string& output) {
    const int fd = ::open((work / ("go_" + output)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool sent = ::write(fd, "\n", 1) == 1;
    ::close(fd);
    return sent;
}

} // namespace

TEST_F(SimulationRunTest, EveryStageStartsAtNothingNeverGoesBackAndReachesItsEnd) {
    // A room of 32 points (the view probe in four parts of 8, two at a time; the points in one piece) and 4 eyes.
    Scene scene;
    scene.materials.push_back({.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5});
    scene.polygons = Room(0, 4.0, 3.0, 2.8);
    scene.luminaires.push_back(IsotropicSource("a", 300.0, 2.0, 1.5, 2.7));
    std::vector<double> xs(32);
    for (std::size_t k = 0; k < xs.size(); ++k)
        xs[k] = 0.5 + 0.1 * static_cast<double>(k);
    scene.planes.push_back(PointRow("piso", xs, 1.5, 0.75));
    for (int k = 0; k < 4; ++k)
        scene.loosePoints.push_back({.x = 1.0 + 0.5 * k, .y = 1.0, .z = 1.2, .dx = 0, .dy = 1, .dz = 0});
    SimulationOptions options = OneBounce(2);
    options.engine.ambientDivisions = 128;
    options.engine.ambientSupersamples = 0;
    options.probePoints = 8;
    options.binFolder = HeldRtraceBin(folder, radiance);
    const std::filesystem::path work = options.workFolder;

    // What the test waits for, step by step: the programs held (each with three quarters of its lines written), the
    // fraction that the next count must then show exactly, and the programs it lets go on. A probe part is 8 x 64
    // rays, 512 lines, held at 384; the points 32 lines, held at 24; each pass over the eyes 4 lines, held at 3.
    struct Step {
        SimulationStage stage;
        std::vector<std::string> held;
        double fraction;
        std::vector<std::string> release;
    };
    const std::vector<Step> steps = {
        {SimulationStage::Seed, {"view_1.txt", "view_2.txt"}, 768.0 / 2048.0, {"view_1.txt"}},
        // The first part has ended with the second still running: all of the one, and what was counted of the other.
        {SimulationStage::Seed, {"view_2.txt", "view_3.txt"}, (512.0 + 768.0) / 2048.0, {"view_2.txt"}},
        {SimulationStage::Seed, {"view_3.txt", "view_4.txt"}, (1024.0 + 768.0) / 2048.0, {"view_3.txt", "view_4.txt"}},
        // The pass after the probe starts from nothing.
        {SimulationStage::Points, {"illuminance_1.txt"}, 24.0 / 32.0, {"illuminance_1.txt"}},
        {SimulationStage::Observers, {"points.txt"}, 3.0 / 8.0, {"points.txt"}},
        {SimulationStage::Observers, {"points_direct.txt"}, 7.0 / 8.0, {"points_direct.txt"}},
    };
    enum class Phase { Held, Count, Release };
    std::size_t step = 0;
    Phase phase = Phase::Held;
    std::set<std::string> known, released;
    for (const Step& s : steps)
        known.insert(s.held.begin(), s.held.end());
    std::vector<std::string> faults;
    std::vector<std::pair<SimulationStage, double>> reports;
    const auto progress = [&](SimulationStage s, double f) {
        reports.emplace_back(s, f);
        if (phase == Phase::Count && s == steps[step].stage) {
            EXPECT_DOUBLE_EQ(f, steps[step].fraction) << "step " << step;
            phase = Phase::Release;
        }
    };
    // Asked between the runner's polls: the step moves on as the held programs' marks appear, never by the clock.
    const auto cancel = [&] {
        for (const std::string& name : FilesStartingWith(work, "held_")) {
            if (!known.contains(name.substr(5)))
                faults.push_back("a program the test does not know was held: " + name);
        }
        if (!faults.empty())
            return true;
        if (step == steps.size())
            return false;
        const Step& now = steps[step];
        if (phase == Phase::Held && std::all_of(now.held.begin(), now.held.end(), [&](const std::string& name) {
                return std::filesystem::exists(work / ("held_" + name));
            }))
            phase = Phase::Count;
        if (phase == Phase::Release) {
            for (const std::string& name : now.release) {
                if (!released.contains(name) && Release(work, name))
                    released.insert(name);
            }
            if (std::all_of(now.release.begin(), now.release.end(),
                            [&](const std::string& name) { return released.contains(name); })) {
                ++step;
                phase = Phase::Held;
            }
        }
        return false;
    };
    const SimulationResult r = RunSimulation(scene, options, cancel, {}, progress);
    ASSERT_TRUE(faults.empty()) << faults.front();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(step, steps.size());

    // Each stage in order, from 0 to 1, never back.
    const SimulationStage order[] = {SimulationStage::Preparation, SimulationStage::Seed, SimulationStage::Points,
                                     SimulationStage::Observers};
    std::size_t next = 0;
    for (const SimulationStage stage : order) {
        std::vector<double> fractions;
        for (; next < reports.size() && reports[next].first == stage; ++next)
            fractions.push_back(reports[next].second);
        ASSERT_GE(fractions.size(), 2u) << static_cast<int>(stage);
        EXPECT_EQ(fractions.front(), 0.0) << static_cast<int>(stage);
        EXPECT_EQ(fractions.back(), 1.0) << static_cast<int>(stage);
        for (std::size_t i = 1; i < fractions.size(); ++i)
            EXPECT_GE(fractions[i], fractions[i - 1]) << static_cast<int>(stage) << " report " << i;
    }
    EXPECT_EQ(next, reports.size()) << "a stage reported again after the next one";
}

namespace {

// A closed room of one luminaire with its points in a row across it, and an eye.
Scene RoomOfPoints(std::size_t count) {
    Scene scene;
    scene.materials.push_back({.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5});
    scene.polygons = Room(0, 4.0, 3.0, 2.8);
    scene.luminaires.push_back(IsotropicSource("a", 300.0, 2.0, 1.5, 2.7));
    std::vector<double> xs(count);
    for (std::size_t k = 0; k < count; ++k)
        xs[k] = 0.5 + 3.0 * static_cast<double>(k) / static_cast<double>(count);
    scene.planes.push_back(PointRow("piso", xs, 1.5, 0.75));
    scene.loosePoints.push_back({.x = 1.0, .y = 1.0, .z = 1.2, .dx = 0, .dy = 1, .dz = 0});
    return scene;
}

// The error of a run whose view probe's rtrace found no room for its answers.
const std::string kProbeFoundNoRoom =
    "vista dos pontos (rtrace): rtrace terminou com erro 2: rtrace: system - write error: No space left on device";

// What a run that ran out of space said of the space, in bytes: what it came to take in the folder, what was free as
// it began, and the file of its own that found no room (0 when it names none); false when it says nothing of space.
struct SpaceText {
    double taken = 0, free = 0, file = 0;
};
// The calculation's working folder with TMPDIR at `base` (and no runtime folder); empty, the failure added, when it
// cannot be had.
std::filesystem::path WorkFolderIn(const std::filesystem::path& base) {
    ::setenv("TMPDIR", base.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::path work;
    std::string why;
    if (!CalculationWorkFolder(work, why))
        ADD_FAILURE() << why;
    return work;
}

bool ReadSpaceText(const std::string& error, const std::string& prefix, const std::filesystem::path& work,
                   SpaceText& space) {
    const std::string said = "; sem espaco em disco na pasta de trabalho " + work.string() + ": ";
    const std::size_t at = error.find(said);
    if (at == std::string::npos || error.rfind(prefix, 0) != 0 || at != prefix.size())
        return false;
    static const std::regex text(
        R"(o calculo chegou a ocupar ([0-9.]+) (KB|MB) dos ([0-9.]+) (KB|MB) livres quando )"
        R"(comecou(?: e gravava um arquivo de ([0-9.]+) (KB|MB))?; os arquivos do calculo foram apagados )"
        R"(para liberar o espaco; libere espaco no disco ou )"
        R"(aponte TMPDIR para uma pasta com mais espaco)");
    std::smatch m;
    const std::string rest = error.substr(at + said.size());
    if (!std::regex_match(rest, m, text))
        return false;
    const auto bytes = [&](int value, int unit) {
        return m[value].matched ? std::stod(m[value].str()) * (m[unit].str() == "MB" ? 1048576.0 : 1024.0) : 0.0;
    };
    space = {bytes(1, 2), bytes(3, 4), bytes(5, 6)};
    return true;
}

} // namespace

TEST_F(SimulationRunTest, ARunOutOfSpaceSaysWhereAndHowMuchLeavesNothingAndTheNextRuns) {
    const std::filesystem::path mount = folder.path / "tmpfs";
    std::filesystem::create_directories(mount);
    constexpr std::size_t kDisk = 2 * 1024 * 1024;
    const Scene small = RoomOfPoints(40), large = RoomOfPoints(1100);
    // The first part of the large room's view probe: 1024 points of 64 rays, some 3.6 MB.
    const std::vector<std::string> sensors = NonEmptyLines(Kandelor::Radiance::WriteSensors(large));
    const double firstPart =
        static_cast<double>(ViewProbeRays(std::vector<std::string>(sensors.begin(), sensors.begin() + 1024)).size());

    const auto check = [&] {
        const std::filesystem::path work = WorkFolderIn(mount);
        if (work.empty())
            return false;
        // Beside the working folder: the logs' folder, the disk's own files; and a link a killed run left pointing
        // at one of them.
        const std::filesystem::path log = work.parent_path() / "relatorio.txt", neighbour = mount / "vizinho.txt";
        std::ofstream(log) << "linhas do relatorio\n";
        std::ofstream(neighbour) << "de outro programa\n";
        const double disk = static_cast<double>(std::filesystem::space(mount).available);

        SimulationOptions options = OneBounce(1);
        options.engine.ambientDivisions = 128;
        options.engine.ambientSupersamples = 0;
        options.workFolder = work;
        const SimulationResult ran = RunSimulation(small, options, {}, {}, {});
        EXPECT_TRUE(ran.ok) << ran.error;

        struct Case {
            const char* name;
            std::size_t probePoints;
            std::string prefix; // the step that failed
            bool about;         // the run's own write failed: it names the size of that file
        };
        const Case cases[] = {
            {"the probe's rays", 0, "nao foi possivel gravar os raios da vista dos pontos", true},
            {"rtrace's answers", 256, kProbeFoundNoRoom, false},
        };
        for (const Case& c : cases) {
            options.probePoints = c.probePoints;
            const SimulationResult full = RunSimulation(large, options, {}, {}, {});
            EXPECT_FALSE(full.ok) << c.name;
            EXPECT_FALSE(full.cancelled) << c.name;
            SpaceText space;
            EXPECT_TRUE(ReadSpaceText(full.error, c.prefix, work, space)) << c.name << ": " << full.error;
            // It began with the whole disk (the small run's files cleared first), took all of it (a write found no
            // room: the disk was full, whenever its space was last looked at), and names the file of its own that did
            // not fit.
            EXPECT_NEAR(space.free, disk, 0.05 * 1048576.0) << full.error;
            EXPECT_EQ(space.taken, space.free) << full.error;
            EXPECT_NEAR(space.file, c.about ? firstPart : 0.0, 0.05 * 1048576.0) << full.error;

            // Nothing of it is left, and nothing else was touched.
            EXPECT_EQ(FilesIn(work), std::vector<std::string>{}) << c.name;
            EXPECT_EQ(std::filesystem::space(mount).available, static_cast<std::uintmax_t>(disk)) << c.name;
            EXPECT_EQ(folder.Read("tmpfs/vizinho.txt"), "de outro programa\n");
            EXPECT_EQ(TestSupport::ReadFile(log), "linhas do relatorio\n");

            options.probePoints = 0;
            const SimulationResult next = RunSimulation(small, options, {}, {}, {});
            EXPECT_TRUE(next.ok) << c.name << ": " << next.error;
            EXPECT_EQ(next.zones.size(), 1u);
        }

        // A run killed on its way left the disk nearly full, a link out of the folder and a folder of the user's.
        std::filesystem::create_directories(work / "guardado");
        std::ofstream(work / "guardado" / "nota.txt") << "nota\n";
        std::filesystem::create_symlink(neighbour, work / "lum9_placed.rad");
        std::ofstream(work / "view_7.txt") << std::string(std::filesystem::space(mount).available - 100 * 1024, 'x');
        const SimulationResult afterKill = RunSimulation(small, options, {}, {}, {});
        EXPECT_TRUE(afterKill.ok) << afterKill.error;
        EXPECT_FALSE(std::filesystem::exists(work / "view_7.txt"));
        EXPECT_FALSE(std::filesystem::is_symlink(work / "lum9_placed.rad"));
        EXPECT_EQ(folder.Read("tmpfs/vizinho.txt"), "de outro programa\n");
        EXPECT_EQ(TestSupport::ReadFile(work / "guardado" / "nota.txt"), "nota\n");
        return !::testing::Test::HasFailure();
    };
    std::string why;
    const TestSupport::TmpfsRun run = TestSupport::RunInSmallTmpfs(mount, kDisk, check, why);
    ASSERT_NE(run, TestSupport::TmpfsRun::CannotMount) << "no tmpfs for the test: " << why;
    EXPECT_EQ(run, TestSupport::TmpfsRun::Passed);
}

// A program whose write found no room proves the disk full at that moment, however much is free when the run next
// looks: the alert says the run took all that was free as it began. Here the probe's rtrace fills the disk, frees it
// again and says so while the run is held between two looks at the space (in its cancel test), as a run's own parts
// that ended free theirs before it looks again.
TEST_F(SimulationRunTest, AWriteThatFoundNoRoomTookAllTheSpaceWhateverIsFreeWhenTheRunLooksAgain) {
    const std::filesystem::path mount = folder.path / "tmpfs";
    std::filesystem::create_directories(mount);
    TestSupport::HolderPipe pipe(folder.path / "parado");
    const std::filesystem::path gate = folder.path / "porta";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const std::filesystem::path bin = WrappedBin(
        folder, radiance,
        "case \"$(readlink /proc/self/fd/0)\" in */view_1.pts) " + pipe.Hold() + "; read _ < '" + gate.string() +
            "'; cat /dev/zero > enche 2>/dev/null; rm -f enche; "
            "echo 'rtrace: system - write error: No space left on device' >&2; exit 2;; esac");

    const auto check = [&] {
        const std::filesystem::path work = WorkFolderIn(mount);
        if (work.empty())
            return false;
        const double disk = static_cast<double>(std::filesystem::space(mount).available);
        SimulationOptions options = OneBounce(1);
        options.engine.ambientDivisions = 128;
        options.engine.ambientSupersamples = 0;
        options.workFolder = work;
        options.binFolder = bin;
        bool filled = false;
        const SimulationResult full = RunSimulation(RoomOfPoints(40), options,
                                                    [&] {
                                                        if (!filled && !pipe.Marks().empty()) {
                                                            filled = true;
                                                            std::ofstream(gate) << "\n";
                                                            pipe.WaitReleased();
                                                        }
                                                        return false;
                                                    },
                                                    {}, {});
        EXPECT_TRUE(filled);
        EXPECT_FALSE(full.ok);
        SpaceText space;
        EXPECT_TRUE(ReadSpaceText(full.error, kProbeFoundNoRoom, work, space)) << full.error;
        EXPECT_NEAR(space.free, disk, 0.05 * 1048576.0) << full.error;
        EXPECT_EQ(space.taken, space.free) << full.error;
        EXPECT_EQ(space.file, 0.0) << full.error;
        EXPECT_EQ(FilesIn(work), std::vector<std::string>{});
        return !::testing::Test::HasFailure();
    };
    std::string why;
    const TestSupport::TmpfsRun run = TestSupport::RunInSmallTmpfs(mount, 2 * 1024 * 1024, check, why);
    ASSERT_NE(run, TestSupport::TmpfsRun::CannotMount) << "no tmpfs for the test: " << why;
    EXPECT_EQ(run, TestSupport::TmpfsRun::Passed);
}

// Another user who may rename what lies in the temporary folder puts a folder of their own in place of the private
// one, whose "Solvane" or "Solvane/calculo" leads to a folder of the user's (the test plays that user). Planted
// before a run, the run refuses it; planted while the run is held as its view probe starts, the run goes on in its
// own folder, runs out of space there and frees that one. The user's folder keeps its files and gets none of the run's.
TEST_F(SimulationRunTest, ARunReachesOnlyItsOwnWorkingFolderWhateverIsRenamedOnTheWay) {
    const std::filesystem::path mount = folder.path / "tmpfs", projects = folder.path / "projetos";
    std::filesystem::create_directories(mount);
    // The user's folder, as it is before each case: a note, and a "calculo" of its own.
    const auto fill = [&] {
        std::filesystem::remove_all(projects);
        std::filesystem::create_directories(projects / "calculo");
        std::ofstream(projects / "nota.txt") << "nota\n";
        std::ofstream(projects / "calculo" / "resultado.txt") << "resultado\n";
    };
    const auto untouched = [&](const std::string& name) {
        EXPECT_EQ(FilesIn(projects), std::vector<std::string>{"nota.txt"}) << name;
        EXPECT_EQ(FilesIn(projects / "calculo"), std::vector<std::string>{"resultado.txt"}) << name;
    };
    // The view probe's first part takes the pipe and waits for the gate before it runs.
    TestSupport::HolderPipe pipe(folder.path / "parado");
    const std::filesystem::path gate = folder.path / "porta";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const std::filesystem::path held = WrappedBin(folder, radiance,
                                                  "case \"$(readlink /proc/self/fd/0)\" in */view_1.pts) " +
                                                      pipe.Hold() + "; read _ < '" + gate.string() + "';; esac");

    const auto check = [&] {
        const std::filesystem::path work = WorkFolderIn(mount);
        if (work.empty())
            return false;
        const std::filesystem::path own = work.parent_path().parent_path(), aside = mount / "renomeada";
        const double disk = static_cast<double>(std::filesystem::space(mount).available);
        // The other user's folder under the private one's name: "Solvane" or "Solvane/calculo" a link to the user's.
        const auto plant = [&](bool solvaneLinked, bool anotherUser) {
            fill();
            std::filesystem::rename(own, aside);
            std::filesystem::create_directories(own);
            ::chmod(own.c_str(), 0700);
            if (solvaneLinked) {
                std::filesystem::create_symlink(projects, own / "Solvane");
            } else {
                std::filesystem::create_directories(own / "Solvane");
                std::filesystem::create_symlink(projects, own / "Solvane" / "calculo");
            }
            if (anotherUser) {
                EXPECT_EQ(::chown(own.c_str(), 65534, 65534), 0);
            }
        };
        const auto restore = [&] {
            std::filesystem::remove_all(own);
            std::filesystem::rename(aside, own);
        };
        SimulationOptions options = OneBounce(1);
        options.engine.ambientDivisions = 128;
        options.engine.ambientSupersamples = 0;
        options.workFolder = work;

        const struct {
            const char* name;
            bool solvaneLinked, anotherUser;
            std::string error;
        } before[] = {
            {"Solvane a link", true, false,
             "pasta de trabalho recusada: não é uma pasta (é um link): " + own.string() + "/Solvane"},
            {"calculo a link", false, false,
             "pasta de trabalho recusada: não é uma pasta (é um link): " + work.string()},
            {"another user's", false, true,
             "pasta de trabalho recusada: a pasta pertence a outro usuário: " + own.string() +
                 "; aponte TMPDIR para uma pasta só sua"},
        };
        for (const auto& c : before) {
            // Only root can hand a folder to another user.
            if (c.anotherUser && ::geteuid() != 0)
                continue;
            plant(c.solvaneLinked, c.anotherUser);
            const SimulationResult r = RunSimulation(RoomOfPoints(40), options, {}, {}, {});
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.error, c.error) << c.name;
            untouched(c.name);
            restore();
        }

        // While the run is held, the private folder is renamed and the other user's put in its place.
        options.probePoints = 256;
        options.binFolder = held;
        bool planted = false;
        const SimulationResult full = RunSimulation(RoomOfPoints(1100), options,
                                                    [&] {
                                                        if (!planted && !pipe.Marks().empty()) {
                                                            planted = true;
                                                            plant(false, ::geteuid() == 0);
                                                            std::ofstream(gate) << "\n";
                                                        }
                                                        return false;
                                                    },
                                                    {}, {});
        EXPECT_TRUE(planted);
        EXPECT_FALSE(full.ok);
        SpaceText space;
        EXPECT_TRUE(ReadSpaceText(full.error, kProbeFoundNoRoom, work, space)) << full.error;
        EXPECT_EQ(space.taken, space.free) << full.error;
        untouched("renamed while the run was held");
        // The run's own folder, under the name it was given, was freed.
        const std::filesystem::path ran = aside / "Solvane" / "calculo";
        EXPECT_EQ(FilesIn(ran), std::vector<std::string>{});
        EXPECT_EQ(static_cast<double>(std::filesystem::space(mount).available), disk);
        return !::testing::Test::HasFailure();
    };
    std::string why;
    const TestSupport::TmpfsRun run = TestSupport::RunInSmallTmpfs(mount, 2 * 1024 * 1024, check, why);
    ASSERT_NE(run, TestSupport::TmpfsRun::CannotMount) << "no tmpfs for the test: " << why;
    EXPECT_EQ(run, TestSupport::TmpfsRun::Passed);
}

TEST_F(SimulationRunTest, TheFilesOfARunKilledOnItsWayAreClearedByTheNext) {
    const Scene scene = RoomOfPoints(40);
    // One program at a time: when the part it is killed in has started, the run is starting no other (a program
    // being started holds the folder's lock for the moment before it runs).
    SimulationOptions options = OneBounce(1);
    options.engine.ambientDivisions = 128;
    options.engine.ambientSupersamples = 0;
    options.probePoints = 8;
    const std::filesystem::path work = options.workFolder;
    // The run is killed while the third part of its view probe runs: rtrace says so through a pipe outside the
    // working folder and waits; a run that ends before says so too.
    const std::filesystem::path signal = folder.path / "sinal";
    ASSERT_EQ(::mkfifo(signal.c_str(), 0600), 0);
    SimulationOptions killed = options;
    killed.binFolder = WrappedBin(folder, radiance,
                                  "case \"$(readlink /proc/$$/fd/1)\" in */view_3.txt) echo parte > '" +
                                      signal.string() + "'; exec sleep infinity;; esac");
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const SimulationResult r = RunSimulation(scene, killed, {}, {}, {});
        std::ofstream(signal) << (r.ok ? std::string("fim") : "falha: " + r.error) << "\n";
        ::_exit(0);
    }
    std::string said;
    std::getline(std::ifstream(signal), said);
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(said, "parte") << "the run ended before the part it was to be killed in";
    const std::vector<std::string> left = FilesIn(work);
    ASSERT_NE(std::find(left.begin(), left.end(), "view_3.pts"), left.end()) << "the killed run left its part";

    // The next run in the folder clears what the killed one left: it holds what a run in a fresh folder holds.
    const SimulationResult next = RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(next.ok) << next.error;
    SimulationOptions fresh = options;
    fresh.workFolder = folder.path / "nova";
    const SimulationResult alone = RunSimulation(scene, fresh, {}, {}, {});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(FilesIn(work), FilesIn(fresh.workFolder));
    EXPECT_FALSE(FilesIn(work).empty());
}
