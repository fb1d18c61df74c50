// Command 32511 through the `solvane` program on the sample project.

#include "Support/RunProgram.hpp"
#include "Support/TempEnv.hpp"

#include "library/PartFile.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineObserver, SavedProjectHoldsTheObserverPartAndTheArmedTool) {
    TestSupport::TempEnv temp;
    const std::filesystem::path program = SOLVANE_BINARY_DIR "/solvane";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the solvane program first";
    const std::filesystem::path project = temp.root / "projeto.json";
    std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/samples/projeto-exemplo.json", project);
    const std::filesystem::path data = temp.root / "dados";
    const std::vector<std::string> env = {"TMPDIR=" + temp.root.string(),
                                          "SOLVANE_CONFIG_DIR=" + (temp.root / "config").string(),
                                          "SOLVANE_DATA_DIR=" + data.string()};
    const auto first = TestSupport::RunProgram({program.string(), "run", project.string(), "--command", "32511"},
                                               temp.root / "run1", env);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("Solvane: objeto \"Solvane Observador UGR\" ativo na ferramenta Objeto", 0), 0u)
        << first.out;

    Host::Value saved;
    std::string error;
    ASSERT_TRUE(Host::Json::Read(TestSupport::ReadFile(project), saved, error)) << error;
    const std::filesystem::path part = data / "Solvane Library" / "Solvane Observador UGR.gsm";
    const Host::Value& library = saved["areas"]["library"];
    ASSERT_EQ(library["parts"].Size(), 1u);
    EXPECT_EQ(library["parts"].At(0).AsString(), part.string());
    EXPECT_EQ(library["folders"].At(0).AsString(), (data / "Solvane Library").string());
    HostLibrary::PartFile file;
    ASSERT_TRUE(HostLibrary::ReadPartFile(part, file, error)) << error;
    EXPECT_EQ(file.name, u"Solvane Observador UGR");
    EXPECT_NE(HostLibrary::FindSection(file, HostLibrary::FourCC("PARD")), nullptr);

    EXPECT_EQ(saved["areas"]["toolboxMode"].AsInt(), 6);
    const Host::Value& tool = saved["areas"]["toolDefaults"]["6"];
    EXPECT_EQ(tool["fields"]["libInd"].AsInt(), 1);
    EXPECT_DOUBLE_EQ(tool["fields"]["a"].AsNumber(), 0.3);
    bool hasVersion = false;
    for (const Host::Value& parameter : tool["memo"]["params"].AsArray())
        hasVersion = hasVersion || parameter["name"].AsString() == "kdObserverVersion";
    EXPECT_TRUE(hasVersion);

    // Opened again, the project finds its part: the second run reuses it.
    const auto second = TestSupport::RunProgram({program.string(), "run", project.string(), "--command", "32511"},
                                                temp.root / "run2", env);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.rfind("Solvane: objeto existente \"Solvane Observador UGR\"", 0), 0u) << second.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "Solvane Library"), {}), 1);
}

} // namespace
