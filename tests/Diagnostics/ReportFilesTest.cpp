// Diagnostic report files: exactly the lines, each ended by a line feed; replaced at every run; a file that could
// not be written gives no path.

#include "Diagnostics/ReportFiles.hpp"

#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace Diagnostics = Kandelor::Diagnostics;

TEST(ReportFiles, LinesAreShownKeptAndWrittenWhole) {
    Host::Fixture::ResetHost();
    TestSupport::TempEnv temp;
    Diagnostics::ReportLineList lines;
    Diagnostics::ReportLine(lines, "Potência 100%");
    Diagnostics::ReportLine(lines, "");
    ASSERT_EQ(Host::Fixture::ReportLines().size(), 2u);
    EXPECT_EQ(Host::Fixture::ReportLines()[0].text, "Solvane: Potência 100%");

    const std::string path = Diagnostics::WriteDiagnosticFile(lines, "diagnostico_camada.txt");
    EXPECT_EQ(path, (temp.PrivateFolder() / "Solvane" / "diagnostico_camada.txt").string());
    EXPECT_EQ(TestSupport::ReadFile(path), "Potência 100%\n\n");

    // A second run replaces the file; an empty list leaves an empty file.
    EXPECT_EQ(Diagnostics::WriteDiagnosticFile({}, "diagnostico_camada.txt"), path);
    EXPECT_EQ(TestSupport::ReadFile(path), "");
}

TEST(ReportFiles, FileThatCannotBeWrittenGivesNoPath) {
    TestSupport::TempEnv temp;
    std::filesystem::create_directories(temp.PrivateFolder() / "Solvane" / "diagnostico_corte.txt");
    std::filesystem::permissions(temp.PrivateFolder(), std::filesystem::perms::owner_all);
    EXPECT_EQ(Diagnostics::WriteDiagnosticFile({"linha"}, "diagnostico_corte.txt"), "");
    // A link in the file's place is not followed.
    const auto target = temp.root / "alvo.txt";
    std::ofstream(target) << "intocado";
    std::filesystem::create_symlink(target, temp.PrivateFolder() / "Solvane" / "diagnostico_luminarias.txt");
    EXPECT_EQ(Diagnostics::WriteDiagnosticFile({"linha"}, "diagnostico_luminarias.txt"), "");
    EXPECT_EQ(TestSupport::ReadFile(target), "intocado");
    EXPECT_EQ(Diagnostics::FormatTriple(0, -1, 0.0004), "(0.000, -1.000, 0.000)");
}
