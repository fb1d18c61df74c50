// A project's scene through the real Radiance programs: interreflection in a closed room, the direct law with black
// surfaces, and the light a window lets through.

#include "SceneProject.hpp"

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/LightTable.hpp"

#include "api/Attributes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;
namespace S = Kandelor::Simulation;

class RadianceSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        radiance = SimulationTest::ProjectRadiance();
        ASSERT_TRUE(radiance.complete) << "Radiance not found; run scripts/setup.sh";
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        AddZone("Sala", {Rect(0, 0, 4, 3)}, 2.8);
    }

    // Walls, floor and ceiling whose inner faces are the Zone's outline, floor and ceiling.
    API_Guid BuildClosedRoom() {
        const API_Guid south = AddWall(-0.2, -0.1, 4.2, -0.1);
        AddWall(4.1, -0.2, 4.1, 3.2);
        AddWall(4.2, 3.1, -0.2, 3.1);
        AddWall(-0.1, 3.2, -0.1, -0.2);
        AddSlab(Rect(-0.2, -0.2, 4.2, 3.2), -0.2, 0.2);
        AddSlab(Rect(-0.2, -0.2, 4.2, 3.2), 2.8, 0.2);
        return south;
    }

    // The scene of the project with every opaque surface of reflectance rho.
    S::Scene CollectScene(double rho) {
        S::Scene scene;
        std::vector<S::SurfaceReflectance> rows;
        std::vector<std::string> log;
        zones = A::ReadAllZones();
        A::CollectSceneGeometry(zones, {}, 0.75, scene, rows, log);
        for (S::SurfaceReflectance& row : rows)
            if (!row.used.glass)
                row.used.reflectance = rho;
        scene.materials = S::SceneMaterials(rows, false);
        return scene;
    }

    S::SimulationOptions Options(int bounces) const {
        S::SimulationOptions o;
        o.workFolder = folder.path / "calculo";
        o.binFolder = radiance.binFolder;
        o.libFolder = radiance.libFolder;
        o.processCount = 2;
        o.useEngineSettings = true;
        o.engine = S::ProfilePreset(S::Design);
        o.engine.ambientBounces = bounces;
        o.engine.ambientAccuracy = 0.1;
        o.engine.limitWeight = 0.0001;
        return o;
    }

    // The area-weighted mean illuminance over the six inner faces of the closed room, all of reflectance rho, lit
    // by a 400 cd isotropic source, and the integrating-cavity value flux / (area (1 - rho)) it must reach.
    struct Cavity {
        double mean = 0.0, expected = 0.0;
    };
    Cavity ClosedRoomMean(double rho, int bounces) {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        AddZone("Sala", {Rect(0, 0, 4, 3)}, 2.8);
        BuildClosedRoom();
        const double candela = 400.0;
        S::Scene scene = CollectScene(rho);
        scene.luminaires.push_back(SimulationTest::IsotropicSource("fonte", candela, 2.0, 1.5, 1.4));
        const auto panels = S::ZoneSurfacePanels(zones.front().outline, zones.front().floorLevel, zones.front().height);
        EXPECT_EQ(panels.size(), 6u);
        std::vector<double> areas;
        for (size_t k = 0; k < panels.size(); ++k) {
            S::CalculationPlane plane = S::PanelCalculationPlane(panels[k], "painel " + std::to_string(k), 0.05);
            scene.planes.push_back(plane);
            const auto& ring = panels[k].outline.outer;
            double area = 0;
            for (size_t i = 0; i < ring.size(); ++i)
                area += ring[i].x * ring[(i + 1) % ring.size()].y - ring[i].y * ring[(i + 1) % ring.size()].x;
            areas.push_back(std::abs(area) / 2);
        }
        S::SimulationOptions options = Options(bounces);
        options.workFolder = folder.path / ("calculo_" + std::to_string(int(std::lround(rho * 100))));
        options.engine.ambientDivisions = 512;
        options.engine.ambientSupersamples = 256;
        options.engine.ambientAccuracy = 0.15;
        const S::SimulationResult r = S::RunSimulation(scene, options, {}, {}, {});
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.zones.size(), panels.size());
        Cavity result;
        if (!r.ok || r.zones.size() != panels.size())
            return result;
        double weighted = 0;
        for (size_t k = 0; k < panels.size(); ++k) {
            const auto& values = r.zones[k].illuminance;
            EXPECT_FALSE(values.empty());
            if (!values.empty())
                weighted += std::accumulate(values.begin(), values.end(), 0.0) / double(values.size()) * areas[k];
        }
        const double totalArea = std::accumulate(areas.begin(), areas.end(), 0.0);
        EXPECT_NEAR(totalArea, 2 * 12 + 2 * 11.2 + 2 * 8.4, 1e-9);
        result.mean = weighted / totalArea;
        result.expected = 4 * std::numbers::pi * candela / (totalArea * (1 - rho));
        return result;
    }

    Kandelor::Radiance::Installation radiance;
    SimulationTest::TestFolder folder;
    std::vector<A::ProjectZone> zones;
};

TEST_F(RadianceSceneTest, ClosedRoomReachesTheIntegratingCavityIlluminance) {
    // -ab 8 leaves out rho^9 of the light, 0.2 %. 20 runs at load 28: the mean varies by 0.005 lx from run to run and
    // lies 1.2 % below the cavity's value, 0.41 of the bound.
    const Cavity room = ClosedRoomMean(0.5, 8);
    RecordProperty("mean", std::to_string(room.mean));
    RecordProperty("cavity", std::to_string(room.expected));
    TestSupport::RecordLight("cavity 0.5", room.mean, room.expected, 0.03 * room.expected);
    EXPECT_NEAR(room.mean, room.expected, 0.03 * room.expected);
}

// The project's reflectance, not a default, reaches the interreflection: a dark and a light room. Past the last
// bounce (0.3^6 = 0.07 % of the light, 0.7^9 = 4 %) the run's ambient value stands in. 20 runs at load 28: each mean
// varies by less than 0.03 lx from run to run; 0.3 lies 1.5 % below its cavity's value (0.51 of the bound), 0.7 2.9 %
// below (0.97: the value standing in falls that short, the same in every run).
TEST_F(RadianceSceneTest, ClosedRoomsOfOtherReflectancesReachTheirCavityIlluminance) {
    struct Case {
        double rho;
        int bounces;
    } const cases[] = {{0.3, 5}, {0.7, 8}};
    for (const Case& c : cases) {
        const Cavity room = ClosedRoomMean(c.rho, c.bounces);
        TestSupport::RecordLight("cavity " + std::to_string(c.rho), room.mean, room.expected, 0.03 * room.expected);
        EXPECT_NEAR(room.mean, room.expected, 0.03 * room.expected) << "rho " << c.rho;
    }
}

// No bounce in this test or the next: each source is sampled at fixed points (-dj 0), the same values in every run.
TEST_F(RadianceSceneTest, BlackRoomFloorFollowsTheCosineCubedLaw) {
    BuildClosedRoom();
    S::Scene scene = CollectScene(0.0);
    const double candela = 800.0, z = 2.5;
    scene.luminaires.push_back(SimulationTest::IsotropicSource("fonte", candela, 1.5, 1.0, z));
    const auto panels = S::ZoneSurfacePanels(zones.front().outline, 0.0, 2.8);
    const S::CalculationPlane floor = S::PanelCalculationPlane(panels.back(), "piso", 0.05);
    scene.planes.push_back(floor);
    const S::SimulationResult r = S::RunSimulation(scene, Options(0), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    const auto points = S::GridPoints(floor.grid);
    ASSERT_EQ(r.zones.at(0).illuminance.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The converted sphere's centre lies half its 5 cm height and 0.5 mm below the luminaire's point.
        const double h = z - 0.0255 - floor.grid.z;
        const double d2 = std::pow(points[i].x - 1.5, 2) + std::pow(points[i].y - 1.0, 2) + h * h;
        const double cosine = h / std::sqrt(d2);
        const double expected = candela * cosine * cosine * cosine / (h * h);
        EXPECT_NEAR(r.zones[0].illuminance[i], expected, 0.02 * expected) << i;
    }
}

TEST_F(RadianceSceneTest, WindowLetsThroughItsTransmittanceNotItsSquareRoot) {
    Value glass = Value::MakeObject();
    glass["surfaceRGB"] = Array({0.8, 0.9, 0.9});
    glass["transparency"] = 60;
    const API_AttributeIndex glassSurface = Fixture::AddAttribute(API_MaterialID, "Vidro 60", glass);
    const API_Guid wall = AddWall(-0.2, -0.1, 4.2, -0.1);
    Value extra = Value::MakeObject();
    extra["glassSurface"] = glassSurface;
    AddOpening(API_WindowID, wall, 2.2, 1.2, 1.2, 0.9, extra); // centred on x = 2.0, z = 1.5
    S::Scene scene = CollectScene(0.0);
    const double candela = 1000.0;
    scene.luminaires.push_back(SimulationTest::IsotropicSource("sol", candela, 2.0, -3.0, 1.5));
    scene.loosePoints.push_back({2.0, 1.0, 1.5, 0.0, -1.0, 0.0});
    const S::SimulationResult r = S::RunSimulation(scene, Options(0), {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.looseIlluminance.size(), 1u);
    const double unobstructed = candela / (4.0 * 4.0);
    RecordProperty("ratio", std::to_string(r.looseIlluminance[0] / unobstructed));
    EXPECT_NEAR(r.looseIlluminance[0], 0.6 * unobstructed, 0.03 * 0.6 * unobstructed);
}

} // namespace
