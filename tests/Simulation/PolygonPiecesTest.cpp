#include "Simulation/PolygonPieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "Simulation/ProcessRunner.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/TestFolder.hpp"

namespace {

using namespace Kandelor::Simulation;
using Ring = std::vector<Point3D>;

constexpr double kPi = 3.141592653589793;

// A gear of `vertices` vertices around (cx, cy): `teeth` square teeth 0.4 m deep on a wheel of radius 1, each
// vertex 2 mm off its neighbours across the rim, so that every cut meets many edges.
std::vector<std::array<double, 2>> Gear(int vertices, int teeth, double cx = 0.0, double cy = 0.0) {
    std::vector<std::array<double, 2>> ring;
    for (int k = 0; k < vertices; ++k) {
        const double angle = 2.0 * kPi * k / vertices;
        const double radius = 1.0 + ((k * teeth / vertices) % 2 == 0 ? 0.4 : 0.0) + (k % 2 == 1 ? 0.002 : 0.0);
        ring.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return ring;
}

// A comb: a bar 2 m long with `teeth` teeth 0.8 m long, each tooth's sides zig-zagging 1 mm every `step` metres.
std::vector<std::array<double, 2>> Comb(int teeth, double step) {
    std::vector<std::array<double, 2>> ring{{0.0, -0.2}, {2.0, -0.2}};
    const double pitch = 2.0 / teeth;
    const int steps = static_cast<int>(std::lround(0.8 / step));
    for (int t = teeth - 1; t >= 0; --t) {
        const double left = t * pitch + pitch / 4, right = t * pitch + 3 * pitch / 4;
        for (int k = 0; k <= steps; ++k)
            ring.push_back({right + (k % 2 ? 0.001 : 0.0), k * step});
        for (int k = steps; k >= 0; --k)
            ring.push_back({left - (k % 2 ? 0.001 : 0.0), k * step});
    }
    ring.push_back({0.0, 0.0});
    return ring;
}

// The gear with a square hole in its middle, joined to its outline by a bridge of no width, as faces with openings
// reach the scene.
std::vector<std::array<double, 2>> GearWithHole(int vertices) {
    std::vector<std::array<double, 2>> ring = Gear(vertices, 40);
    ring.push_back(ring.front());
    for (const auto& h :
         std::vector<std::array<double, 2>>{{0.2, 0.0}, {0.2, -0.2}, {-0.2, -0.2}, {-0.2, 0.2}, {0.2, 0.2}, {0.2, 0.0}})
        ring.push_back(h);
    return ring;
}

// Plan coordinates placed on a plane: horizontal (turned over when `down`), vertical along x, or a tilted roof.
enum class Plane { Up, Down, Wall, Roof };

Ring Place(const std::vector<std::array<double, 2>>& plan, Plane plane) {
    Ring ring;
    for (const auto& [u, v] : plan) {
        switch (plane) {
        case Plane::Up:
        case Plane::Down:
            ring.push_back({u, v, 2.8});
            break;
        case Plane::Wall:
            ring.push_back({u, 0.3, v + 1.5});
            break;
        case Plane::Roof:
            ring.push_back({u, v, 2.0 + 0.3 * u + 0.1 * v});
            break;
        }
    }
    if (plane == Plane::Down || plane == Plane::Wall)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

Point3D Newell(const Ring& ring) {
    Point3D n;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The even-odd test of Radiance's polygons, in the plane of the two axes the normal leans on least.
struct Flat {
    std::vector<std::array<double, 2>> points;
    double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
};

Flat Flatten(const Ring& ring, int drop) {
    Flat flat;
    for (const Point3D& p : ring) {
        const double u = drop == 0 ? p.y : p.x, v = drop == 2 ? p.y : p.z;
        flat.points.push_back({u, v});
        flat.minU = std::min(flat.minU, u), flat.maxU = std::max(flat.maxU, u);
        flat.minV = std::min(flat.minV, v), flat.maxV = std::max(flat.maxV, v);
    }
    return flat;
}

bool EvenOdd(const Flat& flat, double u, double v) {
    if (u < flat.minU || u > flat.maxU || v < flat.minV || v > flat.maxV)
        return false;
    bool inside = false;
    const auto& p = flat.points;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i][1] > v) != (p[j][1] > v) && u < (p[j][0] - p[i][0]) * (v - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
            inside = !inside;
    }
    return inside;
}

TEST(PolygonPieces, CoverTheirPolygonExactlyInPiecesOfFewVertices) {
    struct Case {
        std::string what;
        std::vector<std::array<double, 2>> plan;
        Plane plane = Plane::Up;
    };
    const std::vector<Case> cases = {
        {"gear of 30 000 vertices, facing up", Gear(30'000, 60)},
        {"gear of 30 000 vertices, facing down", Gear(30'000, 60), Plane::Down},
        {"comb zig-zagging along its teeth", Comb(25, 0.004)},
        {"gear with a bridged hole", GearWithHole(6'000)},
        {"wall face", Gear(3'000, 30, 2.0, 1.4), Plane::Wall},
        {"tilted roof", Comb(40, 0.01), Plane::Roof},
    };
    for (const Case& c : cases) {
        const Ring polygon = Place(c.plan, c.plane);
        const Point3D n = Newell(polygon);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const Point3D unit{n.x / length, n.y / length, n.z / length};
        const std::vector<Ring> pieces = PolygonPieces(polygon);
        ASSERT_GT(pieces.size(), 1u) << c.what;
        double area = 0.0;
        for (const Ring& piece : pieces) {
            ASSERT_GE(piece.size(), 3u) << c.what;
            ASSERT_LE(piece.size(), kPieceVertices) << c.what;
            const Point3D m = Newell(piece);
            const double pieceArea = (m.x * unit.x + m.y * unit.y + m.z * unit.z) / 2;
            EXPECT_GT(pieceArea, 0.0) << c.what << ": every piece turns as its polygon";
            area += pieceArea;
            for (const Point3D& p : piece) // in the polygon's plane
                ASSERT_NEAR((p.x - polygon[0].x) * unit.x + (p.y - polygon[0].y) * unit.y +
                                (p.z - polygon[0].z) * unit.z,
                            0.0, 1e-9)
                    << c.what;
        }
        EXPECT_NEAR(area, length / 2, 1e-9 * length) << c.what;

        // Each point off the edges lies in exactly one piece when it lies in the polygon, and in none otherwise.
        const int drop = std::abs(n.z) >= std::abs(n.x) && std::abs(n.z) >= std::abs(n.y) ? 2
                         : std::abs(n.x) >= std::abs(n.y)                                 ? 0
                                                                                          : 1;
        const Flat whole = Flatten(polygon, drop);
        std::vector<Flat> flats;
        for (const Ring& piece : pieces)
            flats.push_back(Flatten(piece, drop));
        int inside = 0, wrong = 0;
        constexpr int kSide = 60;
        for (int i = 0; i < kSide; ++i) {
            for (int j = 0; j < kSide; ++j) {
                // Off any round coordinate, where the cuts lie.
                const double u = whole.minU + (whole.maxU - whole.minU) * (i + 0.5 + 0.1234567 * std::sin(j)) / kSide;
                const double v = whole.minV + (whole.maxV - whole.minV) * (j + 0.5 + 0.0987654 * std::cos(i)) / kSide;
                const bool in = EvenOdd(whole, u, v);
                int count = 0;
                for (const Flat& f : flats)
                    count += EvenOdd(f, u, v) ? 1 : 0;
                inside += in ? 1 : 0;
                wrong += count != (in ? 1 : 0) ? 1 : 0;
            }
        }
        EXPECT_GT(inside, kSide * kSide / 5) << c.what;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(PolygonPieces, FewVerticesStayWholeAndNoAreaGoes) {
    const Ring square{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<Ring> one = PolygonPieces(square);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 4u);
    const Ring many = Place(Gear(kPieceVertices, 8), Plane::Up);
    EXPECT_EQ(PolygonPieces(many).size(), 1u);
    // A polygon folded onto a line has no surface to write.
    Ring line;
    for (int k = 0; k < 500; ++k)
        line.push_back({k % 250 * 0.01, 0.0, 0.0});
    EXPECT_TRUE(PolygonPieces(line).empty());
}

// What rtrace reads at points on the floor under an opaque gear 2.8 m up, lit by a source of 1 mm 20 m up, direct
// light only: each point is lit or in the gear's shadow, so a piece missing or a gap between pieces shows at once.
std::vector<double> ShadowsUnder(const std::string& geometry, bool frozen, std::string& error) {
    const Kandelor::Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    if (!radiance.complete) {
        error = "Radiance not found";
        return {};
    }
    SimulationTest::TestFolder folder;
    folder.Write("scene.rad", "void plastic grey\n0\n0\n5 0.5 0.5 0.5 0 0\n\n"
                              "void light bright\n0\n0\n3 1e8 1e8 1e8\n\n"
                              "bright sphere lamp\n0\n0\n4 0.013 0.017 20.0 0.001\n\n" +
                                  geometry);
    std::string points;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            points += std::to_string(-1.5 + 3.0 * (i + 0.37) / 40) + " " +
                      std::to_string(-1.5 + 3.0 * (j + 0.61) / 40) + " 0 0 0 1\n";
    folder.Write("points.pts", points);
    const auto run = [&](const std::string& program, std::vector<std::string> arguments, const std::string& input,
                         const std::string& output) {
        Kandelor::Radiance::ProcessJob job;
        job.program = radiance.binFolder / program;
        job.arguments = std::move(arguments);
        job.workingFolder = folder.path;
        if (!input.empty())
            job.inputFile = folder.path / input;
        job.outputFile = folder.path / output;
        job.rayPath = ".:" + radiance.libFolder.string();
        const Kandelor::Radiance::ProcessResult ran = Kandelor::Radiance::RunProcess(job, {});
        if (!ran.started || ran.exitCode != 0)
            error += program + ": " + ran.errorText;
        return ran.started && ran.exitCode == 0;
    };
    std::vector<std::string> oconv{"scene.rad"};
    if (frozen)
        oconv.insert(oconv.begin(), "-f");
    std::vector<double> lux;
    if (run("oconv", oconv, "", "scene.oct") &&
        run("rtrace", {"-h", "-I+", "-ab", "0", "-dj", "0", "-ds", "0", "scene.oct"}, "points.pts", "lux.txt") &&
        !Kandelor::Radiance::ParseIlluminance(folder.Read("lux.txt"), 1600, lux))
        error = "rtrace gave no value per point";
    return lux;
}

std::string OnePolygon(const Ring& ring) {
    std::string text = "grey polygon p0\n0\n0\n" + std::to_string(3 * ring.size()) + "\n";
    for (const Point3D& p : ring)
        text += "\t" + Kandelor::Radiance::FormatNumber(p.x, 6) + " " + Kandelor::Radiance::FormatNumber(p.y, 6) + " " +
                Kandelor::Radiance::FormatNumber(p.z, 6) + "\n";
    return text + "\n";
}

std::string SceneGeometry(const Ring& ring) {
    Scene scene;
    scene.materials.push_back({"grey", 0.5, 0.5, 0.5});
    scene.polygons.push_back({0, ring, false});
    const std::string text = Kandelor::Radiance::WriteGeometry(scene);
    std::string named; // the scene's material under the name the test scene gives it
    for (std::size_t at = 0, next = 0; at < text.size(); at = next + 1) {
        next = text.find('\n', at);
        const std::string line = text.substr(at, next - at);
        named += (line.rfind("m0_grey ", 0) == 0 ? "grey " + line.substr(8) : line) + "\n";
    }
    return named;
}

TEST(PolygonPieces, RadianceReadsThePiecesOfAFrozenSlabBackWithTheSameLight) {
    // A few hundred vertices: the one-polygon form works frozen too, and the pieces cast the same shadow.
    {
        const Ring gear = Place(Gear(600, 24), Plane::Down);
        ASSERT_LT(gear.size(), kMostOctreeVertices);
        std::string error;
        const std::vector<double> whole = ShadowsUnder(OnePolygon(gear), true, error);
        const std::vector<double> pieces = ShadowsUnder(SceneGeometry(gear), true, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(whole.size(), 1600u);
        ASSERT_EQ(pieces.size(), 1600u);
        int dark = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            dark += whole[k] < 1e-9 ? 1 : 0;
            EXPECT_NEAR(pieces[k], whole[k], 1e-6 * whole[k] + 1e-9) << k;
        }
        EXPECT_GT(dark, 200);
        EXPECT_LT(dark, 1400);
    }
    // 30 000 vertices: a frozen octree cannot hold it as one polygon; its pieces read back, with the light of the
    // one polygon read from the scene file itself.
    const Ring gear = Place(Gear(30'000, 60), Plane::Down);
    ASSERT_GT(gear.size(), kMostOctreeVertices);
    std::string error;
    const std::vector<double> whole = ShadowsUnder(OnePolygon(gear), false, error);
    const std::vector<double> pieces = ShadowsUnder(SceneGeometry(gear), true, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(pieces.size(), 1600u);
    ASSERT_EQ(whole.size(), 1600u);
    int dark = 0;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        dark += whole[k] < 1e-9 ? 1 : 0;
        EXPECT_NEAR(pieces[k], whole[k], 1e-6 * whole[k] + 1e-9) << k;
    }
    EXPECT_GT(dark, 200);
}

} // namespace

// The rings of a geometry file's polygons, in order.
std::vector<Ring> WrittenRings(const std::string& text) {
    std::vector<Ring> rings;
    std::size_t at = 0;
    while ((at = text.find(" polygon ", at)) != std::string::npos) {
        Ring ring;
        std::size_t line = text.find('\n', at);
        for (int skip = 0; skip < 3; ++skip) // "0", "0" and the count
            line = text.find('\n', line + 1);
        while (line + 1 < text.size() && text[line + 1] == '\t') {
            Point3D p;
            std::sscanf(text.c_str() + line + 2, "%lf %lf %lf", &p.x, &p.y, &p.z);
            ring.push_back(p);
            line = text.find('\n', line + 1);
        }
        rings.push_back(std::move(ring));
        at = line;
    }
    return rings;
}

TEST(PolygonPieces, FacesAroundTheCutCountReachRadianceWhole) {
    // A face of exactly as many vertices as pieces may have goes whole, one more is cut: either way all its area
    // reaches the scene file, and it casts the shadow of the face itself.
    for (const std::size_t vertices : {kPieceVertices - 1, kPieceVertices, kPieceVertices + 1}) {
        const Ring gear = Place(Gear(static_cast<int>(vertices), 8), Plane::Down);
        ASSERT_EQ(gear.size(), vertices);
        const Point3D n = Newell(gear);
        const std::vector<Ring> written = WrittenRings(SceneGeometry(gear));
        ASSERT_FALSE(written.empty()) << vertices;
        double area = 0.0;
        for (const Ring& piece : written) {
            EXPECT_LE(piece.size(), kPieceVertices) << vertices;
            area += Newell(piece).z / 2;
        }
        EXPECT_NEAR(area, n.z / 2, 1e-5 * std::abs(n.z)) << vertices << " vertices";

        std::string error;
        const std::vector<double> whole = ShadowsUnder(OnePolygon(gear), true, error);
        const std::vector<double> pieces = ShadowsUnder(SceneGeometry(gear), true, error);
        ASSERT_EQ(error, "") << vertices;
        ASSERT_EQ(whole.size(), 1600u);
        ASSERT_EQ(pieces.size(), 1600u);
        int dark = 0, differ = 0;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            dark += pieces[k] < 1e-9 ? 1 : 0;
            differ += std::abs(pieces[k] - whole[k]) > 1e-6 * whole[k] + 1e-9 ? 1 : 0;
        }
        EXPECT_GT(dark, 400) << vertices << " vertices: the face's shadow";
        EXPECT_EQ(differ, 0) << vertices << " vertices";
    }
}
