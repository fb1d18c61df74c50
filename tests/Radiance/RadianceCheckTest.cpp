// The installed Radiance programs compute right, not only start: a luminaire converted by ies2rad and placed by
// xform over a black floor gives the inverse-square-cosine law E = I·cos³γ / h² (no interreflection).

#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

std::filesystem::path RadianceFolder() {
    if (const char* own = std::getenv("RADIANCE"); own && own[0] != '\0')
        return own;
    return SOLVANE_SOURCE_DIR "/.venv/radiance";
}

class RadianceCheckTest : public testing::Test {
protected:
    TestSupport::ProgramResult Tool(const std::string& name, std::vector<std::string> args,
                                    const std::filesystem::path& input = "/dev/null") {
        args.insert(args.begin(), (RadianceFolder() / "bin" / name).string());
        const std::string raypath = ".:" + (RadianceFolder() / "lib").string();
        return TestSupport::RunProgram(args, temp.root / ("run" + std::to_string(++runs)), {"RAYPATH=" + raypath},
                                       input);
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        auto p = temp.root / name;
        std::ofstream(p) << text;
        return p;
    }
    TestSupport::TempEnv temp;
    int runs = 0;
};

TEST_F(RadianceCheckTest, RtraceReportsItsVersion) {
    auto r = Tool("rtrace", {"-version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("RADIANCE"), std::string::npos) << r.out;
}

TEST_F(RadianceCheckTest, PointSourceOverABlackFloorFollowsTheCosineCubedLaw) {
    // Rotationally symmetric candela table with a multiplier of 2: a Radiance build that drops the multiplier
    // ies2rad writes is caught by a factor of 2 here (and by ~100 when the photometric scale goes too).
    const double gammas[] = {0, 15, 30, 45, 60, 75, 90};
    const double candela[] = {500, 480, 420, 350, 250, 120, 0};
    const double multiplier = 2.0;
    std::ostringstream ies;
    ies << "IESNA:LM-63-2002\n[TEST] verificacao do Radiance\nTILT=NONE\n";
    ies << "1 -1 " << multiplier << " 7 1 1 2 -0.05 0 0\n1.0 1.0 100\n";
    for (double g : gammas)
        ies << g << " ";
    ies << "\n0\n";
    for (double c : candela)
        ies << c << " ";
    ies << "\n";
    auto iesFile = Write("luminaria.ies", ies.str());
    auto converted = Tool("ies2rad", {"-dm", "-o", (temp.root / "luminaria").string(), iesFile.string()});
    ASSERT_EQ(converted.status, 0) << converted.err;

    const double h = 3.0;
    auto placed = Tool("xform", {"-t", "0", "0", std::to_string(h), (temp.root / "luminaria.rad").string()});
    ASSERT_EQ(placed.status, 0) << placed.err;
    auto scene = Write("cena.rad", placed.out);
    auto floor = Write("piso.rad", "void plastic preto\n0\n0\n5 0 0 0 0 0\n"
                                   "preto polygon piso\n0\n0\n12 -50 -50 0  50 -50 0  50 50 0  -50 50 0\n");
    auto octree = Tool("oconv", {floor.string(), scene.string()});
    ASSERT_EQ(octree.status, 0) << octree.err;
    auto oct = Write("cena.oct", octree.out);

    struct Point {
        double gammaDeg;
        double azimuthDeg;
    } points[] = {{0, 0}, {15, 0}, {30, 90}, {45, 180}, {60, 270}, {30, 45}};
    std::ostringstream rays;
    for (const auto& p : points) {
        double r = h * std::tan(p.gammaDeg * M_PI / 180.0);
        double a = p.azimuthDeg * M_PI / 180.0;
        rays << r * std::cos(a) << " " << r * std::sin(a) << " 0 0 0 1\n";
    }
    auto rayFile = Write("pontos.txt", rays.str());
    auto traced = Tool("rtrace", {"-h", "-I", "-ab", "0", "-w", oct.string()}, rayFile);
    ASSERT_EQ(traced.status, 0) << traced.err;

    std::istringstream values(traced.out);
    for (const auto& p : points) {
        double red = 0, green = 0, blue = 0;
        ASSERT_TRUE(values >> red >> green >> blue);
        const double E = 179.0 * (0.265 * red + 0.670 * green + 0.065 * blue);
        const double I = multiplier * candela[std::size_t(p.gammaDeg / 15.0)];
        const double expected = I * std::pow(std::cos(p.gammaDeg * M_PI / 180.0), 3) / (h * h);
        EXPECT_NEAR(E, expected, 0.01 * expected) << "gamma " << p.gammaDeg << " azimuth " << p.azimuthDeg;
    }
}

} // namespace
