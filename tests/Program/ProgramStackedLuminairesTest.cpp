// The calculation of a project whose luminaires stand one on another, run as a user runs it.

#include "Support/ProgramFixture.hpp"

#include <cmath>
#include <fstream>
#include <regex>
#include <utility>

#include "Support/OctreeHead.hpp"
#include "project/Json.hpp"

namespace fs = std::filesystem;

namespace {

class ProgramStackedLuminairesTest : public TestSupport::ProgramFixture {
protected:
    // The sample's office alone, without walls, slabs or door, with copies of its first downlight (new GUIDs) at the
    // given plan points.
    fs::path OfficeWithLuminairesAt(const std::string& name, const std::vector<std::pair<double, double>>& points) {
        const fs::path project = CopyCalculable(temp.root / name / "projeto.json");
        Host::Value v;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(project), v, error)) << error;
        Host::Value::Array kept;
        Host::Value lamp;
        bool zone = false;
        for (const Host::Value& e : v["elements"].AsArray()) {
            const std::int64_t type = static_cast<std::int64_t>(e["type"].AsNumber());
            if (type == 7 && lamp.IsNull())
                lamp = e;
            // Walls, doors, slabs, lamps, the second Zone, and the section's copies of the lamps.
            if (type == 1 || type == 5 || type == 8 || type == 7 || type == 29 || (type == 17 && zone))
                continue;
            zone = zone || type == 17;
            kept.push_back(e);
        }
        for (std::size_t k = 0; k < points.size(); ++k) {
            Host::Value copy = lamp;
            char guid[40];
            std::snprintf(guid, sizeof guid, "5A5A5A5A-0000-4000-8000-%012d", static_cast<int>(k + 1));
            copy["guid"] = std::string(guid);
            copy["fields"]["x"] = points[k].first;
            copy["fields"]["y"] = points[k].second;
            kept.push_back(copy);
        }
        v["elements"] = Host::Value(kept);
        std::ofstream(project, std::ios::binary | std::ios::trunc) << Host::Json::Write(v);
        return project;
    }

    // The office's Em from the run's report line.
    static double OfficeEm(const std::string& out) {
        std::smatch m;
        static const std::regex line("Escrit\xC3\xB3rio: Em ([0-9]+) lx");
        return std::regex_search(out, m, line) ? std::stod(m[1]) : -1.0;
    }

    // A calculation that never ends is held by the test runner's own time-out; what the tests check is the bound the
    // run gave oconv, from the head of its octree.
    TestSupport::OctreeHead Octree() const {
        return TestSupport::ReadOctreeHead(temp.PrivateFolder() / "Solvane" / "calculo" / "scene.oct");
    }
};

TEST_F(ProgramStackedLuminairesTest, SevenLuminairesAtOnePointInAZoneWithoutWallsCalculateTheirSum) {
    // Seven 20 cm openings at one point, with nothing else to bound its cells, would take oconv minutes and gigabytes,
    // and each would hide the others' light: Radiance counts no source whose shadow ray meets another first.
    const fs::path one = OfficeWithLuminairesAt("uma", {{1.0, 1.0}});
    const fs::path seven = OfficeWithLuminairesAt("sete", std::vector<std::pair<double, double>>(7, {1.0, 1.0}));
    const auto r = Run({"run", seven.string(), "--command", "32505"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Their sum is one 20 cm opening and nothing else: oconv is given the resolution of 2 cm cells over it.
    const TestSupport::OctreeHead octree = Octree();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(octree.command, m,
                                 std::regex("oconv -r ([0-9]+) materials\\.rad geometry\\.rad luminaires\\.rad")))
        << octree.command;
    EXPECT_GE(octree.size, 0.2);
    EXPECT_LT(octree.size, 0.21);
    EXPECT_NEAR(octree.size / std::stoi(m[1]), 0.02, 0.002) << octree.command;
    EXPECT_NE(r.out.find("Solvane: cena: 0 superficie(s), 0 material(is), 7 luminaria(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Solvane: luminarias sobrepostas: 7 luminaria(s) cujas aberturas se cobrem somadas em 1 "
                         "fonte(s) de luz"),
              std::string::npos)
        << r.out;
    const auto alone = Run({"run", one.string(), "--command", "32505"});
    ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
    EXPECT_EQ(alone.out.find("luminarias sobrepostas"), std::string::npos);
    const double em = OfficeEm(r.out), em1 = OfficeEm(alone.out);
    ASSERT_GT(em1, 0.0) << alone.out;
    // No surface to reflect: direct light, the same in every run; the report rounds Em to whole lux.
    EXPECT_NEAR(em, 7.0 * em1, 0.01 * 7.0 * em1 + 4.0) << r.out;
}

TEST_F(ProgramStackedLuminairesTest, AnLOfOverlappingDownlightsPastedOverItselfGivesTwiceItsLight) {
    // Nineteen downlights 19 cm apart, their 20 cm openings overlapping by 1 cm, too spread to be one source: pasted
    // over itself, each copy would hide behind its original, and only their sum gives the L's light twice.
    std::vector<std::pair<double, double>> l;
    for (int k = 0; k < 19; ++k)
        l.emplace_back(k < 10 ? 1.0 + 0.19 * k : 1.0, k < 10 ? 1.0 : 1.0 + 0.19 * (k - 9));
    std::vector<std::pair<double, double>> pasted = l;
    pasted.insert(pasted.end(), l.begin(), l.end());
    const auto once = Run({"run", OfficeWithLuminairesAt("um", l).string(), "--command", "32505"});
    ASSERT_EQ(once.status, 0) << once.out << once.err;
    const auto twice = Run({"run", OfficeWithLuminairesAt("colado", pasted).string(), "--command", "32505"});
    ASSERT_EQ(twice.status, 0) << twice.out << twice.err;
    EXPECT_NE(twice.out.find("Solvane: luminarias sobrepostas: 38 luminaria(s) cujas aberturas se cobrem somadas em 19 "
                             "fonte(s) de luz"),
              std::string::npos)
        << twice.out;
    EXPECT_NE(twice.out.find("Solvane: luminarias sobrepostas que o calculo nao soma"), std::string::npos) << twice.out;
    const double em1 = OfficeEm(once.out), em2 = OfficeEm(twice.out);
    ASSERT_GT(em1, 50.0) << once.out;
    // Direct light, the same in every run (1523 and 3045 lx in each of three): the report rounds Em to whole lux, so
    // twice the one's differs from the other's by at most 1 lx.
    EXPECT_NEAR(em2, 2.0 * em1, 1.5) << twice.out;
}

} // namespace
