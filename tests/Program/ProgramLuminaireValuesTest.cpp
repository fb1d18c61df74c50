// Values of a luminaire's light that are slips rather than settings, run as a user runs the program: each is read one
// way by every command that collects the luminaires (the calculation, the schedule, the UGR table, the distribution)
// and said in a line naming the luminaire and the field.

#include "Support/ProgramFixture.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

const std::string Office = "11E9E47D-70D8-4EB4-9A69-E856679510F5";
// The sample's first downlight (SV-DL-25) and the parameter values its luminaires hold.
const std::string FirstLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";

class ProgramLuminaireValuesTest : public TestSupport::ProgramFixture {
protected:
    void SetUp() override { project = CopyCalculable(temp.root / "p" / "projeto.json"); }

    // The sample with its luminaires passed through `change` with their place among them; their GUIDs in that order.
    std::vector<std::string> ChangeLuminaires(const std::function<void(std::size_t, Host::Value&)>& change) {
        return WriteSampleLuminaires(project, change);
    }
    static void Set(Host::Value& params, const std::string& name, double value) {
        for (Host::Value& p : params.MutableArray())
            if (p["name"].AsString() == name)
                p["value"] = value;
    }
    // Every luminaire's value of a parameter in the project as saved, in element order.
    std::vector<double> Saved(const std::string& name) const {
        Host::Value json;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(project), json, error)) << error;
        std::vector<double> values;
        for (const Host::Value& element : json["elements"].AsArray())
            for (const Host::Value& p : element["memo"]["params"].AsArray())
                if (p["name"].AsString() == name)
                    values.push_back(p["value"].AsNumber());
        return values;
    }
    fs::path Answers(const std::string& name, const std::string& json) {
        const fs::path file = temp.root / name;
        std::ofstream(file) << json;
        return file;
    }
    // The IES file added to the sample's first downlight by "Adicionar fotometria IES".
    TestSupport::ProgramResult AddIesToFirstLamp(const fs::path& ies) {
        return Run({"run", project.string(), "--command", "32503", "--select", FirstLamp, "--answers",
                    Answers("ies.json", R"({"files": [")" + ies.string() + R"("]})").string()});
    }
    // The work plane alone with direct light only: the same values in every run, point by point.
    TestSupport::ProgramResult CalculateDirect() {
        const fs::path direct = Answers("direta.json", R"({"dialogs": [{"dialog": 32620, "actions": [
            {"item": 14, "check": false}, {"press": 33}, {"press": 34}]}, {"dialog": 32650, "actions": [
            {"item": 4, "select": 1}, {"item": 7, "check": true}, {"item": 9, "value": 0}, {"press": 31}]}]})");
        return Run({"run", project.string(), "--command", "32505", "--answers", direct.string()});
    }
    static bool Says(const TestSupport::ProgramResult& r, const std::string& line) {
        return r.out.find("Solvane: " + line + "\n") != std::string::npos;
    }

    fs::path project;
};

// A ballast factor of 0 (a file that leaves it unset) is read as 1 everywhere, as the UGR table reads it: the import
// says so; the calculation gives the same light at every point as a ballast factor of 1, never dark, and names the
// luminaires and the field; the schedule, the UGR table and the distribution name them too, the UGR table reading the
// same table as with 1. The parts keep the 0 they hold.
TEST_F(ProgramLuminaireValuesTest, ABallastFactorOfZeroIsReadAsOneEverywhereAndSaid) {
    const fs::path ies = temp.root / "reator0.ies";
    std::ofstream(ies) << "IESNA:LM-63-2002\n[MANUFAC] Exemplo\nTILT=NONE\n1 -1 1 3 1 1 2 0.2 0.2 0\n0 1 10\n"
                          "0 45 90\n0\n100 80 50\n";
    const auto imported = AddIesToFirstLamp(ies);
    EXPECT_EQ(imported.status, 0) << imported.out << imported.err;
    EXPECT_TRUE(Says(imported, "aviso do IES: fator de reator 0: lido como 1 no calculo, como na tabela UGR"))
        << imported.out;

    ChangeLuminaires([](std::size_t, Host::Value&) {});
    const auto one = CalculateDirect();
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    const std::vector<double> full = LastRunPointValues();
    const auto ugrOne = Run({"run", project.string(), "--command", "32510", "--select", FirstLamp});
    ASSERT_EQ(ugrOne.status, 0) << ugrOne.out << ugrOne.err;

    ChangeLuminaires([](std::size_t, Host::Value& params) { Set(params, "kdBallastFactor", 0); });
    const auto zero = CalculateDirect();
    ASSERT_EQ(zero.status, 0) << zero.out << zero.err;
    const std::vector<double> read = LastRunPointValues();
    ASSERT_EQ(read.size(), full.size());
    ASSERT_GT(full.size(), 1000u);
    // Direct light gave the same bytes in every run measured; the bound only absorbs the printing of the values.
    for (std::size_t i = 0; i < full.size(); ++i)
        ASSERT_NEAR(read[i], full[i], 1e-6 * full[i] + 1e-6) << "point " << i;
    EXPECT_GT(*std::max_element(full.begin(), full.end()), 300.0);
    const std::string said = ": kdBallastFactor 0 lido como 1 (fator de reator nao informado), como na tabela UGR";
    for (const auto& r : {zero, Run({"run", project.string(), "--command", "32512"})}) {
        EXPECT_TRUE(Says(r, "SV-DL-25" + said + " - 6 luminaria(s)")) << r.out;
        EXPECT_TRUE(Says(r, "SV-DL-20" + said + " - 4 luminaria(s)")) << r.out;
    }
    EXPECT_EQ(Saved("kdBallastFactor"), std::vector<double>(10, 0.0));

    const auto ugrZero = Run({"run", project.string(), "--command", "32510", "--select", FirstLamp});
    ASSERT_EQ(ugrZero.status, 0) << ugrZero.out << ugrZero.err;
    EXPECT_TRUE(Says(ugrZero, "SV-DL-25" + said + " - 1 luminaria(s)")) << ugrZero.out;
    const auto table = [](const std::string& out) { return out.substr(out.find("Solvane: Tabela UGR (")); };
    EXPECT_EQ(table(ugrZero.out), table(ugrOne.out));

    const auto distribute =
        Run({"run", project.string(), "--command", "32521", "--select", Office, "--select", FirstLamp, "--answers",
             Answers("cancelar.json", R"({"dialogs": [{"dialog": 32730, "actions": [
                                     {"press": 28}]}]})")
                 .string()});
    EXPECT_TRUE(Says(distribute, "SV-DL-25" + said + " - 1 luminaria(s)")) << distribute.out << distribute.err;
}

// A photometry without light (every candela value 0, a multiplier of 0) is no switch of the user's: the import says so,
// and the calculation names the luminaire with the field and calculates it, dark; a dimming of 0 is the user's switch
// and says nothing.
TEST_F(ProgramLuminaireValuesTest, APhotometryWithoutLightIsSaidAtImportAndAtTheCalculation) {
    const fs::path ies = temp.root / "escura.ies";
    std::ofstream(ies) << "IESNA:LM-63-2002\n[MANUFAC] Exemplo\nTILT=NONE\n1 -1 1 3 1 1 2 0.2 0.2 0\n1 1 10\n"
                          "0 45 90\n0\n0 0 0\n";
    const auto imported = AddIesToFirstLamp(ies);
    EXPECT_EQ(imported.status, 0) << imported.out << imported.err;
    EXPECT_TRUE(Says(imported, "aviso do IES: a fotometria nao emite luz (valores de candela: todos 0): a luminaria "
                               "fica apagada no calculo"))
        << imported.out;

    const std::vector<std::string> guids = ChangeLuminaires([](std::size_t i, Host::Value& params) {
        if (i == 0)
            Set(params, "kdCandelaMultiplier", 0);
        else if (i == 1)
            Set(params, "kdDimming", 0);
    });
    const auto r = CalculateDirect();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Says(r, "SV-DL-25: a fotometria nao emite luz (kdCandelaMultiplier: 0), calculada apagada - 1 "
                        "luminaria(s)"))
        << r.out;
    EXPECT_NE(r.out.find("2 zona(s) e 10 luminaria(s) Solvane ligada(s)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(guids[1]), std::string::npos) << "a dimming of 0 is a switch";
}

// A dimming typed for a percentage (80 for 80 %) is never calculated at full output: it is left out and named with its
// value and range as a maintenance factor above 1 is, in the calculation and the schedule; the UGR table and the
// distribution on it name it and why instead of asking for a selection; when every luminaire is left out for a value
// the calculation says so and what to correct, without sending the user to import luminaires. The count of luminaires
// left out for a value is not that of unreadable photometry. A rounding above 1 is full output.
TEST_F(ProgramLuminaireValuesTest, ADimmingAboveOneIsLeftOutAndNamedByEveryCommand) {
    const std::vector<std::string> guids = ChangeLuminaires([](std::size_t i, Host::Value& params) {
        if (i == 0)
            Set(params, "kdDimming", 80);
        else if (i == 1)
            Set(params, "kdDimming", 1.0000004);
    });
    const std::string refused = "kdDimming: 80.00 fora da faixa da dimerizacao (de 0 a 1)";
    const std::string leftOut = "luminaria " + guids[0] + " ignorada: " + refused;
    const std::string counted = "1 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo";
    const auto calculated = CalculateDirect();
    ASSERT_EQ(calculated.status, 0) << calculated.out << calculated.err;
    EXPECT_TRUE(Says(calculated, leftOut)) << calculated.out;
    EXPECT_TRUE(Says(calculated, counted)) << calculated.out;
    EXPECT_EQ(calculated.out.find("fotometria ilegivel"), std::string::npos) << calculated.out;
    EXPECT_NE(calculated.out.find("2 zona(s) e 9 luminaria(s) Solvane ligada(s)"), std::string::npos) << calculated.out;
    EXPECT_EQ(calculated.out.find(guids[1]), std::string::npos) << "a rounding above 1 is full output";

    const auto schedule = Run({"run", project.string(), "--command", "32512"});
    ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    EXPECT_TRUE(Says(schedule, leftOut)) << schedule.out;
    EXPECT_TRUE(Says(schedule, counted)) << schedule.out;
    EXPECT_NE(schedule.out.find("quadro de luminarias: 2 tipo(s), 9 luminaria(s), 2 Zona(s)"), std::string::npos)
        << schedule.out;

    const auto ugr = Run({"run", project.string(), "--command", "32510", "--select", guids[0]});
    EXPECT_EQ(ugr.status, 1) << ugr.out << ugr.err;
    EXPECT_TRUE(Says(ugr, leftOut)) << ugr.out;
    EXPECT_EQ(ugr.err, "Solvane: Nenhuma luminaria selecionada entra na tabela UGR: SV-DL-25 ficou de fora - " +
                           refused + ".\n");
    const auto distribute =
        Run({"run", project.string(), "--command", "32521", "--select", Office, "--select", guids[0]});
    EXPECT_EQ(distribute.status, 1) << distribute.out << distribute.err;
    EXPECT_TRUE(Says(distribute, leftOut)) << distribute.out;
    EXPECT_EQ(distribute.err,
              "Solvane: A luminaria selecionada nao serve de modelo: SV-DL-25 ficou de fora - " + refused + ".\n");

    ChangeLuminaires([](std::size_t, Host::Value& params) { Set(params, "kdDimming", 80); });
    const std::string before = TestSupport::ReadFile(project);
    const auto none = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_TRUE(Says(none, "10 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo")) << none.out;
    EXPECT_EQ(none.err, "Solvane: Nenhuma luminaria entra no calculo: as 10 luminaria(s) Solvane ligada(s) ficaram de "
                        "fora por valores fora da faixa ou luz negativa, nomeados acima. Corrija esses valores nas "
                        "luminarias e rode de novo.\n");
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
    // The schedule and the views have Zones and luminaires in them: they say that every luminaire was left out, and
    // why, never that there are none.
    const struct {
        const char* command;
        const char* into;
    } others[] = {{"32512", "no quadro"}, {"32518", "nas vistas"}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.command);
        const auto left = Run({"run", project.string(), "--command", other.command});
        EXPECT_EQ(left.status, 1) << left.out << left.err;
        EXPECT_TRUE(Says(left, "10 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo")) << left.out;
        EXPECT_EQ(left.err, std::string("Solvane: Nenhuma luminaria entra ") + other.into +
                                ": as 10 luminaria(s) Solvane ligada(s) ficaram de fora por valores fora da faixa ou "
                                "luz negativa, nomeados acima. Corrija esses valores nas luminarias e rode de novo.\n");
        EXPECT_TRUE(TestSupport::ReadFile(project) == before);
    }
}

} // namespace
