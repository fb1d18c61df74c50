// The steps the calculation commands share before the simulation, on rooms whose answer follows from their
// geometry: where the mid-wall observers stand and look, the ceiling found over a Zone, the reflectance lines, the
// walls an interior elevation sees.

#include "Commands/ZonePreparation.hpp"
#include "Commands/CommandsTestSupport.hpp"

#include <cmath>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

K::Archicad::ProjectZone Zone(const std::string& name, std::vector<S::Point2D> ring, double floorLevel, double height) {
    K::Archicad::ProjectZone zone;
    zone.name = GS::UniString(name.c_str(), GS::CC_UTF8);
    zone.floorLevel = floorLevel;
    zone.height = height;
    zone.outline.outer = std::move(ring);
    zone.minX = zone.minY = 1e30;
    zone.maxX = zone.maxY = -1e30;
    for (const S::Point2D& p : zone.outline.outer) {
        zone.minX = std::min(zone.minX, p.x);
        zone.minY = std::min(zone.minY, p.y);
        zone.maxX = std::max(zone.maxX, p.x);
        zone.maxY = std::max(zone.maxY, p.y);
    }
    return zone;
}

std::vector<S::Point2D> Reversed(std::vector<S::Point2D> ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// ---- mid-wall observers

// A 4 x 5.4 m room with a 0.85 m chamfer in one corner, its floor 3 m up (an upper storey): one observer in the
// middle of each wall of at least 1 m, 0.1 m inside the room, eye 1.2 m above the floor, looking straight across
// the room. The ring's direction must not matter.
TEST(MidWallObservers, StandInsideTheRoomAtEyeHeightLookingAcrossIt) {
    const std::vector<S::Point2D> ring = {{0, 0}, {4, 0}, {4, 5.4}, {3.4, 6}, {0, 6}};
    struct Expected {
        double x, y, dirX, dirY;
    };
    const std::vector<Expected> expected = {{2, 0.1, 0, 1}, {3.9, 2.7, -1, 0}, {1.7, 5.9, 0, -1}, {0.1, 3, 1, 0}};
    for (const auto& outline : {ring, Reversed(ring)}) {
        const std::vector<S::ObserverPoint> observers = K::Commands::MidWallObservers(Zone("Sala", outline, 3.0, 2.8));
        ASSERT_EQ(observers.size(), 4u);
        std::set<std::string> names;
        for (const Expected& e : expected) {
            const auto found = std::find_if(observers.begin(), observers.end(), [&](const S::ObserverPoint& o) {
                return std::abs(o.x - e.x) < 1e-9 && std::abs(o.y - e.y) < 1e-9;
            });
            ASSERT_NE(found, observers.end()) << e.x << ", " << e.y;
            EXPECT_NEAR(found->z, 4.2, 1e-9);
            EXPECT_NEAR(found->dirX, e.dirX, 1e-9);
            EXPECT_NEAR(found->dirY, e.dirY, 1e-9);
            EXPECT_EQ(found->name.rfind("parede ", 0), 0u) << found->name;
            names.insert(found->name);
        }
        EXPECT_EQ(names.size(), 4u);
    }
}

TEST(MidWallObservers, NoneForARoomOfWallsShorterThanOneMetre) {
    EXPECT_TRUE(
        K::Commands::MidWallObservers(Zone("Nicho", {{0, 0}, {0.9, 0}, {0.9, 0.9}, {0, 0.9}}, 0.0, 2.8)).empty());
}

// ---- the work plane and the Zones' heights

// A plane must lie in every Zone it is calculated in: from the floor up to, but not at, the Zone's height.
TEST(ZonesOutsideWorkPlane, EveryZoneWhoseHeightDoesNotHoldThePlane) {
    const std::vector<S::Point2D> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    struct Case {
        const char* name;
        std::vector<double> heights;
        double plane;
        std::vector<std::size_t> outside;
    };
    const std::vector<Case> cases = {
        {"mesa", {2.8}, 0.75, {}},
        {"no piso", {2.8}, 0.0, {}},
        {"logo abaixo do teto", {2.8}, 2.799, {}},
        {"na altura da Zona", {2.8}, 2.8, {0}},
        {"acima da Zona", {2.8}, 5.0, {0}},
        {"abaixo do piso", {2.8}, -0.01, {0}},
        {"nao numero", {2.8}, std::nan(""), {0}},
        {"Zona sem altura", {0.0}, 0.0, {0}},
        {"so as mais baixas", {2.8, 4.0, 2.5, 3.0}, 2.9, {0, 2}},
        {"todas", {2.8, 2.8}, 5.0, {0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<K::Archicad::ProjectZone> zones;
        for (double h : c.heights)
            zones.push_back(Zone("Sala", square, 3.0, h));
        EXPECT_EQ(K::Commands::ZonesOutsideWorkPlane(zones, c.plane), c.outside) << c.name;
    }
}

TEST(ZonesOutsideWorkPlane, TheAlertNamesThePlaneAndEachZoneWithItsHeight) {
    const std::vector<S::Point2D> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<K::Archicad::ProjectZone> zones = {
        Zone("Escritório", square, 0.0, 2.8), Zone("Hall", square, 0.0, 6.0), Zone("Depósito", square, 0.0, 2.45)};
    EXPECT_EQ(K::Commands::WorkPlaneOutsideZonesText(zones, {0, 2}, 5.0),
              "O plano de trabalho a 5,00 m do piso fica fora da altura de 2 Zona(s): Escritório (2,80 m), Depósito "
              "(2,45 m). Digite uma altura menor que a de cada Zona, ou deixe essa(s) Zona(s) fora da selecao.");
}

// ---- the ceiling over a Zone

S::ScenePolygon Horizontal(double x0, double y0, double x1, double y1, double z) {
    S::ScenePolygon polygon;
    polygon.vertices = {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}};
    return polygon;
}

TEST(DetectZoneCeilings, TheLowestCeilingOverTheZoneSetsItsHeightAndIsReported) {
    // Zone "Alta" (floor 1.0 m, 3.0 m high) under a slab at 3.5 m; Zone "Sem forro" has nothing above it; Zone
    // "Justa" has its ceiling exactly at its own height.
    std::vector<K::Archicad::ProjectZone> zones = {Zone("Alta", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1.0, 3.0),
                                                   Zone("Sem forro", {{10, 0}, {14, 0}, {14, 4}, {10, 4}}, 0.0, 2.6),
                                                   Zone("Justa", {{20, 0}, {24, 0}, {24, 4}, {20, 4}}, 0.0, 2.7)};
    S::Scene scene;
    scene.polygons = {Horizontal(-0.2, -0.2, 4.2, 4.2, 3.5), Horizontal(-0.2, -0.2, 4.2, 4.2, 4.5),
                      Horizontal(19.8, -0.2, 24.2, 4.2, 2.7)};
    for (const bool reportMissing : {true, false}) {
        std::vector<K::Archicad::ProjectZone> found = zones;
        std::vector<std::string> log;
        K::Commands::DetectZoneCeilings(found, scene, reportMissing, log);
        EXPECT_NEAR(found[0].height, 2.5, 1e-9);
        EXPECT_NEAR(found[1].height, 2.6, 1e-9);
        EXPECT_NEAR(found[2].height, 2.7, 1e-9);
        std::vector<std::string> expected = {"Zona Alta: forro a 2,50 m do piso (100% da area), altura da Zona 3,00 m: "
                                             "paredes e teto seguem o forro"};
        if (reportMissing)
            expected.push_back("Zona Sem forro: forro nao detectado, paredes e teto usam a altura da Zona (2,60 m)");
        EXPECT_EQ(log, expected);
    }
}

// ---- the reflectances used

class ReviewReflectancesTest : public CommandsTest::HostTest {};

TEST_F(ReviewReflectancesTest, EachSurfaceIsReportedWithTheValueUsedAndWhereItCameFrom) {
    S::SurfaceReflectance paint;
    paint.key = "m1";
    paint.name = "Pintura";
    paint.area = 12.345;
    paint.used.reflectance = 0.634;
    paint.origin = S::OriginEstimated;
    S::SurfaceReflectance glass;
    glass.key = "m2";
    glass.name = "Vidro";
    glass.area = 2.0;
    glass.used.glass = true;
    glass.used.transmittance = 0.8;
    glass.used.frontReflectance = 0.08;
    glass.used.backReflectance = 0.12;
    glass.origin = 1;
    std::vector<S::SurfaceReflectance> rows = {paint, glass};
    K::CalculationSettings settings;
    settings.reviewReflectances = false;
    S::Scene scene;
    std::vector<std::string> log;
    ASSERT_TRUE(K::Commands::ReviewReflectances(rows, settings, scene, log));
    EXPECT_EQ(log, (std::vector<std::string>{"refletancia 63% (estimada): Pintura, 12.35 m2",
                                             "vidro, TL 80%, RL interna 8%, RL externa 12% (padrao): Vidro, 2.00 m2"}));
    EXPECT_FALSE(scene.materials.empty());
}

// ---- the walls an interior elevation sees

// Rooms A (0..4 x 0..4) and B (5..9 x 0..4); an elevation line at y = 1 looking towards +y sees the far wall of each
// room it lies in, 3 m away, along its own stretch of the line, nearest first.
TEST(FindElevationWalls, TheFarWallOfEachRoomTheLineLiesIn) {
    const std::vector<K::Archicad::ProjectZone> zones = {Zone("A", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0.0, 2.8),
                                                         Zone("B", {{5, 0}, {9, 0}, {9, 4}, {5, 4}}, 0.0, 2.8)};
    struct Case {
        S::Point2D a, b;
        std::vector<std::uint64_t> zones;
    };
    const Case cases[] = {
        {{0.5, 1}, {3.5, 1}, {0}},
        {{5.5, 1}, {8.5, 1}, {1}},
        {{0.5, 1}, {8.5, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        const double length = c.b.x - c.a.x;
        const S::Point2D probe{(c.a.x + c.b.x) / 2, 1.5};
        const std::vector<K::Commands::ElevationWall> walls =
            K::Commands::FindElevationWalls(zones, c.a, c.b, {1, 0}, length, {0, 1}, probe, 20.0);
        ASSERT_EQ(walls.size(), c.zones.size()) << c.a.x << " - " << c.b.x;
        for (std::size_t i = 0; i < walls.size(); ++i) {
            const K::Commands::ElevationWall& wall = walls[i];
            const K::Archicad::ProjectZone& zone = zones[c.zones[i]];
            EXPECT_EQ(wall.zone, c.zones[i]);
            EXPECT_NEAR(wall.segment.depth, 3.0, 1e-6);
            EXPECT_NEAR(wall.segment.normalX, 0.0, 1e-9);
            EXPECT_NEAR(wall.segment.normalY, -1.0, 1e-9); // facing the viewer
            // The stretch of the wall seen: the room's width within the line's ends, in model x.
            const double x0 = wall.segment.startX + wall.segment.t0 * wall.segment.axisX;
            const double x1 = wall.segment.startX + wall.segment.t1 * wall.segment.axisX;
            EXPECT_NEAR(wall.segment.startY + wall.segment.t0 * wall.segment.axisY, 4.0, 1e-9);
            EXPECT_NEAR(std::min(x0, x1), std::max(zone.minX, c.a.x), 1e-6);
            EXPECT_NEAR(std::max(x0, x1), std::min(zone.maxX, c.b.x), 1e-6);
            EXPECT_NEAR(wall.panel.startY, 4.0, 1e-9);
            EXPECT_NEAR(wall.panel.endY, 4.0, 1e-9);
        }
    }
}

} // namespace
