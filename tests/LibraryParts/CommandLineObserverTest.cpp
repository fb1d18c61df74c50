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

    // `solvane part` prints the written part: its scripts as written and its parameters in their sorted order.
    const auto plan = TestSupport::RunProgram({program.string(), "part", part.string(), "2d"}, temp.root / "p2d", env);
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out, "! Solvane - observador UGR: olho na origem, olhando ao longo de +X\n"
                        "HOTSPOT2 0, 0\n"
                        "CIRCLE2 0, 0, 0.12\n"
                        "CIRCLE2 0, 0, 0.04\n"
                        "LINE2 0.12, 0, 0.6, 0\n"
                        "LINE2 0.6, 0, 0.5, 0.06\n"
                        "LINE2 0.6, 0, 0.5, -0.06\n"
                        "LINE2 0.1, 0.06, 0.45, 0.26\n"
                        "LINE2 0.1, -0.06, 0.45, -0.26\n");
    const auto model = TestSupport::RunProgram({program.string(), "part", part.string(), "3d"}, temp.root / "p3d", env);
    ASSERT_EQ(model.status, 0) << model.err;
    EXPECT_EQ(model.out, "! Solvane - observador UGR\nIF kdObserverShow3D THEN\n\tADDZ kdObserverEyeHeight\n"
                         "\tSPHERE 0.04\n\tLIN_ 0, 0, 0, 0.5, 0, 0\n\tDEL 1\nENDIF\n");
    const auto description =
        TestSupport::RunProgram({program.string(), "part", part.string(), "description"}, temp.root / "pdes", env);
    ASSERT_EQ(description.status, 0) << description.err;
    EXPECT_EQ(description.out,
              "Observador para o calculo de UGR do Add-On Solvane: olho na altura kdObserverEyeHeight, "
              "olhando ao longo do eixo X do objeto (gire o objeto para mirar).");
    const auto parameters =
        TestSupport::RunProgram({program.string(), "part", part.string(), "parameters"}, temp.root / "ppar", env);
    ASSERT_EQ(parameters.status, 0) << parameters.err;
    EXPECT_EQ(parameters.out,
              "A 0.3 B 0.3\n"
              "0 ZZYZX type 2 flags 0x0 \"Altura\" = 1.2\n"
              "1 kdObserverEyeHeight type 2 flags 0x1 \"Altura do olho (sentado 1,20 m, em pe 1,60 m)\" = 1.2\n"
              "2 kdObserverName type 12 flags 0x1 \"Nome do observador (aparece no resultado)\" = \"Observador\"\n"
              "3 kdObserverShow3D type 13 flags 0x1 \"Mostrar o olho e a linha de visao no 3D\" = 1\n"
              "4 kdObserverVersion type 1 flags 0x81 \"Versao do observador Solvane\" = 1\n");
    const auto sections = TestSupport::RunProgram({program.string(), "part", part.string()}, temp.root / "psec", env);
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_NE(sections.out.find("name Solvane Observador UGR\n"), std::string::npos) << sections.out;
    EXPECT_NE(sections.out.find("KWRD 0 7 bytes\nCPYR 0 14 bytes\n"), std::string::npos) << sections.out;
    const auto unknown =
        TestSupport::RunProgram({program.string(), "part", part.string(), "tudo"}, temp.root / "pbad", env);
    EXPECT_EQ(unknown.status, 2);

    // Opened again, the project finds its part: the second run reuses it.
    const auto second = TestSupport::RunProgram({program.string(), "run", project.string(), "--command", "32511"},
                                                temp.root / "run2", env);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.rfind("Solvane: objeto existente \"Solvane Observador UGR\"", 0), 0u) << second.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "Solvane Library"), {}), 1);

    // New projects find the part in the add-on's folder too: one part, however many projects use it.
    for (int n = 0; n < 2; ++n) {
        const std::filesystem::path other = temp.root / ("novo-" + std::to_string(n) + ".json");
        std::filesystem::copy_file(SOLVANE_SOURCE_DIR "/samples/projeto-exemplo.json", other);
        const auto run = TestSupport::RunProgram({program.string(), "run", other.string(), "--command", "32511"},
                                                 temp.root / ("novo-run-" + std::to_string(n)), env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Solvane: objeto existente \"Solvane Observador UGR\"", 0), 0u) << run.out;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "Solvane Library"), {}), 1);
}

} // namespace
