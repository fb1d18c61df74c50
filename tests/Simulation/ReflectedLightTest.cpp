// Reflected light against the converged solution: closed rooms calculated by the engine's profiles and, as the
// reference, by rtrace itself with ten bounces, no ambient cache and fine direct sampling on the same scene.

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/AmbientEstimate.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "Support/Files.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

struct Reflectances {
    double floor = 0.2;
    double walls = 0.5;
    double ceiling = 0.7;
};

struct RoomCase {
    const char* name;
    double w;
    double d;
    double h;
    Reflectances rho;
    bool window; // a glazed opening in the wall y = 0
    const char* ies;
    std::int32_t columns; // luminaires in a regular grid
    std::int32_t rows;
};

Kandelor::Photometry::IesPhotometry ReadPhotometry(const char* file) {
    Kandelor::Photometry::IesPhotometry p;
    const std::string text = TestSupport::ReadFile(std::string(SOLVANE_TESTDATA_DIR "/ies-external/") + file);
    EXPECT_TRUE(Kandelor::Photometry::ReadIesText(text, p).ok) << file;
    return p;
}

CalculationPlane Horizontal(const std::string& name, double w, double d, double z, bool down, std::int32_t nx,
                            std::int32_t ny) {
    CalculationPlane plane;
    plane.name = name;
    plane.facesDown = down;
    CalculationGrid& g = plane.grid;
    g.nx = nx;
    g.ny = ny;
    g.dx = w / nx;
    g.dy = d / ny;
    g.x0 = g.dx / 2;
    g.y0 = g.dy / 2;
    g.z = z;
    g.calculationMask.assign(static_cast<std::size_t>(nx * ny), true);
    g.statisticsMask = g.calculationMask;
    return plane;
}

// The wall x = w, seen from inside the room: points 1 cm off it, along y, at half its height.
CalculationPlane EastWall(double w, double d, double h) {
    CalculationPlane plane;
    plane.name = "parede";
    plane.vertical = true;
    plane.originX = w - 0.01;
    plane.originY = 0.0;
    plane.axisX = 0.0;
    plane.axisY = 1.0;
    plane.normalX = -1.0;
    plane.normalY = 0.0;
    CalculationGrid& g = plane.grid;
    g.nx = 3;
    g.ny = 1;
    g.dx = d / 3;
    g.x0 = d / 6;
    g.y0 = 0.5 * h;
    g.calculationMask.assign(3, true);
    g.statisticsMask = g.calculationMask;
    return plane;
}

Scene BuildRoom(const RoomCase& c) {
    Scene scene;
    const Reflectances& r = c.rho;
    scene.materials = {{.name = "piso", .r = r.floor, .g = r.floor, .b = r.floor},
                       {.name = "parede", .r = r.walls, .g = r.walls, .b = r.walls},
                       {.name = "teto", .r = r.ceiling, .g = r.ceiling, .b = r.ceiling},
                       {.name = "vidro", .r = 0.8, .g = 0.8, .b = 0.8, .glass = true}};
    const double w = c.w, d = c.d, h = c.h;
    scene.polygons = {
        {0, {{0, 0, 0}, {w, 0, 0}, {w, d, 0}, {0, d, 0}}, false},
        {2, {{0, 0, h}, {0, d, h}, {w, d, h}, {w, 0, h}}, false},
        {1, {{w, 0, 0}, {w, 0, h}, {w, d, h}, {w, d, 0}}, false},
        {1, {{w, d, 0}, {w, d, h}, {0, d, h}, {0, d, 0}}, false},
        {1, {{0, d, 0}, {0, d, h}, {0, 0, h}, {0, 0, 0}}, false},
    };
    if (!c.window) {
        scene.polygons.push_back({1, {{0, 0, 0}, {0, 0, h}, {w, 0, h}, {w, 0, 0}}, false});
    } else {
        // A window over the middle half of the wall, from 0.9 m to 0.9 m below the ceiling; nothing outside.
        const double a = 0.25 * w, b = 0.75 * w, lo = 0.9, hi = h - 0.5;
        scene.polygons.push_back({1, {{0, 0, 0}, {0, 0, h}, {a, 0, h}, {a, 0, 0}}, false});
        scene.polygons.push_back({1, {{b, 0, 0}, {b, 0, h}, {w, 0, h}, {w, 0, 0}}, false});
        scene.polygons.push_back({1, {{a, 0, 0}, {a, 0, lo}, {b, 0, lo}, {b, 0, 0}}, false});
        scene.polygons.push_back({1, {{a, 0, hi}, {a, 0, h}, {b, 0, h}, {b, 0, hi}}, false});
        scene.polygons.push_back({3, {{a, 0, lo}, {a, 0, hi}, {b, 0, hi}, {b, 0, lo}}, false});
    }
    const Kandelor::Photometry::IesPhotometry photometry = ReadPhotometry(c.ies);
    for (std::int32_t i = 0; i < c.columns; ++i) {
        for (std::int32_t j = 0; j < c.rows; ++j) {
            Luminaire lum;
            lum.name = "l" + std::to_string(i) + "_" + std::to_string(j);
            lum.photometry = photometry;
            lum.settings.maintenanceFactor = 0.8;
            lum.x = (i + 0.5) * w / c.columns;
            lum.y = (j + 0.5) * d / c.rows;
            lum.z = h - 0.01;
            scene.luminaires.push_back(lum);
        }
    }
    scene.planes.push_back(Horizontal("plano", w, d, 0.75, false, 4, 3));
    scene.planes.push_back(EastWall(w, d, h));
    // Off the luminaires' axes, just below the ceiling.
    CalculationPlane ceiling = Horizontal("teto", w, d, h - 0.005, true, 2 * c.columns + 1, 1);
    ceiling.grid.y0 = c.rows == 1 ? d / 4 : d / c.rows;
    scene.planes.push_back(ceiling);
    // Two observers' eyes, looking along the room and across it.
    scene.loosePoints = {{0.3, d / 2, 1.2, 1, 0, 0}, {w / 2, d - 0.3, 1.2, 0, -1, 0}};
    return scene;
}

class ReflectedLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
    }

    SimulationOptions Profile(int profile, const std::string& sub) const {
        SimulationOptions o;
        o.workFolder = folder.path / sub;
        o.binFolder = radiance.binFolder;
        o.libFolder = radiance.libFolder;
        o.processCount = 2;
        o.useEngineSettings = true;
        o.engine = ProfilePreset(profile);
        return o;
    }

    // rtrace run by hand on the octree and points of a finished run.
    std::vector<double> Rtrace(const std::filesystem::path& work, const std::vector<std::string>& args,
                               const std::string& points, std::size_t expected) const {
        Kandelor::Radiance::ProcessJob job;
        job.program = radiance.binFolder / "rtrace";
        job.arguments = args;
        job.arguments.push_back("scene.oct");
        job.workingFolder = work;
        job.inputFile = work / points;
        job.outputFile = work / (points + ".ref");
        job.rayPath = ".:" + radiance.libFolder.string();
        const Kandelor::Radiance::ProcessResult r = Kandelor::Radiance::RunProcess(job, {});
        EXPECT_TRUE(r.started && r.exitCode == 0) << r.errorText;
        std::vector<double> lux;
        EXPECT_TRUE(Kandelor::Radiance::ParseIlluminance(TestSupport::ReadFile(job.outputFile), expected, lux));
        return lux;
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

// Ten bounces, every ambient ray traced (no cache), rays followed down to a millionth of their weight.
const std::vector<std::string> kConverged{"-h",  "-I+",  "-dj", "0", "-lr", "16",  "-ab", "10",
                                          "-ad", "1024", "-as", "0", "-aa", "0",   "-lw", "1e-6",
                                          "-dt", "0",    "-dc", "1", "-ds", "0.02"};
const std::vector<std::string> kDirect{"-h", "-I+", "-dj", "0", "-ab", "0", "-dt", "0", "-dc", "1", "-ds", "0.005"};

double Mean(const std::vector<double>& v, std::size_t first, std::size_t count) {
    return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(first),
                           v.begin() + static_cast<std::ptrdiff_t>(first + count), 0.0) /
           static_cast<double>(count);
}

double Min(const std::vector<double>& v, std::size_t first, std::size_t count) {
    return *std::min_element(v.begin() + static_cast<std::ptrdiff_t>(first),
                             v.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// UGR changes with the background luminance only through -8 log10(Lb); Lb is the indirect vertical illuminance / pi.
double UgrShift(double indirect, double referenceIndirect) {
    return 8.0 * std::log10(referenceIndirect / indirect);
}

} // namespace

TEST(AmbientEstimate, FluxBalanceOfTheProbeHitsWeighedByTheirArea) {
    Scene scene;
    scene.materials = {{.name = "a", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "b", .r = 0.8, .g = 0.4, .b = 0.2},
                       {.name = "v", .r = 0.9, .g = 0.9, .b = 0.9, .glass = true}};
    scene.polygons = {{0, {}, false}, {1, {}, false}, {2, {}, false}};
    const std::string rays = "0 0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 1\n";
    // A diffuse hit 1 m off, one 2 m off (four times the area), a pane, a luminaire met at grazing incidence (held at
    // a quarter), a ray into the void and a polygon the scene does not hold.
    const std::string output = "0.2\t0.2\t0.2\t1\t0\t0\t-1\tp0\t\n"
                               "0.4\t0.1\t0.0\t2\t0\t0\t1\tp1\t\n"
                               "5\t5\t5\t1\t0\t0\t-1\tp2\t\n"
                               "900\t900\t900\t1\t1\t0\t0\tlum1_light.s\t\n"
                               "0\t0\t0\t1e+30\t0\t0\t0\t*\t\n"
                               "7\t7\t7\t1\t0\t0\t1\tp9\t\n";
    AmbientValue v;
    ASSERT_TRUE(AmbientFromProbe(output, rays, scene, v));
    // Weights 1, 4, 1, 4 and 1; the miss counts as an average hit: 11 * 6 / 5.
    const double area = 13.2;
    EXPECT_NEAR(v.r, (1.8 / area) / (1 - 3.7 / area), 1e-12);
    EXPECT_NEAR(v.g, (0.6 / area) / (1 - 2.1 / area), 1e-12);
    EXPECT_NEAR(v.b, (0.2 / area) / (1 - 1.3 / area), 1e-12);
    EXPECT_NEAR(AmbientIlluminance({1, 1, 1}), 179.0 * 3.141592653589793, 1e-9);

    EXPECT_FALSE(AmbientFromProbe(output, rays + "0 0 0 1 0 0\n", scene, v)) << "a ray without its line";
    EXPECT_FALSE(AmbientFromProbe("0.1 nan 0.1 1 0 0 1 p0\n", "0 0 0 0 0 1\n", scene, v));
    EXPECT_FALSE(AmbientFromProbe("", "", scene, v));
    // Nothing around the points: nothing to add.
    ASSERT_TRUE(AmbientFromProbe("0 0 0 1e+30 0 0 0 *\n", "0 0 0 0 0 1\n", scene, v));
    EXPECT_EQ(v.r + v.g + v.b, 0.0);
}

TEST(AmbientEstimate, ProbeRaysAndArguments) {
    // Two points: rays start 0.25 m off them along their directions, in turn, and cover the sphere evenly.
    const std::string rays = AmbientProbeRays("1 2 3 0 0 1\n5 5 1 -2 0 0\n", 64);
    const std::vector<std::string> lines = NonEmptyLines(rays);
    ASSERT_EQ(lines.size(), 64u);
    double sum[3] = {0, 0, 0};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        double p[6];
        for (double& x : p)
            in >> x;
        if (k % 2 == 0) {
            EXPECT_DOUBLE_EQ(p[0], 1.0);
            EXPECT_DOUBLE_EQ(p[2], 3.25);
        } else {
            EXPECT_DOUBLE_EQ(p[0], 4.75);
            EXPECT_DOUBLE_EQ(p[2], 1.0);
        }
        EXPECT_NEAR(p[3] * p[3] + p[4] * p[4] + p[5] * p[5], 1.0, 1e-5);
        for (int c = 0; c < 3; ++c)
            sum[c] += p[3 + c];
    }
    for (double s : sum)
        EXPECT_NEAR(s / 64.0, 0.0, 0.02);
    EXPECT_EQ(AmbientProbeRays("", 64), "");

    const std::vector<std::string> run{"-h", "-I+", "-ab", "2",   "-ad",   "1024",     "-av",
                                       "1",  "2",   "3",   "-af", "a.amb", "scene.oct"};
    EXPECT_EQ(AmbientProbeArguments(run),
              (std::vector<std::string>{"-h", "-ad", "1024", "-ab", "0", "-ovLNs", "scene.oct"}));
    EXPECT_EQ(WithAmbientValue({"-ab", "2", "scene.oct"}, {0.5, 1e-7, 12345678.0}),
              (std::vector<std::string>{"-ab", "2", "-av", "0.5", "1e-07", "1.23457e+07", "scene.oct"}));
}

TEST_F(ReflectedLightTest, ClosedRoomsConvergeOnTheFullInterreflectedSolution) {
    const RoomCase cases[] = {
        {"sala 4 x 3, claros", 4.0, 3.0, 2.7, {0.2, 0.5, 0.7}, false, "cu-3.ies", 2, 1},
        {"sala 7 x 5 com janela, claros", 7.0, 5.0, 3.0, {0.2, 0.6, 0.8}, true, "cu-1.ies", 3, 2},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = BuildRoom(c);
        const std::size_t plane = GridPointCount(scene.planes[0].grid);
        const std::size_t wall = GridPointCount(scene.planes[1].grid);
        const std::size_t ceiling = GridPointCount(scene.planes[2].grid);
        const std::size_t all = plane + wall + ceiling;

        const SimulationResult design = RunSimulation(scene, Profile(Design, "projeto"), {}, {}, {});
        ASSERT_TRUE(design.ok) << design.error;
        const std::filesystem::path work = folder.path / "projeto";
        const std::vector<double> ref = Rtrace(work, kConverged, "sensors.pts", all);
        const std::vector<double> refLoose = Rtrace(work, kConverged, "points.pts", 2);
        const std::vector<double> refDirect = Rtrace(work, kDirect, "sensors.pts", all);
        const std::vector<double> refLooseDirect = Rtrace(work, kDirect, "points.pts", 2);
        ASSERT_EQ(ref.size(), all);
        ASSERT_EQ(refLoose.size(), 2u);

        std::vector<double> got = design.zones[0].illuminance;
        for (std::size_t z : {1u, 2u})
            got.insert(got.end(), design.zones[z].illuminance.begin(), design.zones[z].illuminance.end());
        ASSERT_EQ(got.size(), all);
        // The reflected light matters here: without it the rooms would read far darker.
        ASSERT_GT(Mean(ref, 0, plane), 1.15 * Mean(refDirect, 0, plane));

        EXPECT_NEAR(Mean(got, 0, plane), Mean(ref, 0, plane), 0.03 * Mean(ref, 0, plane)) << "Em";
        EXPECT_NEAR(Min(got, 0, plane), Min(ref, 0, plane), 0.03 * Min(ref, 0, plane)) << "Emin";
        EXPECT_NEAR(Mean(got, plane, wall), Mean(ref, plane, wall), 0.05 * Mean(ref, plane, wall)) << "walls";
        EXPECT_NEAR(Mean(got, plane + wall, ceiling), Mean(ref, plane + wall, ceiling),
                    0.05 * Mean(ref, plane + wall, ceiling))
            << "ceiling";
        for (std::size_t k = 0; k < 2; ++k) {
            const double indirect = design.looseIlluminance[k] - design.looseDirectIlluminance[k];
            EXPECT_LT(std::abs(UgrShift(indirect, refLoose[k] - refLooseDirect[k])), 0.3) << "observer " << k;
            EXPECT_NEAR(design.looseDirectIlluminance[k], refLooseDirect[k], 0.005 * refLooseDirect[k]);
        }

        const SimulationResult quick = RunSimulation(scene, Profile(QuickStudy, "rapido"), {}, {}, {});
        ASSERT_TRUE(quick.ok) << quick.error;
        EXPECT_NEAR(quick.zones[0].statistics.mean, Mean(ref, 0, plane), 0.08 * Mean(ref, 0, plane)) << "quick Em";
        EXPECT_NEAR(Mean(quick.zones[2].illuminance, 0, ceiling), Mean(ref, plane + wall, ceiling),
                    0.08 * Mean(ref, plane + wall, ceiling))
            << "quick ceiling";

        // No bounce: the direct light alone, every point of the work plane and the wall within half a per cent of
        // the finely sampled one. The ceiling's points lie level with the luminous openings, which they see edge-on:
        // there the half per cent is of the point's whole light.
        SimulationOptions none = Profile(Design, "direta");
        none.engine.ambientBounces = 0;
        const SimulationResult direct = RunSimulation(scene, none, {}, {}, {});
        ASSERT_TRUE(direct.ok) << direct.error;
        std::size_t k = 0;
        for (std::size_t z = 0; z < 3; ++z) {
            for (double e : direct.zones[z].illuminance) {
                EXPECT_NEAR(e, refDirect[k], 0.005 * (z < 2 ? refDirect[k] : ref[k])) << "point " << k;
                ++k;
            }
        }
        EXPECT_EQ(direct.ambientRed, 0.0);
    }
}
