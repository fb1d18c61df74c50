// Reflected light against the converged solution: rooms calculated by the engine's profiles and, as the reference,
// the same rooms written here as a Radiance scene of their own (plastic polygons, the IES files converted by ies2rad
// and placed by xform) and solved by rtrace with many bounces, no ambient cache and fine direct sampling.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <numeric>
#include <sstream>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/ConvergedLight.hpp"
#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/ReflectedLight.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/SimulationRun.hpp"
#include "Simulation/TestFolder.hpp"
#include "Simulation/ToolInvocation.hpp"
#include "Support/Files.hpp"
#include "Support/LightTable.hpp"

using namespace Kandelor::Simulation;
using namespace SimulationTest;

namespace {

struct Reflectances {
    double floor = 0.2;
    double walls = 0.5;
    double ceiling = 0.7;
};

struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

// An opening without a leaf in an outline edge, from t0 to t1 of the edge's length, up to `height`.
struct Doorway {
    std::size_t edge = 0;
    double t0 = 0.0;
    double t1 = 0.0;
    double height = 2.1;
};

struct RoomCase {
    const char* name;
    std::vector<Point2D> outline; // counter-clockwise seen from above
    std::vector<Rect> slabs;      // the floor and the ceiling, as rectangles
    double h;
    Reflectances rho;
    bool window; // a glazed opening in the outline's first edge, nothing beyond it
    const char* ies;
    std::vector<Point2D> luminaires;
    double rotation = 0.0;    // of every luminaire, degrees
    std::size_t wallEdge = 1; // the edge whose wall carries the wall points
    std::int32_t columns = 4; // of the work plane's grid over the bounding box
    std::int32_t rows = 3;
    Point2D eye{};         // the observers stand here, looking along +x and +y
    double ceilingY = 0.0; // the ceiling's row of points, off the luminaires' rows
    std::vector<Doorway> doorways{};
    double dimming = 1.0;
    // Points all over: the ceiling as a grid like the work plane's, and points on every wall, not on one.
    bool everywhere = false;
};

// A w x d room with its corner at (x, y) and a regular grid of luminaires.
RoomCase Rectangular(const char* name, double x, double y, double w, double d, double h, Reflectances rho, bool window,
                     const char* ies, std::int32_t columns, std::int32_t rows) {
    RoomCase c{name, {{x, y}, {x + w, y}, {x + w, y + d}, {x, y + d}}, {{x, y, x + w, y + d}}, h, rho, window, ies, {}};
    for (std::int32_t i = 0; i < columns; ++i) {
        for (std::int32_t j = 0; j < rows; ++j)
            c.luminaires.push_back({x + (i + 0.5) * w / columns, y + (j + 0.5) * d / rows});
    }
    c.eye = {x + 0.3, y + 0.3};
    c.ceilingY = y + (rows == 1 ? d / 4 : d / rows);
    return c;
}

Kandelor::Photometry::IesPhotometry ReadPhotometry(const char* file) {
    Kandelor::Photometry::IesPhotometry p;
    const std::string text = TestSupport::ReadFile(std::string(SOLVANE_TESTDATA_DIR "/ies-external/") + file);
    EXPECT_TRUE(Kandelor::Photometry::ReadIesText(text, p).ok) << file;
    return p;
}

bool InSlabs(const RoomCase& c, double x, double y) {
    return std::any_of(c.slabs.begin(), c.slabs.end(),
                       [&](const Rect& r) { return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1; });
}

Rect Bounds(const RoomCase& c) {
    Rect b{1e300, 1e300, -1e300, -1e300};
    for (const Point2D& p : c.outline) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// The planes of a room: the work plane (0.75 m) over the bounding box, its nodes outside the floor left out; three
// points on the wall of `wallEdge`, 1 cm off it at half height; a row just below the ceiling at `ceilingY`.
std::vector<CalculationPlane> PlanesOf(const RoomCase& c, const std::string& prefix) {
    const Rect b = Bounds(c);
    CalculationPlane plane;
    plane.name = prefix + "plano";
    CalculationGrid& g = plane.grid;
    g.nx = c.columns;
    g.ny = c.rows;
    g.dx = (b.x1 - b.x0) / c.columns;
    g.dy = (b.y1 - b.y0) / c.rows;
    g.x0 = b.x0 + g.dx / 2;
    g.y0 = b.y0 + g.dy / 2;
    g.z = 0.75;
    for (std::int32_t j = 0; j < g.ny; ++j) {
        for (std::int32_t i = 0; i < g.nx; ++i)
            g.calculationMask.push_back(InSlabs(c, g.x0 + i * g.dx, g.y0 + j * g.dy));
    }
    g.statisticsMask = g.calculationMask;

    if (c.everywhere) {
        CalculationPlane ceiling = plane;
        ceiling.name = prefix + "teto";
        ceiling.facesDown = true;
        ceiling.grid.z = c.h - 0.005;
        std::vector<CalculationPlane> planes{plane, ceiling};
        for (std::size_t k = 0; k < c.outline.size(); ++k) {
            const Point2D a = c.outline[k], e = c.outline[(k + 1) % c.outline.size()];
            const double length = std::hypot(e.x - a.x, e.y - a.y);
            CalculationPlane wall;
            wall.name = prefix + "parede " + std::to_string(k + 1);
            wall.vertical = true;
            wall.axisX = (e.x - a.x) / length;
            wall.axisY = (e.y - a.y) / length;
            wall.normalX = -wall.axisY;
            wall.normalY = wall.axisX;
            wall.originX = a.x + 0.01 * wall.normalX;
            wall.originY = a.y + 0.01 * wall.normalY;
            wall.grid.nx = std::max(2, static_cast<std::int32_t>(std::lround(length)));
            wall.grid.ny = 1;
            wall.grid.dx = length / wall.grid.nx;
            wall.grid.x0 = wall.grid.dx / 2;
            wall.grid.y0 = 0.5 * c.h;
            for (std::int32_t i = 0; i < wall.grid.nx; ++i) {
                const double t = (wall.grid.x0 + i * wall.grid.dx) / length;
                wall.grid.calculationMask.push_back(
                    std::none_of(c.doorways.begin(), c.doorways.end(),
                                 [&](const Doorway& d) { return d.edge == k && t > d.t0 - 0.05 && t < d.t1 + 0.05; }));
            }
            wall.grid.statisticsMask = wall.grid.calculationMask;
            planes.push_back(wall);
        }
        return planes;
    }

    const Point2D a = c.outline[c.wallEdge], e = c.outline[(c.wallEdge + 1) % c.outline.size()];
    const double length = std::hypot(e.x - a.x, e.y - a.y);
    CalculationPlane wall;
    wall.name = prefix + "parede";
    wall.vertical = true;
    wall.axisX = (e.x - a.x) / length;
    wall.axisY = (e.y - a.y) / length;
    wall.normalX = -wall.axisY; // inwards: the outline runs counter-clockwise
    wall.normalY = wall.axisX;
    wall.originX = a.x + 0.01 * wall.normalX;
    wall.originY = a.y + 0.01 * wall.normalY;
    wall.grid.nx = 3;
    wall.grid.ny = 1;
    wall.grid.dx = length / 3;
    wall.grid.x0 = length / 6;
    wall.grid.y0 = 0.5 * c.h;
    wall.grid.calculationMask.assign(3, true);
    wall.grid.statisticsMask = wall.grid.calculationMask;

    CalculationPlane ceiling;
    ceiling.name = prefix + "teto";
    ceiling.facesDown = true;
    CalculationGrid& t = ceiling.grid;
    t.nx = 2 * c.columns + 1;
    t.ny = 1;
    t.dx = (b.x1 - b.x0) / t.nx;
    t.dy = 1.0;
    t.x0 = b.x0 + t.dx / 2;
    t.y0 = c.ceilingY;
    t.z = c.h - 0.005;
    for (std::int32_t i = 0; i < t.nx; ++i)
        t.calculationMask.push_back(InSlabs(c, t.x0 + i * t.dx, t.y0));
    t.statisticsMask = t.calculationMask;
    return {plane, wall, ceiling};
}

// A plane's points as rtrace input: node (i, j) of a grid lies at (x0 + i dx, y0 + j dy), i running fastest; a
// vertical plane's first coordinate runs along its axis from its origin, the second is the height.
std::string PlanePoints(const CalculationPlane& plane) {
    std::string text;
    const CalculationGrid& g = plane.grid;
    for (std::size_t k = 0; k < g.calculationMask.size(); ++k) {
        if (!g.calculationMask[k])
            continue;
        const double u = g.x0 + static_cast<double>(k % static_cast<std::size_t>(g.nx)) * g.dx;
        const double v = g.y0 + static_cast<double>(k / static_cast<std::size_t>(g.nx)) * g.dy;
        std::ostringstream line;
        line.precision(10);
        if (plane.vertical)
            line << plane.originX + u * plane.axisX << ' ' << plane.originY + u * plane.axisY << ' ' << v << ' '
                 << plane.normalX << ' ' << plane.normalY << " 0\n";
        else
            line << u << ' ' << v << ' ' << g.z << " 0 0 " << (plane.facesDown ? -1 : 1) << "\n";
        text += line.str();
    }
    return text;
}

// The walls of an outline edge, with the window when asked: one pane over the middle half, from 0.9 m to 0.5 m below
// the ceiling.
void AddWall(std::vector<ScenePolygon>& out, Point2D a, Point2D e, double h, std::int32_t wall, std::int32_t glass,
             bool window, const Doorway* door = nullptr) {
    const auto at = [&](double t, double z) { return Point3D{a.x + t * (e.x - a.x), a.y + t * (e.y - a.y), z}; };
    if (door != nullptr) {
        out.push_back({wall, {at(0, 0), at(door->t0, 0), at(door->t0, h), at(0, h)}, false});
        out.push_back({wall, {at(door->t1, 0), at(1, 0), at(1, h), at(door->t1, h)}, false});
        out.push_back(
            {wall, {at(door->t0, door->height), at(door->t1, door->height), at(door->t1, h), at(door->t0, h)}, false});
        return;
    }
    if (!window) {
        out.push_back({wall, {at(0, 0), at(1, 0), at(1, h), at(0, h)}, false});
        return;
    }
    const double lo = 0.9, hi = h - 0.5;
    out.push_back({wall, {at(0, 0), at(0.25, 0), at(0.25, h), at(0, h)}, false});
    out.push_back({wall, {at(0.75, 0), at(1, 0), at(1, h), at(0.75, h)}, false});
    out.push_back({wall, {at(0.25, 0), at(0.75, 0), at(0.75, lo), at(0.25, lo)}, false});
    out.push_back({wall, {at(0.25, hi), at(0.75, hi), at(0.75, h), at(0.25, h)}, false});
    out.push_back({glass, {at(0.25, lo), at(0.75, lo), at(0.75, hi), at(0.25, hi)}, false});
}

// The rooms as the engine's scene: per room its materials, surfaces, luminaires (maintenance factor 0.8, 1 cm below
// the ceiling), its three planes and its two observers.
Scene BuildScene(const std::vector<RoomCase>& rooms) {
    Scene scene;
    for (std::size_t r = 0; r < rooms.size(); ++r) {
        const RoomCase& c = rooms[r];
        const auto m = static_cast<std::int32_t>(scene.materials.size());
        const Reflectances& rho = c.rho;
        scene.materials.push_back({.name = "piso", .r = rho.floor, .g = rho.floor, .b = rho.floor});
        scene.materials.push_back({.name = "parede", .r = rho.walls, .g = rho.walls, .b = rho.walls});
        scene.materials.push_back({.name = "teto", .r = rho.ceiling, .g = rho.ceiling, .b = rho.ceiling});
        scene.materials.push_back({.name = "vidro", .r = 0.8, .g = 0.8, .b = 0.8, .glass = true});
        for (const Rect& s : c.slabs) {
            scene.polygons.push_back({m, {{s.x0, s.y0, 0}, {s.x1, s.y0, 0}, {s.x1, s.y1, 0}, {s.x0, s.y1, 0}}, false});
            scene.polygons.push_back(
                {m + 2, {{s.x0, s.y0, c.h}, {s.x0, s.y1, c.h}, {s.x1, s.y1, c.h}, {s.x1, s.y0, c.h}}, false});
        }
        for (std::size_t k = 0; k < c.outline.size(); ++k) {
            const auto door =
                std::find_if(c.doorways.begin(), c.doorways.end(), [&](const Doorway& d) { return d.edge == k; });
            AddWall(scene.polygons, c.outline[k], c.outline[(k + 1) % c.outline.size()], c.h, m + 1, m + 3,
                    c.window && k == 0, door != c.doorways.end() ? &*door : nullptr);
        }
        const Kandelor::Photometry::IesPhotometry photometry = ReadPhotometry(c.ies);
        for (const Point2D& p : c.luminaires) {
            Luminaire lum;
            lum.name = "l" + std::to_string(scene.luminaires.size());
            lum.photometry = photometry;
            lum.settings.maintenanceFactor = 0.8;
            lum.dimming = c.dimming;
            lum.x = p.x;
            lum.y = p.y;
            lum.z = c.h - 0.01;
            lum.rotation = c.rotation * 3.141592653589793 / 180.0;
            scene.luminaires.push_back(lum);
        }
        for (CalculationPlane& plane : PlanesOf(c, rooms.size() > 1 ? "sala " + std::to_string(r + 1) + " " : ""))
            scene.planes.push_back(std::move(plane));
        scene.loosePoints.push_back({c.eye.x, c.eye.y, 1.2, 1, 0, 0});
        scene.loosePoints.push_back({c.eye.x, c.eye.y, 1.2, 0, 1, 0});
    }
    return scene;
}

// Illuminance from rtrace -I+ output: 179 lm/W times the photopic sum of the three channels.
std::vector<double> Lux(const std::string& text) {
    std::vector<double> lux;
    std::istringstream in(text);
    double r = 0, g = 0, b = 0;
    while (in >> r >> g >> b)
        lux.push_back(179.0 * (0.265 * r + 0.67 * g + 0.065 * b));
    return lux;
}

const std::vector<std::string> kDirect{"-h", "-I+", "-dj", "0", "-ab", "0", "-dt", "0", "-dc", "1", "-ds", "0.005"};

// The converged solution and the direct light alone, at the calculation points and at the observers.
struct Reference {
    std::vector<double> points;
    std::vector<double> direct;
    std::vector<double> loose;
    std::vector<double> looseDirect;
};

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

std::vector<double> AllPoints(const SimulationResult& r, std::size_t firstPlane, std::size_t planes) {
    std::vector<double> v;
    for (std::size_t z = firstPlane; z < firstPlane + planes; ++z)
        v.insert(v.end(), r.zones[z].illuminance.begin(), r.zones[z].illuminance.end());
    return v;
}

} // namespace

TEST(ReflectedLight, BouncesGoOnToTheProfilesLimitWeight) {
    struct Case {
        std::int32_t bounces;
        double limitWeight;
        std::int32_t traced;
    };
    // rtrace halves an ambient ray's weight at each bounce: 0.5^8 is still above 0.002, 0.5^7 above 0.005.
    const Case cases[] = {{0, 0.002, 0},  {1, 0.002, 8},        {2, 0.002, 8}, {2, 0.005, 7},
                          {3, 0.001, 8},  {2, 0.05, 4},         {6, 0.05, 6},  {8, 0.0001, 8},
                          {-1, 0.002, 0}, {2, std::nan(""), 8}, {2, 1.0, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TracedBounces(c.bounces, c.limitWeight), c.traced) << c.bounces << " " << c.limitWeight;
    for (const int profile : {QuickStudy, Design, Presentation})
        EXPECT_EQ(TracedBounces(ProfilePreset(profile)), profile == QuickStudy ? 7 : 8) << profile;
    EXPECT_EQ(TracedBounces(std::vector<std::string>{"-ab", "2", "-lw", "0.005", "scene.oct"}), 7);
    EXPECT_EQ(TracedBounces(std::vector<std::string>{"-ab", "2", "scene.oct"}), 8) << "rtrace's own -lw";
    EXPECT_EQ(TracedBounces(std::vector<std::string>{"-lw", "0.005", "scene.oct"}), 0);
    EXPECT_EQ(TracedBounces(std::vector<std::string>{"-ab", "x", "scene.oct"}), 0);
    EXPECT_EQ(WithOptionValue({"-ab", "2", "-ar", "256", "scene.oct"}, "-ar", "653"),
              (std::vector<std::string>{"-ab", "2", "-ar", "653", "scene.oct"}));
    EXPECT_EQ(WithOptionValue({"-ab", "2", "scene.oct"}, "-ar", "653"),
              (std::vector<std::string>{"-ab", "2", "scene.oct"}));
    EXPECT_EQ(TracedBouncesText(ProfilePreset(Design)),
              "; calculadas 8 reflexões, até o peso-limite do perfil, sem valor constante além da última");
    EngineSettings direct = ProfilePreset(Design);
    direct.ambientBounces = 0;
    EXPECT_EQ(TracedBouncesText(direct), "");
}

TEST(ReflectedLight, AGroupsCacheIsSpacedAsARoomSizedScene) {
    struct Case {
        std::int32_t resolution;
        double scene, group;
        std::int32_t expected;
    };
    const Case cases[] = {
        {256, 16.4, 6.0, 256},    // a floor of a few rooms: as the profile says
        {256, 500.0, 10.0, 6400}, // a room on a site of 500 m: as in a scene of 20 m
        {256, 500.0, 60.0, 2133}, // a hall larger than 20 m: its own extent
        {128, 102.0, 1.5, 653},   // small rooms far apart
        {256, 1e9, 1.0, 1 << 20}, // at most 2^20
        {256, 0.0, 6.0, 256},     // nothing to scale by
        {256, std::nan(""), 6.0, 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupAmbientResolution(c.resolution, c.scene, c.group), c.expected) << c.scene << " " << c.group;
}

TEST(ReflectedLight, ASlotsCacheIsSpacedByItsView) {
    struct Case {
        std::int32_t resolution;
        double scene, leastView;
        std::int32_t expected;
    };
    const Case cases[] = {
        {256, 8.0, 0.06, 534},     // a slot of 5 cm: values 1.5 cm apart
        {256, 8.0, 0.02, 800},     // never closer than 1 cm
        {256, 1.0, 0.12, 256},     // never coarser than the group's
        {256, 1e9, 0.06, 1 << 20}, // at most 2^20
        {256, 0.0, 0.06, 256},     // nothing to scale by
        {256, 8.0, std::nan(""), 256},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotAmbientResolution(c.resolution, c.scene, c.leastView), c.expected)
            << c.scene << " " << c.leastView;
}

TEST(ReflectedLight, APointsViewIsTheHarmonicMeanOfItsRays) {
    Scene scene;
    scene.materials = {{.name = "parede", .r = 0.5, .g = 0.5, .b = 0.5}, {.name = "vidro", .glass = true}};
    scene.polygons = {{0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false}, {1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false}};
    // Rays over the hemisphere of a point facing +x: 64 per point, cosine-weighted (the mean cosine is 2/3).
    // The second point shares the first's normal (a plane's points), the third faces down.
    const std::string rays = ViewProbeRays({"1 2 3 1 0 0", "-4 5.5 -0.25 2 0 0", "0 0 0 0 0 -1"});
    const std::vector<std::string> lines = NonEmptyLines(rays);
    ASSERT_EQ(lines.size(), 3u * kViewRaysPerSide * kViewRaysPerSide);
    const double origins[3][3] = {{1, 2, 3}, {-4, 5.5, -0.25}, {0, 0, 0}};
    const double normals[3][3] = {{1, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    for (std::size_t p = 0; p < 3; ++p) {
        double cosines = 0.0;
        for (std::size_t k = 0; k < 64; ++k) {
            std::istringstream in(lines[p * 64 + k]);
            double v[6];
            for (double& x : v)
                in >> x;
            ASSERT_TRUE(in && (in >> std::ws).eof()) << lines[p * 64 + k];
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(v[c], origins[p][c]) << lines[p * 64 + k];
            const double cosine = v[3] * normals[p][0] + v[4] * normals[p][1] + v[5] * normals[p][2];
            EXPECT_GT(cosine, 0.0) << lines[p * 64 + k];
            EXPECT_NEAR(v[3] * v[3] + v[4] * v[4] + v[5] * v[5], 1.0, 1e-5);
            cosines += cosine / 64.0;
        }
        EXPECT_NEAR(cosines, 2.0 / 3.0, 0.01) << p;
    }
    EXPECT_EQ(ViewProbeArguments("enclosure_2.oct"),
              (std::vector<std::string>{"-h", "-ab", "0", "-odLNs", "enclosure_2.oct"}));

    // The probe's output: direction, distance, normal, surface. Point 1 meets the wall's front at 2 m with half its
    // rays and at 0.5 m with the rest; point 2 the back of a surface 10 cm away with every ray (inside a body); point
    // 3 a pane 1 cm away with half its rays (a pane counts where it stands; its opaque surroundings are as far as
    // the wall beyond it), and the wall at 1 m.
    std::string out;
    const auto ray = [&](double dx, double distance, double nx, const char* surface) {
        out += std::to_string(dx) + " 0 0.5 " + std::to_string(distance) + " " + std::to_string(nx) + " 0 0 " +
               surface + "\n";
    };
    for (int k = 0; k < 64; ++k)
        ray(1, k < 32 ? 2.0 : 0.5, -1, "p0");
    for (int k = 0; k < 64; ++k)
        ray(1, 0.1, 1, "p0");
    for (int k = 0; k < 64; ++k)
        k < 32 ? ray(1, 0.01, -1, "p1") : ray(1, 1.0, -1, "p0");
    std::vector<PointView> views;
    ASSERT_TRUE(ReadViews(out, 3, scene, views));
    EXPECT_NEAR(views[0].distance, 0.8, 1e-9); // 2 / (1/2 + 2)
    EXPECT_FALSE(views[0].inside);
    EXPECT_NEAR(views[1].distance, 0.1, 1e-9);
    EXPECT_TRUE(views[1].inside);
    EXPECT_NEAR(views[2].distance, 2.0 / (100.0 + 1.0), 1e-9);
    EXPECT_NEAR(views[2].opaque, 2.0 / (1e-3 + 1.0), 1e-6);
    EXPECT_NEAR(views[0].opaque, views[0].distance, 1e-12);
    EXPECT_FALSE(views[2].inside);
    EXPECT_EQ(EnclosedFirst(views), (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_FALSE(views[0].slot || views[2].slot);

    // A slot: a column 4 cm in front, an eighth of the rays out along the slot; a room's corner as near on average,
    // but a quarter of its rays in the room; and a window frame's corner, whose far rays meet its pane.
    std::string near;
    const auto nearRay = [&](double distance, const char* surface) {
        near += "1 0 0 " + std::to_string(distance) + " -1 0 0 " + surface + "\n";
    };
    for (int k = 0; k < 64; ++k)
        nearRay(k < 56 ? 0.04 : 2.0, "p0");
    for (int k = 0; k < 64; ++k)
        nearRay(k < 48 ? 0.03 : 3.0, "p0");
    for (int k = 0; k < 64; ++k)
        nearRay(k < 56 ? 0.04 : 0.3, k < 56 ? "p0" : "p1");
    ASSERT_TRUE(ReadViews(near, 3, scene, views));
    EXPECT_TRUE(views[0].slot);
    EXPECT_LT(views[1].opaque, kSlotView);
    EXPECT_FALSE(views[1].slot);
    EXPECT_LT(views[2].opaque, kSlotView);
    EXPECT_FALSE(views[2].slot);
    // Closed in by a luminaire (its surfaces are named by ies2rad, not "p<k>"): a ceiling point with a quarter of its
    // rays on a suspended run 6 cm below, the room 2.7 m away; one beside the run with a sixteenth of them; one over a
    // panel whose back takes every ray (not inside).
    std::string lit;
    const auto litRay = [&](double distance, double nz, const char* surface) {
        lit += "0 0 -1 " + std::to_string(distance) + " 0 0 " + std::to_string(nz) + " " + surface + "\n";
    };
    for (int k = 0; k < 64; ++k)
        k < 16 ? litRay(0.06, -1, "a2.lum1.d") : litRay(2.7, 1, "p0");
    for (int k = 0; k < 64; ++k)
        k < 4 ? litRay(0.08, -1, "lum1.d") : litRay(2.7, 1, "p0");
    for (int k = 0; k < 64; ++k)
        litRay(0.05, -1, "lum2.d");
    ASSERT_TRUE(ReadViews(lit, 3, scene, views));
    EXPECT_TRUE(views[0].byLuminaire);
    EXPECT_FALSE(views[0].slot);
    EXPECT_FALSE(views[1].byLuminaire);
    EXPECT_TRUE(views[2].byLuminaire);
    EXPECT_FALSE(views[2].inside);
    EXPECT_NEAR(views[2].opaque, 0.05, 1e-9);
    // A miss ("*"), and outputs that are not one valid line per ray.
    std::string missed;
    for (int k = 0; k < 64; ++k)
        missed += "0 0 1 1e+30 0 0 0 *\n";
    ASSERT_TRUE(ReadViews(missed, 1, scene, views));
    EXPECT_GT(views[0].distance, 100.0);
    EXPECT_FALSE(ReadViews(out, 2, scene, views));
    EXPECT_FALSE(ReadViews(out.substr(0, out.size() / 2), 3, scene, views));
    EXPECT_FALSE(ReadViews(std::string(out).replace(0, 1, "x"), 3, scene, views));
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

    void Run(const std::filesystem::path& work, const std::string& program, const std::vector<std::string>& args,
             const std::string& input = {}, const std::string& output = {}) const {
        Kandelor::Radiance::ProcessJob job;
        job.program = radiance.binFolder / program;
        job.arguments = args;
        job.workingFolder = work;
        if (!input.empty())
            job.inputFile = work / input;
        if (!output.empty())
            job.outputFile = work / output;
        job.rayPath = ".:" + radiance.libFolder.string();
        const Kandelor::Radiance::ProcessResult r = Kandelor::Radiance::RunProcess(job, {});
        ASSERT_TRUE(r.started && r.exitCode == 0) << program << ": " << r.errorText;
    }

    // The rooms written as a Radiance scene of their own and solved by rtrace alone.
    Reference Solve(const std::vector<RoomCase>& rooms, const Scene& scene, const std::string& sub) const {
        const std::filesystem::path work = folder.path / sub;
        std::filesystem::create_directories(work);
        std::ostringstream rad;
        rad.precision(10);
        for (std::size_t m = 0; m < scene.materials.size(); ++m) {
            const Material& mat = scene.materials[m];
            rad << "void " << (mat.glass ? "glass" : "plastic") << " m" << m << "\n0\n0\n"
                << (mat.glass ? 3 : 5) << ' ' << mat.r << ' ' << mat.g << ' ' << mat.b << (mat.glass ? "" : " 0 0")
                << "\n\n";
        }
        for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
            const ScenePolygon& p = scene.polygons[k];
            rad << 'm' << p.material << " polygon s" << k << "\n0\n0\n" << 3 * p.vertices.size();
            for (const Point3D& v : p.vertices)
                rad << ' ' << v.x << ' ' << v.y << ' ' << v.z;
            rad << "\n\n";
        }
        std::vector<std::string> octree{"rooms.rad"};
        std::size_t n = 0;
        for (const RoomCase& c : rooms) {
            // The file as it came, converted with the maintenance factor; the top of its luminous opening where the
            // luminaire hangs, 1 cm below the ceiling.
            const std::string base = "source" + std::to_string(n);
            const Kandelor::Photometry::IesPhotometry photometry = ReadPhotometry(c.ies);
            const double drop = 0.5 * std::abs(photometry.height) * (photometry.unitsType == 1 ? 0.3048 : 1.0);
            std::filesystem::copy_file(std::string(SOLVANE_TESTDATA_DIR "/ies-external/") + c.ies,
                                       work / (base + ".ies"), std::filesystem::copy_options::overwrite_existing);
            Run(work, "ies2rad", {"-dm", "-m", std::to_string(0.8 * c.dimming), "-o", base, base + ".ies"});
            for (const Point2D& p : c.luminaires) {
                const std::string placed = "placed" + std::to_string(n++) + ".rad";
                Run(work, "xform",
                    {"-rz", std::to_string(c.rotation), "-t", std::to_string(p.x), std::to_string(p.y),
                     std::to_string(c.h - 0.01 - drop), base + ".rad"},
                    {}, placed);
                octree.push_back(placed);
            }
        }
        std::string sensors;
        for (const CalculationPlane& plane : scene.planes)
            sensors += PlanePoints(plane);
        std::string loose;
        for (const SensorPoint& p : scene.loosePoints) {
            std::ostringstream line;
            line << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.dx << ' ' << p.dy << ' ' << p.dz << '\n';
            loose += line.str();
        }
        std::ofstream(work / "rooms.rad") << rad.str();
        std::ofstream(work / "sensors.pts") << sensors;
        std::ofstream(work / "loose.pts") << loose;
        Run(work, "oconv", octree, {}, "rooms.oct");
        Reference ref;
        const auto solve = [&](std::vector<std::string> args, const std::string& points) {
            args.push_back("rooms.oct");
            const std::string out = points + "." + args[7] + ".txt";
            Run(work, "rtrace", args, points, out);
            return Lux(TestSupport::ReadFile(work / out));
        };
        // The converged light: ten bounces, every ambient ray traced (no cache), 4096 of them a bounce, rays followed
        // down to a ten-millionth of their weight. With 1024 a point of the corridor's far leg varied by 8 % from run
        // to run, the least point of the room with a window by 0.9 %, an observer's UGR by 0.06.
        const auto converged = [&](const std::string& points) {
            const std::string text = TestSupport::ReadFile(work / points);
            const auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            return ConvergedLight(radiance, work, text, count, 4, ConvergedArguments(4096, "0.02"), "rooms.oct");
        };
        ref.points = converged("sensors.pts");
        ref.direct = solve(kDirect, "sensors.pts");
        ref.loose = converged("loose.pts");
        ref.looseDirect = solve(kDirect, "loose.pts");
        return ref;
    }

    // Each room's work plane, wall and ceiling and its observers against the reference: the mean of the work plane
    // within `plane` (its least point 2 % more), walls and ceiling within `surfaces` (fractions of the reference),
    // observers' UGR within 0.3 when `observers` is set. 6 runs at load 30 against a reference of 1024 rays (the 4096
    // it takes spread half as much): Em, the walls and the ceiling vary by 0.05 to 0.4 % from run to run on either
    // side, the least point by 0.3 % (program) and 0.9 % (reference), an observer's UGR by 0.03 and 0.06; 3 sd and the
    // mean difference reached 0.87 of the bound at the least point of the room with a window and 0.66 at its UGR. The
    // direct light, sampled at fixed points, repeats exactly: the largest difference, 0.83 of its bound, is a ceiling
    // point seeing the luminous openings edge-on.
    void Compare(const SimulationResult& got, const Reference& ref, std::size_t rooms, double plane, double surfaces,
                 bool observers, const std::string& what) const {
        std::size_t first = 0;
        for (std::size_t r = 0; r < rooms; ++r) {
            SCOPED_TRACE(what + ", sala " + std::to_string(r + 1));
            const std::size_t p = got.zones[3 * r].illuminance.size();
            const std::size_t w = got.zones[3 * r + 1].illuminance.size();
            const std::size_t c = got.zones[3 * r + 2].illuminance.size();
            const std::vector<double> v = AllPoints(got, 3 * r, 3);
            const std::string room = what + " " + std::to_string(r + 1) + " ";
            TestSupport::RecordLight(room + "Em", Mean(v, 0, p), Mean(ref.points, first, p),
                                     plane * Mean(ref.points, first, p));
            TestSupport::RecordLight(room + "Emin", Min(v, 0, p), Min(ref.points, first, p),
                                     (plane + 0.02) * Min(ref.points, first, p));
            TestSupport::RecordLight(room + "walls", Mean(v, p, w), Mean(ref.points, first + p, w),
                                     surfaces * Mean(ref.points, first + p, w));
            TestSupport::RecordLight(room + "ceiling", Mean(v, p + w, c), Mean(ref.points, first + p + w, c),
                                     surfaces * Mean(ref.points, first + p + w, c));
            EXPECT_NEAR(Mean(v, 0, p), Mean(ref.points, first, p), plane * Mean(ref.points, first, p)) << "Em";
            // The least point is one point: it also carries the sampling noise of the reflected light at a single
            // point, up to about 2.5 % between two runs of the Design profile.
            EXPECT_NEAR(Min(v, 0, p), Min(ref.points, first, p), (plane + 0.02) * Min(ref.points, first, p)) << "Emin";
            EXPECT_NEAR(Mean(v, p, w), Mean(ref.points, first + p, w), surfaces * Mean(ref.points, first + p, w))
                << "walls";
            EXPECT_NEAR(Mean(v, p + w, c), Mean(ref.points, first + p + w, c),
                        surfaces * Mean(ref.points, first + p + w, c))
                << "ceiling";
            first += p + w + c;
            for (std::size_t k = 2 * r; observers && k < 2 * r + 2; ++k) {
                const double indirect = got.looseIlluminance[k] - got.looseDirectIlluminance[k];
                // The shift's two sides: 8 log10 of each indirect light.
                TestSupport::RecordLight(room + "UGR " + std::to_string(k), 8.0 * std::log10(indirect),
                                         8.0 * std::log10(ref.loose[k] - ref.looseDirect[k]), 0.3);
                TestSupport::RecordLight(room + "direct " + std::to_string(k), got.looseDirectIlluminance[k],
                                         ref.looseDirect[k], 0.005 * ref.looseDirect[k]);
                EXPECT_LT(std::abs(UgrShift(indirect, ref.loose[k] - ref.looseDirect[k])), 0.3) << "observer " << k;
                EXPECT_NEAR(got.looseDirectIlluminance[k], ref.looseDirect[k], 0.005 * ref.looseDirect[k]);
            }
        }
    }

    Kandelor::Radiance::Installation radiance;
    TestFolder folder;
};

// A closed room a test, so that each test's work is one room's: the room with a window alone costs rtrace about 100 s
// of CPU for the Design profile and as much again for its reference.
struct ClosedRoom {
    const char* test;
    RoomCase room;
};

const ClosedRoom kClosedRooms[] = {
    {"Sala4x3", Rectangular("sala 4 x 3, claros", 0, 0, 4.0, 3.0, 2.7, {0.2, 0.5, 0.7}, false, "cu-3.ies", 2, 1)},
    {"Sala7x5ComJanela",
     Rectangular("sala 7 x 5 com janela, claros", 0, 0, 7.0, 5.0, 3.0, {0.2, 0.6, 0.8}, true, "cu-1.ies", 3, 2)},
};

class ClosedRoomsTest : public ReflectedLightTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClosedRoomsTest, ConvergeOnTheFullInterreflectedSolution) {
    const RoomCase& c = kClosedRooms[GetParam()].room;
    const Scene scene = BuildScene({c});
    // The reference shares nothing with the program's runs: it is traced while they run.
    std::future<Reference> solving = std::async(std::launch::async, [&] { return Solve({c}, scene, "referencia"); });
    const SimulationResult design = RunSimulation(scene, Profile(Design, "projeto"), {}, {}, {});
    const SimulationResult quick = RunSimulation(scene, Profile(QuickStudy, "rapido"), {}, {}, {});
    // No bounce: the direct light alone.
    SimulationOptions none = Profile(Design, "direta");
    none.engine.ambientBounces = 0;
    const SimulationResult direct = RunSimulation(scene, none, {}, {}, {});
    const Reference ref = solving.get();

    const std::size_t plane = GridPointCount(scene.planes[0].grid);
    const std::size_t all = ref.points.size();
    ASSERT_EQ(all, plane + GridPointCount(scene.planes[1].grid) + GridPointCount(scene.planes[2].grid));
    ASSERT_EQ(ref.direct.size(), all);
    ASSERT_EQ(ref.loose.size(), 2u);
    ASSERT_EQ(ref.looseDirect.size(), 2u);
    // The reflected light matters here: without it the rooms would read far darker.
    ASSERT_GT(Mean(ref.points, 0, plane), 1.15 * Mean(ref.direct, 0, plane));

    ASSERT_TRUE(design.ok) << design.error;
    Compare(design, ref, 1, 0.03, 0.05, true, std::string("Projeto, ") + c.name);
    ASSERT_TRUE(quick.ok) << quick.error;
    Compare(quick, ref, 1, 0.08, 0.08, false, std::string("Estudo rapido, ") + c.name);

    // Every point of the work plane and the wall within half a per cent of the finely sampled direct light. The
    // ceiling's points lie level with the luminous openings, which they see edge-on: there the half per cent is of the
    // point's whole light.
    ASSERT_TRUE(direct.ok) << direct.error;
    const std::vector<double> got = AllPoints(direct, 0, 3);
    ASSERT_EQ(got.size(), all);
    const std::size_t wallEnd = plane + direct.zones[1].illuminance.size();
    for (std::size_t k = 0; k < all; ++k) {
        TestSupport::RecordLight(std::string(c.name) + " direct " + std::to_string(k), got[k], ref.direct[k],
                                 0.005 * (k < wallEnd ? ref.direct[k] : ref.points[k]));
        EXPECT_NEAR(got[k], ref.direct[k], 0.005 * (k < wallEnd ? ref.direct[k] : ref.points[k])) << "point " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(ReflectedLightTest, ClosedRoomsTest, ::testing::Range(std::size_t{0}, std::size(kClosedRooms)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(kClosedRooms[info.param].test);
                         });

TEST_F(ReflectedLightTest, RoomsOfAFloorKeepTheirOwnReflectedLight) {
    // A light room with four luminaires beside a dark one with one, each closed by its own walls: one value of the
    // light beyond the last bounce for both would lift the dark room and lower the light one.
    const std::vector<RoomCase> rooms = {
        Rectangular("clara", 0, 0, 5.0, 4.0, 2.8, {0.3, 0.6, 0.8}, false, "cu-3.ies", 2, 2),
        Rectangular("escura", 5.25, 0, 4.0, 4.0, 2.8, {0.1, 0.2, 0.2}, false, "cu-3.ies", 1, 1),
    };
    const Scene scene = BuildScene(rooms);
    const Reference ref = Solve(rooms, scene, "referencia");
    ASSERT_EQ(ref.loose.size(), 4u);

    const SimulationResult design = RunSimulation(scene, Profile(Design, "projeto"), {}, {}, {});
    ASSERT_TRUE(design.ok) << design.error;
    Compare(design, ref, 2, 0.03, 0.05, true, "Projeto");
}

// The figures of rooms and luminaires the tests above do not have, against the same reference, printed as a table
// (about 80 s; run with --gtest_also_run_disabled_tests).
TEST_F(ReflectedLightTest, DISABLED_MeasureMoreRooms) {
    RoomCase l{"L 6 x 6",
               {{0, 0}, {6, 0}, {6, 3}, {3, 3}, {3, 6}, {0, 6}},
               {{0, 0, 6, 3}, {0, 3, 3, 6}},
               2.8,
               {0.2, 0.5, 0.7},
               false,
               "cu-3.ies",
               {{1.5, 1.5}, {4.5, 1.5}, {1.5, 4.5}}};
    l.columns = 4;
    l.rows = 4;
    l.eye = {0.5, 0.5};
    l.ceilingY = 0.75;
    RoomCase tall = Rectangular("alta 2 x 4 x 6", 0, 0, 2.0, 4.0, 6.0, {0.2, 0.5, 0.7}, false, "cu-3.ies", 1, 2);
    tall.columns = 2;
    tall.rows = 4;
    RoomCase asym = Rectangular("cu-2 girada 30 graus", 0, 0, 5.0, 4.0, 3.0, {0.2, 0.5, 0.7}, false, "cu-2.ies", 2, 2);
    asym.rotation = 30.0;
    const RoomCase glazed =
        Rectangular("janela 5 x 6, cu-4", 0, 0, 5.0, 6.0, 2.8, {0.1, 0.4, 0.7}, true, "cu-4.ies", 2, 3);
    const std::vector<RoomCase> floor = {
        Rectangular("andar: clara", 0, 0, 5.0, 4.0, 2.8, {0.3, 0.6, 0.8}, false, "cu-3.ies", 2, 2),
        Rectangular("andar: escura", 5.25, 0, 4.0, 4.0, 2.8, {0.1, 0.2, 0.2}, false, "cu-3.ies", 1, 1),
    };
    for (const std::vector<RoomCase>& rooms : {std::vector<RoomCase>{l}, {tall}, {asym}, {glazed}, floor}) {
        const Scene scene = BuildScene(rooms);
        const Reference ref = Solve(rooms, scene, "referencia");
        for (const int profile : {Design, QuickStudy}) {
            const SimulationResult r = RunSimulation(scene, Profile(profile, "p"), {}, {}, {});
            ASSERT_TRUE(r.ok) << r.error;
            std::size_t first = 0;
            for (std::size_t room = 0; room < rooms.size(); ++room) {
                const std::size_t p = r.zones[3 * room].illuminance.size(),
                                  w = r.zones[3 * room + 1].illuminance.size(),
                                  k = r.zones[3 * room + 2].illuminance.size();
                const std::vector<double> v = AllPoints(r, 3 * room, 3);
                const auto pct = [](double a, double b) { return 100.0 * (a - b) / b; };
                double ugr = 0.0;
                for (std::size_t o = 2 * room; o < 2 * room + 2; ++o)
                    ugr = std::max(ugr, std::abs(UgrShift(r.looseIlluminance[o] - r.looseDirectIlluminance[o],
                                                          ref.loose[o] - ref.looseDirect[o])));
                std::printf("| %s | %s | %.0f | %.0f | %+.1f %% | %+.1f %% | %+.1f %% | %+.1f %% | %.2f | %.0f %% |\n",
                            rooms[room].name, ProfileName(profile), Mean(v, 0, p), Mean(ref.points, first, p),
                            pct(Mean(v, 0, p), Mean(ref.points, first, p)),
                            pct(Min(v, 0, p), Min(ref.points, first, p)),
                            pct(Mean(v, p, w), Mean(ref.points, first + p, w)),
                            pct(Mean(v, p + w, k), Mean(ref.points, first + p + w, k)), ugr,
                            100.0 * (1.0 - Mean(ref.direct, first, p) / Mean(ref.points, first, p)));
                first += p + w + k;
            }
        }
    }
}

// Rooms whose reflected light is uneven: an L-shaped corridor lit at one end, and a bright and a dim room joined by an
// open doorway, each one enclosure. One value beyond the last bounce for all of it lit the corridor's far leg with
// 28 lx where 1 to 7 lx are due, and the dim room 30 to 60 % too bright; two bounces and nothing beyond leave the far
// leg 58 % dark. The reference here is this test's own scene, so a fault in writing the program's scene shows too.
TEST_F(ReflectedLightTest, UnevenRoomsReadEveryPointAsTheConvergedLight) {
    RoomCase corridor{"corredor em L",
                      {{0, 0}, {8, 0}, {8, 2}, {2, 2}, {2, 8}, {0, 8}},
                      {{0, 0, 8, 2}, {0, 2, 2, 8}},
                      2.8,
                      {0.2, 0.5, 0.7},
                      false,
                      "cu-3.ies",
                      {{6.5, 1.0}, {7.5, 1.0}}};
    corridor.columns = 8;
    corridor.rows = 8;
    corridor.everywhere = true;
    RoomCase bright = Rectangular("clara", 0, 0, 5.0, 4.0, 2.8, {0.3, 0.6, 0.8}, false, "cu-3.ies", 2, 2);
    bright.doorways = {{1, 0.375, 0.6, 2.1}};
    bright.everywhere = true;
    RoomCase dim = Rectangular("escura", 5.0, 0, 4.0, 4.0, 2.8, {0.2, 0.5, 0.7}, false, "cu-3.ies", 1, 1);
    dim.doorways = {{3, 0.4, 0.625, 2.1}};
    dim.dimming = 0.5;
    dim.everywhere = true;
    for (const std::vector<RoomCase>& rooms : {std::vector<RoomCase>{corridor}, {bright, dim}}) {
        SCOPED_TRACE(rooms[0].name);
        const Scene scene = BuildScene(rooms);
        const Reference ref = Solve(rooms, scene, "referencia");
        const SimulationResult r = RunSimulation(scene, Profile(Design, "projeto"), {}, {}, {});
        ASSERT_TRUE(r.ok) << r.error;
        // The run says it traced more bounces than the profile asks, and nothing beyond the last.
        EXPECT_NE(std::find(r.log.begin(), r.log.end(),
                            "motor: 8 reflexoes calculadas (o perfil pede 2), ate o peso-limite do perfil (-lw 0.002); "
                            "nenhum valor constante alem da ultima"),
                  r.log.end());
        const std::vector<double> got = AllPoints(r, 0, r.zones.size());
        ASSERT_EQ(got.size(), ref.points.size());
        // The far leg's least points hold 1 to 3 lx; there 5 lx is the bound, elsewhere a quarter of the light. 5 runs
        // at load 30: a point varies by 0.2 % (median, up to 1.5 %) from run to run, the reference by 0.24 % (up to
        // 3 % at the far leg, where at 1024 rays it varied by 8 %); 3 sd and the mean difference reach 0.42 of the
        // bound.
        double darkest = 1e300;
        for (std::size_t k = 0; k < got.size(); ++k) {
            TestSupport::RecordLight(std::string(rooms[0].name) + " " + std::to_string(k), got[k], ref.points[k],
                                     std::max(5.0, 0.25 * ref.points[k]));
            EXPECT_NEAR(got[k], ref.points[k], std::max(5.0, 0.25 * ref.points[k])) << "point " << k;
            darkest = std::min(darkest, ref.points[k]);
        }
        EXPECT_LT(darkest, 0.1 * *std::max_element(ref.points.begin(), ref.points.end())) << "light that is uneven";
    }
}
