/*
 * Tests how a Radiance installation is found. CandidateFolders lists bin folders in a fixed order:
 * the add-on's own copy, then $RADIANCE, two fixed system folders, then the absolute PATH entries.
 * FindInstallation walks that list and returns the first usable folder, with its source, missing
 * programs, lib folder, searched folders and version line. Each test sets the environment through
 * EnvironmentGuard and plants fake programs in a TestFolder. Tests that depend on relative paths
 * change the current folder for the call and restore it afterwards.
 */
#include "Simulation/RadianceInstallation.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Simulation/RadianceSetup.hpp"
#include "Simulation/TestFolder.hpp"
#include "Support/EnvironmentGuard.hpp"

using namespace Kandelor::Radiance;
using SimulationTest::TestFolder;
using TestSupport::EnvironmentGuard;

namespace {

// A fake installation: programs of our own that print a version.
void FakePrograms(const TestFolder& f, const std::string& bin, const std::vector<std::string>& programs,
                  const std::string& version = "RADIANCE falso 1.0\nsegunda linha") {
    // Each fake program is a shell script that prints the version text. The default text has two
    // lines, so a test can check that only the first one is kept.
    for (const std::string& p : programs)
        f.Script(bin + "/" + p, "printf '" + version + "'");
}

} // namespace

TEST(RadianceInstallation, CandidateOrderFollowsThePlatform) {
    EnvironmentGuard env;
    env.Set("RADIANCE", "/opt/meu radiance/");
    // The expected list keeps only /usr/bin and /usr/local/bin. Empty, relative, quoted and ./
    // entries never become candidates.
    env.Set("PATH", "/usr/bin::relativo/bin:\"/aspas\":./bin:/usr/local/bin:");
    const auto c = CandidateFolders("/addon");
    std::vector<std::string> folders;
    for (const auto& x : c)
        folders.push_back(x.folder.string());
    const std::vector<std::string> expected{"/addon/Solvane Radiance/bin",
                                            "/opt/meu radiance/bin",
                                            "/usr/local/radiance/bin",
                                            "/opt/radiance/bin",
                                            "/usr/bin",
                                            "/usr/local/bin"};
    EXPECT_EQ(folders, expected);
    // Source 1 is the add-on's copy and source 2 is $RADIANCE; a trailing slash in $RADIANCE still
    // yields a single separator.
    EXPECT_EQ(c[0].source, 1);
    EXPECT_EQ(c[1].source, 2);

    env.Set("RADIANCE", "");
    // With no add-on folder and an empty $RADIANCE, the fixed system folders come first.
    EXPECT_EQ(CandidateFolders("").front().folder, "/usr/local/radiance/bin");
    EXPECT_EQ(SplitPathList("a::b:"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(RequiredPrograms(), (std::vector<std::string>{"ies2rad", "xform", "oconv", "rtrace"}));
}

TEST(RadianceInstallation, CopyBesideTheAddOnWinsAndReportsWhatIsMissing) {
    TestFolder f;
    EnvironmentGuard env;
    // The add-on copy lacks xform but is still chosen over the complete $RADIANCE copy. Only one
    // folder is searched, so the search stops at the first folder that exists.
    FakePrograms(f, "addon/Solvane Radiance/bin", {"rtrace", "ies2rad", "oconv"});
    std::filesystem::create_directories(f.path / "addon/Solvane Radiance/lib");
    FakePrograms(f, "sistema/bin", {"rtrace", "ies2rad", "oconv", "xform"});
    env.Set("RADIANCE", (f.path / "sistema").c_str());

    const Installation found = FindInstallation(f.path / "addon");
    EXPECT_EQ(found.source, 1);
    EXPECT_EQ(found.binFolder, f.path / "addon/Solvane Radiance/bin");
    EXPECT_EQ(found.libFolder, f.path / "addon/Solvane Radiance/lib");
    EXPECT_FALSE(found.complete);
    EXPECT_EQ(found.missingPrograms, std::vector<std::string>{"xform"});
    ASSERT_EQ(found.searchedFolders.size(), 1u);
    EXPECT_EQ(found.version, "RADIANCE falso 1.0");

    // With no add-on copy under "nada", the search moves on to $RADIANCE. Nothing sits beside that
    // bin folder, so libFolder stays empty.
    const Installation system = FindInstallation(f.path / "nada");
    EXPECT_EQ(system.source, 2);
    EXPECT_TRUE(system.complete);
    EXPECT_TRUE(system.libFolder.empty());
    EXPECT_EQ(system.searchedFolders.size(), 2u);
}

TEST(RadianceInstallation, NothingFoundAndRelativePathEntriesNeverUsed) {
    TestFolder f;
    EnvironmentGuard env;
    FakePrograms(f, "rel/bin", {"rtrace", "ies2rad", "oconv", "xform"});
    env.Set("RADIANCE", nullptr);
    // Relative entries would name the fake installation from the current folder.
    const auto cwd = std::filesystem::current_path();
    // The fake programs are reachable from this folder, so using either relative entry would make
    // the result complete.
    std::filesystem::current_path(f.path);
    env.Set("PATH", "rel/bin:./rel/bin");
    const Installation none = FindInstallation("");
    // The folder is restored right after the call, before any expectation is checked.
    std::filesystem::current_path(cwd);
    EXPECT_FALSE(none.complete);
    EXPECT_EQ(none.source, 0);
    EXPECT_TRUE(none.binFolder.empty());
    EXPECT_TRUE(none.missingPrograms.empty());
    EXPECT_EQ(none.searchedFolders.size(), 2u);
}

TEST(RadianceInstallation, RelativeRadianceAndProgramsThatCannotRunAreSkipped) {
    TestFolder f;
    EnvironmentGuard env;
    FakePrograms(f, "rel/bin", {"rtrace", "ies2rad", "oconv", "xform"});
    FakePrograms(f, "early/bin", {"rtrace", "ies2rad", "oconv", "xform"});
    ::chmod((f.path / "early/bin/rtrace").c_str(), 0644);
    FakePrograms(f, "late/bin", {"rtrace", "ies2rad", "oconv", "xform"});
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(f.path);
    // The relative $RADIANCE must not become rel/bin, even though that folder holds a full set of
    // programs.
    env.Set("RADIANCE", "rel");
    env.Set("PATH", (f.path.string() + "/early/bin:" + f.path.string() + "/late/bin").c_str());
    const auto candidates = CandidateFolders("");
    const Installation found = FindInstallation("");
    std::filesystem::current_path(cwd);
    for (const auto& c : candidates)
        EXPECT_NE(c.folder, std::filesystem::path("rel/bin"));
    EXPECT_TRUE(found.complete);
    EXPECT_EQ(found.binFolder, f.path / "late/bin");
}

TEST(RadianceInstallation, LibBesideABinFolderWrittenWithATrailingSlash) {
    TestFolder f;
    EnvironmentGuard env;
    // The printf format starts with a newline, so the first output line is empty and the version
    // read at the end is "".
    FakePrograms(f, "r/bin", {"rtrace", "ies2rad", "oconv", "xform"}, "\\nversao depois de uma linha vazia");
    std::filesystem::create_directories(f.path / "r/lib");
    env.Set("RADIANCE", nullptr);
    // The trailing slash must still locate the lib folder as r/lib, beside r/bin.
    env.Set("PATH", (f.path.string() + "/r/bin/").c_str());
    const Installation found = FindInstallation("");
    EXPECT_TRUE(found.complete);
    EXPECT_EQ(found.libFolder, f.path / "r/lib");
    EXPECT_EQ(found.version, "");
}

TEST(RadianceInstallation, ProjectInstallationIsCompleteWithAVersion) {
    // This test needs the project's real installation, which ProjectRadiance supplies through
    // $RADIANCE.
    const Installation found = SimulationTest::ProjectRadiance();
    EXPECT_TRUE(found.complete);
    EXPECT_EQ(found.source, 2);
    EXPECT_FALSE(found.libFolder.empty());
    EXPECT_NE(found.version.find("RADIANCE"), std::string::npos) << found.version;
}
