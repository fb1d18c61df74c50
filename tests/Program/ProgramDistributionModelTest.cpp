// The distribution run as a user runs it on the sample office: a model whose light the estimate cannot read, or reads
// as none, is named with why, and "Distribuir" pressed with the dialog's defaults lays nothing out from it and removes
// nothing. Before, a type B floodlight (about 2000 lx in the office when calculated) was estimated at 0 lx, and the
// "best" grid, one luminaire, replaced the office's six.

#include "Support/ProgramFixture.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

const std::string Office = "11E9E47D-70D8-4EB4-9A69-E856679510F5";
// The sample's first downlight (SV-DL-25), in the office.
const std::string FirstLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";

class ProgramDistributionModelTest : public TestSupport::ProgramFixture {
protected:
    void SetUp() override { project = CopyCalculable(temp.root / "p" / "projeto.json"); }

    // The IES file added to the sample's first downlight by "Adicionar fotometria IES".
    void AddIesToFirstLamp(const fs::path& ies) {
        const fs::path answers = temp.root / "ies.json";
        std::ofstream(answers) << R"({"files": [")" + ies.string() + R"("]})";
        const auto added =
            Run({"run", project.string(), "--command", "32503", "--select", FirstLamp, "--answers", answers.string()});
        ASSERT_EQ(added.status, 0) << added.out << added.err;
    }
    // The add-on's luminaires in the project as saved.
    std::size_t Luminaires() const {
        Host::Value json;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(project), json, error)) << error;
        std::size_t count = 0;
        for (const Host::Value& element : json["elements"].AsArray())
            for (const Host::Value& p : element["memo"]["params"].AsArray())
                count += p["name"].AsString() == "kdContractVersion" ? 1 : 0;
        return count;
    }

    fs::path project;
};

TEST_F(ProgramDistributionModelTest, AModelWhoseLightTheEstimateCannotReadIsNamedAndNothingIsLaidOut) {
    const fs::path zeroTilt = temp.root / "tilt-zero.ies";
    std::ofstream(zeroTilt) << "IESNA:LM-63-2002\n[LUMCAT] TILT-ZERO\nTILT=INCLUDE\n1\n2\n0 90\n0 0\n"
                               "1 -1 1 3 1 1 2 0.2 0.2 0\n1 1 10\n0 45 90\n0\n1000 800 0\n";
    const struct {
        const char* what;
        fs::path ies;
        std::string alert;
    } cases[] = {
        {"a type B floodlight", SOLVANE_TESTDATA_DIR "/ies-external/flood-typeB-1.ies",
         "PIPXL70SF/D10-PIPXL70T/D10 - a estimativa da distribuicao pede uma fotometria tipo C; esta e do tipo B"},
        {"TILT factors all 0", zeroTilt, "TILT-ZERO - a fotometria nao emite luz (kdTiltFactors: todos 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        AddIesToFirstLamp(c.ies);
        const std::string before = TestSupport::ReadFile(project);
        ASSERT_EQ(Luminaires(), 10u);
        // No answers: the dialog's defaults, "Distribuir" pressed.
        const auto distributed =
            Run({"run", project.string(), "--command", "32521", "--select", Office + "," + FirstLamp});
        EXPECT_EQ(distributed.status, 1) << distributed.out << distributed.err;
        EXPECT_EQ(distributed.err, "Solvane: A luminaria selecionada nao serve de modelo: " + c.alert + ".\n")
            << distributed.out;
        EXPECT_EQ(distributed.out.find("distribuidas"), std::string::npos) << distributed.out;
        EXPECT_TRUE(TestSupport::ReadFile(project) == before) << "the project is left as it was";
        EXPECT_EQ(Luminaires(), 10u);
    }
}

} // namespace
