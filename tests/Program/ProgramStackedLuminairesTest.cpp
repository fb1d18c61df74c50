// The calculation of a project whose luminaires stand one on another, run as a user runs it.

#include "Support/ProgramFixture.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>

#include "project/Json.hpp"

namespace fs = std::filesystem;

namespace {

class ProgramStackedLuminairesTest : public TestSupport::ProgramFixture {
protected:
    // Run, killed after `limit`: a calculation that never finishes fails the test instead of hanging it.
    TestSupport::ProgramResult RunLimited(std::vector<std::string> args, std::chrono::seconds limit) {
        args.insert(args.begin(), SOLVANE_BINARY_DIR "/solvane");
        const std::vector<std::string> env{
            "TMPDIR=" + temp.root.string(), "XDG_RUNTIME_DIR=", "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
            "SOLVANE_DATA_DIR=" + (temp.root / "data").string(), "RADIANCE=" + Radiance()};
        const fs::path scratch = temp.root / ("run" + std::to_string(++runs));
        return TestSupport::WaitProgram(TestSupport::StartProgram(args, scratch, env), scratch, limit);
    }

    // The sample's office alone, without walls, slabs or door, with `count` copies of its first downlight at one
    // point (new GUIDs).
    fs::path OfficeWithStackedLuminaires(const std::string& name, int count) {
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
        for (int k = 0; k < count; ++k) {
            Host::Value copy = lamp;
            char guid[40];
            std::snprintf(guid, sizeof guid, "5A5A5A5A-0000-4000-8000-%012d", k + 1);
            copy["guid"] = std::string(guid);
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
};

TEST_F(ProgramStackedLuminairesTest, SevenLuminairesAtOnePointInAZoneWithoutWallsCalculateTheirSum) {
    // oconv compiled seven 20 cm openings at one point, with nothing else to bound its cells, for minutes into
    // gigabytes; and stacked luminaires gave the light of one.
    const fs::path one = OfficeWithStackedLuminaires("uma", 1);
    const fs::path seven = OfficeWithStackedLuminaires("sete", 7);
    const auto r = RunLimited({"run", seven.string(), "--command", "32505"}, std::chrono::seconds(120));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Solvane: cena: 0 superficie(s), 0 material(is), 7 luminaria(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Solvane: luminarias sobrepostas: 7 luminaria(s) cujas aberturas se cobrem somadas em 1 "
                         "fonte(s) de luz"),
              std::string::npos)
        << r.out;
    const auto alone = RunLimited({"run", one.string(), "--command", "32505"}, std::chrono::seconds(120));
    ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
    EXPECT_EQ(alone.out.find("luminarias sobrepostas"), std::string::npos);
    const double em = OfficeEm(r.out), em1 = OfficeEm(alone.out);
    ASSERT_GT(em1, 0.0) << alone.out;
    // No surface to reflect: direct light, the same in every run; the report rounds Em to whole lux.
    EXPECT_NEAR(em, 7.0 * em1, 0.01 * 7.0 * em1 + 4.0) << r.out;
}

} // namespace
