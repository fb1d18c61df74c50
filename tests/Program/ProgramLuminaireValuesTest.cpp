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
    // The last run's light is `full` at every point of the sample's work planes. Direct light gave the same bytes in
    // every run measured; the bound only absorbs the printing of the values.
    void ExpectTheLightAtEveryPoint(const std::vector<double>& full) const {
        const std::vector<double> read = LastRunPointValues();
        ASSERT_EQ(read.size(), full.size());
        ASSERT_GT(full.size(), 1000u);
        for (std::size_t i = 0; i < full.size(); ++i)
            ASSERT_NEAR(read[i], full[i], 1e-6 * full[i] + 1e-6) << "point " << i;
        EXPECT_GT(*std::max_element(full.begin(), full.end()), 300.0);
    }
    static bool Says(const TestSupport::ProgramResult& r, const std::string& line) {
        return r.out.find("Solvane: " + line + "\n") != std::string::npos;
    }
    // The texts of the worksheet `reference` in a project as saved, in element order.
    static std::vector<std::string> SheetTexts(const fs::path& saved, const std::string& reference) {
        Host::Value json;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(saved), json, error)) << error;
        double database = -1;
        for (const Host::Value& d : json["databases"].AsArray())
            if (d["ref"].AsString() == reference)
                database = d["id"].AsNumber();
        std::vector<std::string> texts;
        for (const Host::Value& element : json["elements"].AsArray())
            if (element["database"].AsNumber() == database)
                if (const std::string text = element["memo"]["paragraphs"]["text"].AsString(); !text.empty())
                    texts.push_back(text);
        return texts;
    }
    static std::size_t Digits(const std::string& text) {
        return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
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
    ExpectTheLightAtEveryPoint(full);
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

// A dimming above 1 is full output, as the part declares its range (0 to 1), for every command that collects the
// luminaires: the calculation gives the light of a dimming of 1 at every point and names the luminaires and the field;
// the schedule lists every luminaire; the UGR table (which rates it at full emission) and the distribution (whose
// estimate reads it as the copies carry it) take a model of it. A rounding above 1 says nothing.
TEST_F(ProgramLuminaireValuesTest, ADimmingAboveOneIsFullOutputForEveryCommandAndSaid) {
    ChangeLuminaires([](std::size_t, Host::Value&) {});
    const auto one = CalculateDirect();
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    const std::vector<double> full = LastRunPointValues();

    const std::vector<std::string> guids = ChangeLuminaires([](std::size_t i, Host::Value& params) {
        Set(params, "kdDimming", i == 0 ? 100 : i == 1 ? 1.0000004 : 1.7);
    });
    const auto calculated = CalculateDirect();
    ASSERT_EQ(calculated.status, 0) << calculated.out << calculated.err;
    ExpectTheLightAtEveryPoint(full);
    const std::vector<std::string> said{
        "SV-DL-25: kdDimming 100 lido como 1 (a dimerizacao vai de 0 a 1) - 1 luminaria(s)",
        "SV-DL-25: kdDimming 1.7 lido como 1 (a dimerizacao vai de 0 a 1) - 4 luminaria(s)",
        "SV-DL-20: kdDimming 1.7 lido como 1 (a dimerizacao vai de 0 a 1) - 4 luminaria(s)"};
    for (const std::string& line : said)
        EXPECT_TRUE(Says(calculated, line)) << calculated.out;
    EXPECT_NE(calculated.out.find("2 zona(s) e 10 luminaria(s) Solvane ligada(s)"), std::string::npos)
        << calculated.out;
    EXPECT_EQ(calculated.out.find("fora do calculo"), std::string::npos) << calculated.out;

    const auto schedule = Run({"run", project.string(), "--command", "32512"});
    ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    for (const std::string& line : said)
        EXPECT_TRUE(Says(schedule, line)) << schedule.out;
    EXPECT_NE(schedule.out.find("quadro de luminarias: 2 tipo(s), 10 luminaria(s), 2 Zona(s)"), std::string::npos)
        << schedule.out;

    const auto ugr = Run({"run", project.string(), "--command", "32510", "--select", guids[2]});
    EXPECT_EQ(ugr.status, 0) << ugr.out << ugr.err;
    EXPECT_NE(ugr.out.find("Solvane: Tabela UGR ("), std::string::npos) << ugr.out;
    const auto distribute =
        Run({"run", project.string(), "--command", "32521", "--select", Office, "--select", guids[2], "--answers",
             Answers("distribuir.json", R"({"dialogs": [{"dialog": 32730, "actions": [{"press": 27}]}]})").string()});
    EXPECT_EQ(distribute.status, 0) << distribute.out << distribute.err;
    EXPECT_NE(distribute.out.find("Solvane: distribuidas "), std::string::npos) << distribute.out;
    EXPECT_TRUE(Says(distribute, "SV-DL-25: kdDimming 1.7 lido como 1 (a dimerizacao vai de 0 a 1) - 1 luminaria(s)"))
        << distribute.out;
}

// A value a command reads leaves a luminaire out of that command alone. A negative dimming is negative light in the
// calculation, which leaves every such luminaire out and says what to correct; the schedule and the views, which read
// the dimming from 0 to 1, list them dimmed to 0 and say so. A maintenance factor out of its range is left out where
// it scales the light (the calculation, the distribution's estimate), and shown as it is by the schedule, which names
// it; the UGR table, which rates the luminaire new, reads neither.
TEST_F(ProgramLuminaireValuesTest, AValueLeavesALuminaireOutOnlyOfTheCommandsThatReadIt) {
    std::vector<std::string> guids =
        ChangeLuminaires([](std::size_t, Host::Value& params) { Set(params, "kdDimming", -0.2); });
    const std::string before = TestSupport::ReadFile(project);
    const auto none = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_TRUE(Says(none, "luminaria " + guids[0] +
                               " ignorada: kdDimming: -0.2 e negativo, o calculo nao aceita "
                               "luz negativa"))
        << none.out;
    EXPECT_TRUE(Says(none, "10 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo")) << none.out;
    EXPECT_EQ(none.err, "Solvane: Nenhuma luminaria entra no calculo: as 10 luminaria(s) Solvane ligada(s) ficaram de "
                        "fora por valores fora da faixa ou luz negativa, nomeados acima. Corrija esses valores nas "
                        "luminarias e rode de novo.\n");
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
    const std::string dimmedOut = "SV-DL-25: kdDimming -0.2 lido como 0 (a dimerizacao vai de 0 a 1) - 6 luminaria(s)";
    const auto schedule = Run({"run", project.string(), "--command", "32512"});
    ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    EXPECT_TRUE(Says(schedule, dimmedOut)) << schedule.out;
    EXPECT_NE(schedule.out.find("quadro de luminarias: 2 tipo(s), 10 luminaria(s), 2 Zona(s)"), std::string::npos)
        << schedule.out;
    const auto views = Run({"run", project.string(), "--command", "32518"});
    EXPECT_EQ(views.status, 0) << views.out << views.err;
    EXPECT_TRUE(Says(views, dimmedOut)) << views.out;

    guids = ChangeLuminaires([](std::size_t, Host::Value& params) { Set(params, "kdMaintenanceFactor", 0); });
    const std::string refused = "kdMaintenanceFactor: 0 fora da faixa do fator de manutencao (acima de 0 e ate 1)";
    const auto calculation = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(calculation.status, 1) << calculation.out << calculation.err;
    EXPECT_TRUE(Says(calculation, "luminaria " + guids[0] + " ignorada: " + refused)) << calculation.out;
    const auto distribute =
        Run({"run", project.string(), "--command", "32521", "--select", Office, "--select", guids[0]});
    EXPECT_EQ(distribute.status, 1) << distribute.out << distribute.err;
    EXPECT_EQ(distribute.err,
              "Solvane: A luminaria selecionada nao serve de modelo: SV-DL-25 ficou de fora - " + refused + ".\n");
    const auto listed = Run({"run", project.string(), "--command", "32512"});
    EXPECT_EQ(listed.status, 0) << listed.out << listed.err;
    EXPECT_TRUE(Says(listed, "SV-DL-25: " + refused + " - 6 luminaria(s)")) << listed.out;
    EXPECT_NE(listed.out.find("quadro de luminarias: 2 tipo(s), 10 luminaria(s), 2 Zona(s)"), std::string::npos)
        << listed.out;
    const auto ugr = Run({"run", project.string(), "--command", "32510", "--select", guids[0]});
    EXPECT_EQ(ugr.status, 0) << ugr.out << ugr.err;
    EXPECT_NE(ugr.out.find("Solvane: Tabela UGR ("), std::string::npos) << ugr.out;
}

// The schedule lists a luminaire whose light the calculation refuses and one whose maintenance factor is written far
// past its range, ends as any run does, names each value, and no text of its sheet holds 16 digits: the flux reads "-"
// and stays out of the totals, the maintenance factor reads "-" where its column cannot hold it.
TEST_F(ProgramLuminaireValuesTest, TheScheduleNamesWhatNoCellHoldsAndPrintsNoNoise) {
    const struct {
        const char* name;
        double value;
        long rows; // of the type SV-DL-25: the multiplier is its photometry's, the maintenance factor its placing's
        std::string said;
    } cases[] = {
        {"kdCandelaMultiplier", 1e30, 2,
         "SV-DL-25: kdCandelaMultiplier: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta (fluxo mostrado "
         "como \"-\") - 1 luminaria(s)"},
        {"kdMaintenanceFactor", 1e300, 1,
         "SV-DL-25: kdMaintenanceFactor: 1e+300 fora da faixa do fator de manutencao (acima de 0 e ate 1) - 1 "
         "luminaria(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeLuminaires([&](std::size_t i, Host::Value& params) {
            if (i == 0)
                Set(params, c.name, c.value);
        });
        const auto schedule = Run({"run", project.string(), "--command", "32512"});
        ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
        EXPECT_TRUE(Says(schedule, c.said)) << schedule.out;
        const std::vector<std::string> texts = SheetTexts(project, "QDL01");
        ASSERT_GT(texts.size(), 60u);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "SV-DL-25"), c.rows);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "-"), texts.end());
        for (const std::string& text : texts)
            EXPECT_LT(Digits(text), 16u) << text;
    }
}

// A strip beyond the calculation's limit of pieces stays in the schedule with its metres: the second sample's 3 m
// strip measured in 0.2 mm pieces.
TEST_F(ProgramLuminaireValuesTest, AStripBeyondTheLimitOfPiecesStaysInTheSchedule) {
    Host::Value json;
    std::string error;
    ASSERT_TRUE(
        Host::Json::Read(TestSupport::ReadFile(SOLVANE_SOURCE_DIR "/samples/escritorio-exemplo.json"), json, error))
        << error;
    for (Host::Value& element : json["elements"].MutableArray())
        if (element["guid"].AsString() == "461F6CDE-15B5-490B-866A-86D4AA8C5B11") {
            Set(element["memo"]["params"], "kdWidth", 0.0002);
            Set(element["memo"]["params"], "kdLength", 0.0002);
        }
    const fs::path office = temp.root / "escritorio" / "escritorio.json";
    fs::create_directories(office.parent_path());
    std::ofstream(office) << Host::Json::Write(json);
    const auto schedule = Run({"run", office.string(), "--command", "32512"});
    ASSERT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    EXPECT_TRUE(Says(schedule, "1 fita(s) / linear(es), 300 cm em 14988 trecho(s) do comprimento medido no IES"))
        << schedule.out;
    EXPECT_TRUE(Says(schedule, "quadro de luminarias: 2 tipo(s), 5 luminaria(s), 2 Zona(s) - Folha de Trabalho QDL01"))
        << schedule.out;
    const std::vector<std::string> texts = SheetTexts(office, "QDL01");
    for (const char* text : {"BD0150", "3,00 m", "1 x A   3,00 m B"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

} // namespace
