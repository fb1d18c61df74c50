// IES tables the reader takes with a warning, and what the calculation makes of them, run as a user runs them: a table
// a step short of its range imports and calculates as the complete one, a part of it made before reads in every
// command, and what Radiance's converter cannot take is left out of the calculation alone, named.

#include "Support/AnalyticPhotometry.hpp"
#include "Support/ProgramFixture.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
namespace P = Kandelor::Photometry;

const std::string OfficeLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";
const std::string OfficeZone = "11E9E47D-70D8-4EB4-9A69-E856679510F5";

// The work plane, walls and ceiling with direct light alone: no reflected light, so every run gives the same values
// at every point (measured: identical files over repeated runs), and a table's light is all there is to compare.
const char DirectLight[] = R"({"dialogs": [
    {"dialog": 32620, "actions": [{"item": 14, "check": true}, {"item": 17, "check": false}, {"press": 33},
                                  {"press": 34}]},
    {"dialog": 32650, "actions": [{"item": 7, "check": true}, {"item": 9, "value": 0}, {"press": 31}]}]})";
// The same for a section or an interior elevation, whose dialog has no walls or glare.
const char DirectLightVertical[] = R"({"dialogs": [{"dialog": 32620, "actions": [{"press": 33}, {"press": 34}]},
    {"dialog": 32650, "actions": [{"item": 7, "check": true}, {"item": 9, "value": 0}, {"press": 31}]}]})";

const std::vector<double> Vertical = TestSupport::AngleSteps(0, 180, 5);
const std::vector<double> Horizontal = TestSupport::AngleSteps(0, 360, 15);
const std::vector<double> HorizontalTo345 = TestSupport::AngleSteps(0, 345, 15);
const std::vector<double> VerticalTo175 = TestSupport::AngleSteps(0, 175, 5);

class ProgramPhotometryTablesTest : public TestSupport::ProgramFixture {
protected:
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path file = temp.root / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // The analytic distribution at these angles, as an IES file.
    fs::path IesFile(const std::string& name, const std::vector<double>& vertical,
                     const std::vector<double>& horizontal) {
        return IesFile(name, TestSupport::AnalyticPhotometry(vertical, horizontal));
    }
    fs::path IesFile(const std::string& name, P::IesPhotometry p) {
        p.keywords = {{"MANUFAC", "Teste"}, {"LUMCAT", "ANALITICA"}};
        return Write(name + ".ies", P::WriteIesText(p));
    }
    static Host::Value Read(const fs::path& project) {
        Host::Value v;
        std::string error;
        EXPECT_TRUE(Host::Json::Read(TestSupport::ReadFile(project), v, error)) << error;
        return v;
    }
    static void Save(const fs::path& project, const Host::Value& v) {
        std::ofstream(project, std::ios::binary | std::ios::trunc) << Host::Json::Write(v);
    }
    // Each luminaire of the project through `change`, with its parameters; their GUIDs in the project's order.
    static std::vector<std::string> ChangeLuminaires(const fs::path& project,
                                                     const std::function<void(Host::Value&, Host::Value&)>& change) {
        Host::Value v = Read(project);
        std::vector<std::string> guids;
        for (Host::Value& element : v["elements"].MutableArray()) {
            if (element["type"].AsNumber() != 7)
                continue;
            change(element, element["memo"]["params"]);
            guids.push_back(element["guid"].AsString());
        }
        Save(project, v);
        return guids;
    }
    static void Set(Host::Value& params, const std::string& name, const std::function<void(Host::Value&)>& set) {
        for (Host::Value& p : params.MutableArray())
            if (p["name"].AsString() == name)
                set(p);
    }
    // The angle tables and candela values of the distribution, written into a part's parameters as the import writes
    // them.
    static void SetTables(Host::Value& params, const std::vector<double>& vertical,
                          const std::vector<double>& horizontal) {
        SetTables(params, TestSupport::AnalyticPhotometry(vertical, horizontal));
    }
    static void SetTables(Host::Value& params, const P::IesPhotometry& p) {
        const std::vector<double>&vertical = p.verticalAngles, &horizontal = p.horizontalAngles;
        const auto table = [](const std::vector<double>& values, std::size_t rows, std::size_t columns) {
            return [=](Host::Value& parameter) {
                Host::Value::Array list;
                for (const double value : values)
                    list.emplace_back(value);
                parameter["values"] = Host::Value(list);
                parameter["dim1"] = static_cast<double>(rows);
                parameter["dim2"] = static_cast<double>(columns);
            };
        };
        std::vector<double> candela;
        for (const auto& row : p.candela)
            candela.insert(candela.end(), row.begin(), row.end());
        Set(params, "kdVerticalAngles", table(vertical, vertical.size(), 1));
        Set(params, "kdHorizontalAngles", table(horizontal, horizontal.size(), 1));
        Set(params, "kdCandela", table(candela, horizontal.size(), vertical.size()));
    }
    // The IES file's one warning, or none.
    static void ExpectWarning(const std::string& out, const std::string& warning) {
        const std::size_t first = out.find("Solvane: aviso do IES");
        EXPECT_EQ(first, warning.empty() ? std::string::npos : out.find(warning)) << out;
        if (first != std::string::npos) {
            EXPECT_EQ(out.find("Solvane: aviso do IES", first + 1), std::string::npos) << out;
        }
    }
    // Every luminaire hung 60 cm below the ceiling, so that its light above reaches the ceiling's points.
    static void Pendant(Host::Value& element) { element["fields"]["level"] = 2.2; }

    // The plan calculation with direct light; its lux at every point, in the order of the run's points.
    std::vector<double> Calculate(const fs::path& project, std::string* out = nullptr) {
        const auto r = Run(
            {"run", project.string(), "--command", "32505", "--answers", Write("direta.json", DirectLight).string()});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (out != nullptr)
            *out = r.out;
        return LastRunPointValues();
    }
    // Every point within 1 % of the reference (and a thousandth of a lux, the output's last digits).
    static void ExpectSameLight(const std::vector<double>& lux, const std::vector<double>& reference) {
        ASSERT_EQ(lux.size(), reference.size());
        ASSERT_GT(lux.size(), 1000u);
        std::size_t beyond = 0;
        for (std::size_t i = 0; i < lux.size(); ++i)
            if (std::abs(lux[i] - reference[i]) > 0.01 * reference[i] + 0.001 && ++beyond <= 5)
                ADD_FAILURE() << "point " << i << ": " << lux[i] << " lx against " << reference[i];
        EXPECT_EQ(beyond, 0u);
    }
};

// A table without lateral symmetry stopped one plane short of 360 degrees, and one whose vertical angles stop at 175,
// import through both commands with the warnings of the usual ranges, their tables as the files give them. Placed on
// the sample's luminaires and calculated, each gives the complete table's light at every point of the sample, within
// 1 %: the 360 plane is the 0 plane, and the light past 175 closes to one value at the zenith. Radiance, handed the
// 345 table as written, extrapolated its last planes: 124 points of the sample beyond 1 %, up to 2.5 %.
TEST_F(ProgramPhotometryTablesTest, TablesAStepShortImportWithTheirWarningsAndCalculateAsTheCompleteTable) {
    const std::string horizontalWarning =
        "Solvane: aviso do IES: angulos horizontais fora das simetrias usuais do tipo C\n";
    const std::string verticalWarning =
        "Solvane: aviso do IES: angulos verticais fora das faixas usuais do tipo C (0-90, 90-180 ou 0-180)\n";
    const fs::path box = Write("caixa.obj", "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                                            "v -0.1 -0.1 0.05\nv 0.1 -0.1 0.05\nv 0.1 0.1 0.05\nv -0.1 0.1 0.05\n"
                                            "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    const struct {
        const char* name;
        std::vector<double> vertical, horizontal;
        std::string warning; // empty: none
    } tables[] = {
        {"completa", Vertical, Horizontal, ""},
        {"ate345", Vertical, HorizontalTo345, horizontalWarning},
        {"ate175", VerticalTo175, Horizontal, verticalWarning},
    };
    std::vector<double> complete;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const fs::path ies = IesFile(t.name, t.vertical, t.horizontal);
        const fs::path project = CopyCalculable(temp.root / t.name / "projeto.json");
        const auto added = Run({"run", project.string(), "--command", "32503", "--select", OfficeLamp, "--answers",
                                Write("ies.json", R"({"files": [")" + ies.string() + R"("]})").string()});
        ASSERT_EQ(added.status, 0) << added.out << added.err;
        ExpectWarning(added.out, t.warning);
        const fs::path modelProject = CopyCalculable(temp.root / (std::string(t.name) + "-modelo") / "projeto.json");
        const auto imported = Run(
            {"run", modelProject.string(), "--command", "32504", "--answers",
             Write("modelo.json", R"({"files": [")" + box.string() + R"(", ")" + ies.string() + R"("]})").string()});
        ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
        ExpectWarning(imported.out, t.warning);

        // The imported part on every luminaire of the sample, as the file gives its tables.
        Host::Value part;
        const Host::Value withPart = Read(project);
        for (const Host::Value& element : withPart["elements"].AsArray())
            if (element["guid"].AsString() == OfficeLamp)
                part = element;
        ChangeLuminaires(project, [&](Host::Value& element, Host::Value&) {
            element["fields"]["libInd"] = part["fields"]["libInd"];
            element["memo"] = part["memo"];
            Pendant(element);
        });
        for (const Host::Value& p : part["memo"]["params"].AsArray()) {
            if (p["name"].AsString() == "kdHorizontalAngles") {
                EXPECT_EQ(p["values"].AsArray().back().AsNumber(), t.horizontal.back());
            }
            if (p["name"].AsString() == "kdVerticalAngles") {
                EXPECT_EQ(p["values"].AsArray().back().AsNumber(), t.vertical.back());
            }
        }
        std::string out;
        const std::vector<double> lux = Calculate(project, &out);
        EXPECT_EQ(out.find("ignorada"), std::string::npos) << out;
        if (complete.empty())
            complete = lux;
        else
            ExpectSameLight(lux, complete);
    }
}

// A part the earlier program made of the 345 degree table (it wrote the file's tables into the part as they were)
// reads in every command that reads luminaires: the calculation gives the complete table's light, the schedule
// counts its luminaires, the glare table draws its table and the distribution copies it, none asking to select what
// was selected.
TEST_F(ProgramPhotometryTablesTest, APartOfSuchATableMadeEarlierReadsInEveryCommand) {
    const fs::path completeProject = CopyCalculable(temp.root / "completa" / "projeto.json");
    ChangeLuminaires(completeProject, [](Host::Value& element, Host::Value& params) {
        SetTables(params, Vertical, Horizontal);
        Pendant(element);
    });
    const fs::path project = CopyCalculable(temp.root / "ate345" / "projeto.json");
    ChangeLuminaires(project, [](Host::Value& element, Host::Value& params) {
        SetTables(params, Vertical, HorizontalTo345);
        Pendant(element);
    });
    std::string out;
    const std::vector<double> lux = Calculate(project, &out);
    EXPECT_EQ(out.find("ignorada"), std::string::npos) << out;
    EXPECT_NE(out.find("2 zona(s) e 10 luminaria(s) Solvane ligada(s)"), std::string::npos) << out;
    ExpectSameLight(lux, Calculate(completeProject));

    const auto schedule = Run({"run", project.string(), "--command", "32512"});
    EXPECT_EQ(schedule.status, 0) << schedule.out << schedule.err;
    EXPECT_NE(schedule.out.find("Solvane: quadro de luminarias: 2 tipo(s), 10 luminaria(s), 2 Zona(s)"),
              std::string::npos)
        << schedule.out;
    const auto glare = Run({"run", project.string(), "--command", "32510", "--select", OfficeLamp});
    EXPECT_EQ(glare.status, 0) << glare.out << glare.err;
    EXPECT_NE(glare.out.find("Solvane: Tabela UGR (metodo tabular CIE 117"), std::string::npos) << glare.out;
    EXPECT_EQ(glare.err.find("Selecione"), std::string::npos) << glare.err;
    const auto distributed =
        Run({"run", project.string(), "--command", "32521", "--select", OfficeZone + "," + OfficeLamp});
    EXPECT_EQ(distributed.status, 0) << distributed.out << distributed.err;
    EXPECT_NE(distributed.out.find("Solvane: distribuidas "), std::string::npos) << distributed.out;
    EXPECT_EQ(distributed.err.find("Selecione"), std::string::npos) << distributed.err;
}

// Parts of tables a step short of their range rate and distribute as the complete table: the glare table and the
// distribution's estimate read the table as the calculation hands it to Radiance, never a dark cone at a pole (a
// table from 5 degrees read dark under each luminaire, and the distribution placed five times the luminaires), and
// every command says how the vertical angles were read.
TEST_F(ProgramPhotometryTablesTest, PartsOfTablesAStepShortRateAndDistributeAsTheCompleteTable) {
    const std::string poles = " a luz de cada plano C vai ate a media deles no polo)";
    const struct {
        const char* name;
        std::vector<double> vertical, horizontal;
        std::string reading; // empty: none said
    } tables[] = {
        {"completa", Vertical, Horizontal, ""},
        {"ate345", Vertical, HorizontalTo345, ""},
        {"ate175", VerticalTo175, Horizontal, "kdVerticalAngles: de 0 a 175, lidos de 0 a 180 (de 175 a 180" + poles},
        {"de5", TestSupport::AngleSteps(5, 180, 5), Horizontal,
         "kdVerticalAngles: de 5 a 180, lidos de 0 a 180 (de 0 a 5" + poles},
    };
    const auto ugrTable = [](const std::string& out) {
        const std::size_t at = out.find("Solvane: Tabela UGR (");
        return at == std::string::npos ? std::string() : out.substr(at);
    };
    const auto placed = [](const std::string& out) {
        const std::size_t at = out.find("Solvane: distribuidas ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find(" luminaria(s)", at) - at);
    };
    std::string completeTable, completePlaced;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const fs::path project = CopyCalculable(temp.root / t.name / "projeto.json");
        ChangeLuminaires(project,
                         [&](Host::Value&, Host::Value& params) { SetTables(params, t.vertical, t.horizontal); });
        const auto glare = Run({"run", project.string(), "--command", "32510", "--select", OfficeLamp});
        ASSERT_EQ(glare.status, 0) << glare.out << glare.err;
        const auto distributed =
            Run({"run", project.string(), "--command", "32521", "--select", OfficeZone + "," + OfficeLamp});
        ASSERT_EQ(distributed.status, 0) << distributed.out << distributed.err;
        for (const auto* r : {&glare, &distributed})
            if (t.reading.empty())
                EXPECT_EQ(r->out.find("lidos de"), std::string::npos) << r->out;
            else
                EXPECT_NE(r->out.find(": " + t.reading + " - "), std::string::npos) << r->out;
        if (completeTable.empty()) {
            completeTable = ugrTable(glare.out);
            completePlaced = placed(distributed.out);
            ASSERT_FALSE(completeTable.empty()) << glare.out;
            ASSERT_FALSE(completePlaced.empty()) << distributed.out;
            continue;
        }
        EXPECT_EQ(ugrTable(glare.out), completeTable);
        EXPECT_EQ(placed(distributed.out), completePlaced);
    }
}

// A bilateral table whose last plane the file writes 180.0001 or 179.9999 is the table to 180 in every command: the
// import says how it reads it and writes the part of the table to 180, its flux that of the 180 file; parts made
// before of either, holding the angle as written, calculate as the part of 180 at every point. Before, 180.0001
// calculated as a table without lateral symmetry (22 % darker) and 179.9999 was left out of the calculation.
TEST_F(ProgramPhotometryTablesTest, ABilateralTableWrittenARoundingOff180ReadsAsTheTableTo180) {
    const auto bilateral = [](double last) {
        P::IesPhotometry p = TestSupport::AnalyticPhotometry(Vertical, TestSupport::AngleSteps(0, 180, 15));
        p.horizontalAngles.back() = last;
        return p;
    };
    const auto partOf = [](const Host::Value& project, const std::string& name) {
        for (const Host::Value& element : project["elements"].AsArray())
            if (element["guid"].AsString() == OfficeLamp)
                for (const Host::Value& p : element["memo"]["params"].AsArray())
                    if (p["name"].AsString() == name)
                        return p;
        return Host::Value();
    };
    std::vector<double> flux;
    for (const double last : {180.0, 180.0001}) {
        SCOPED_TRACE(last);
        const std::string name = "bilateral-" + P::FormatNumber(last);
        const fs::path project = CopyCalculable(temp.root / name / "projeto.json");
        const auto added =
            Run({"run", project.string(), "--command", "32503", "--select", OfficeLamp, "--answers",
                 Write("ies.json", R"({"files": [")" + IesFile(name, bilateral(last)).string() + R"("]})").string()});
        ASSERT_EQ(added.status, 0) << added.out << added.err;
        ExpectWarning(added.out, last == 180.0 ? ""
                                               : "Solvane: aviso do IES: angulos horizontais: 180.0001 lido como "
                                                 "180 (arredondamento de ate 0.01 grau)\n");
        const Host::Value v = Read(project);
        EXPECT_EQ(partOf(v, "kdHorizontalAngles")["values"].AsArray().back().AsNumber(), 180.0);
        flux.push_back(partOf(v, "kdLuminousFlux")["value"].AsNumber());
    }
    ASSERT_EQ(flux.size(), 2u);
    EXPECT_EQ(flux[0], flux[1]);

    std::vector<double> reference;
    for (const double last : {180.0, 180.0001, 179.9999}) {
        SCOPED_TRACE(last);
        const fs::path project = CopyCalculable(temp.root / ("antiga-" + P::FormatNumber(last)) / "projeto.json");
        ChangeLuminaires(project, [&](Host::Value&, Host::Value& params) { SetTables(params, bilateral(last)); });
        std::string out;
        const std::vector<double> lux = Calculate(project, &out);
        EXPECT_EQ(out.find("ignorada"), std::string::npos) << out;
        // The calculation names what it read otherwise, as the import did.
        const std::string said =
            "kdHorizontalAngles: " + P::FormatNumber(last) + " lido como 180 (arredondamento de ate 0.01 grau) - ";
        EXPECT_EQ(out.find(said) != std::string::npos, last != 180.0) << out;
        if (reference.empty())
            reference = lux;
        else
            ExpectSameLight(lux, reference);
    }
}

// Parts whose horizontal angles stop several steps short of 360 calculate as the table LM-63 means, the light from
// the last plane to 360 going to that of the 0 degree plane (the part of that table, its plane of 0 repeated at 360),
// and the calculation says so, as it says how it completes vertical angles.
TEST_F(ProgramPhotometryTablesTest, PartsOfATableStepsShortOf360CalculateClosedOnThePlaneOf0AndSaySo) {
    P::IesPhotometry closed = TestSupport::AnalyticPhotometry(Vertical, TestSupport::AngleSteps(0, 300, 15));
    closed.horizontalAngles.push_back(360);
    closed.candela.push_back(closed.candela.front());
    const fs::path closedProject = CopyCalculable(temp.root / "fechada" / "projeto.json");
    ChangeLuminaires(closedProject, [&](Host::Value& element, Host::Value& params) {
        SetTables(params, closed);
        Pendant(element);
    });
    const fs::path project = CopyCalculable(temp.root / "ate300" / "projeto.json");
    ChangeLuminaires(project, [](Host::Value& element, Host::Value& params) {
        SetTables(params, Vertical, TestSupport::AngleSteps(0, 300, 15));
        Pendant(element);
    });
    std::string out, closedOut;
    const std::vector<double> lux = Calculate(project, &out);
    EXPECT_NE(out.find(": kdHorizontalAngles: de 0 a 300, lidos de 0 a 360 (de 300 a 360 a luz de cada angulo "
                       "vertical vai ate a do plano C 0) - "),
              std::string::npos)
        << out;
    ExpectSameLight(lux, Calculate(closedProject, &closedOut));
    EXPECT_EQ(closedOut.find("lidos de"), std::string::npos) << closedOut;
}

// A luminaire that throws its light to one side, its table written symmetric about the 90-270 plane (planes 90 to
// 270), lights the side it describes: the office lit by its luminaire at (1, 1) alone, its light thrown toward C 90
// (into the room), gives at every point the light of the same luminaire's table of the whole turn, and so the same
// Em (573 lx with direct light alone). Radiance's converter, handed the 90-270 form as written, threw the light toward
// C 270, into the near wall: Em 378 lx, the points under the luminaire twice their light.
TEST_F(ProgramPhotometryTablesTest, ATableSymmetricAboutThe90To270PlaneLightsTheSideItDescribes) {
    const auto thrown = [](const std::vector<double>& planes) {
        P::IesPhotometry p;
        p.lumensPerLamp = -1;
        p.verticalAngles = TestSupport::AngleSteps(0, 90, 5);
        p.horizontalAngles = planes;
        for (const double c : planes) {
            std::vector<double>& row = p.candela.emplace_back();
            for (const double gamma : p.verticalAngles) {
                const double g = gamma * 3.141592653589793 / 180, h = c * 3.141592653589793 / 180;
                row.push_back(9000 * std::cos(g) * (1 + 0.9 * std::sin(g) * std::sin(h)) + 100);
            }
        }
        return p;
    };
    const auto em = [](const std::string& out) {
        const std::string office = "Solvane: Escritório: Em ";
        const std::size_t at = out.find(office);
        return at == std::string::npos ? -1.0 : std::stod(out.substr(at + office.size()));
    };
    std::vector<double> lux[2];
    double means[2] = {0, 0};
    const std::vector<double> planes[2] = {TestSupport::AngleSteps(0, 360, 15), TestSupport::AngleSteps(90, 270, 15)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "0-360" : "90-270");
        const fs::path project = CopyCalculable(temp.root / (k == 0 ? "volta" : "90-270") / "projeto.json");
        ChangeLuminaires(project, [&](Host::Value& element, Host::Value& params) {
            SetTables(params, thrown(planes[k]));
            if (element["guid"].AsString() != OfficeLamp)
                Set(params, "kdDimming", [](Host::Value& p) { p["value"] = 0.0; });
        });
        std::string out;
        lux[k] = Calculate(project, &out);
        EXPECT_EQ(out.find("ignorada"), std::string::npos) << out;
        means[k] = em(out);
        ASSERT_GT(means[k], 0.0) << out;
    }
    ExpectSameLight(lux[1], lux[0]);
    EXPECT_NEAR(means[1], means[0], 0.02 * means[0]);
}

// A luminaire whose photometry Radiance's converter cannot take, even completed (planes from 10 to 350 degrees, open
// across 0; TILT factors in a file of their own, which the calculation does not read), is left out of each
// calculation alone, named with why, and the others are calculated: the plan, the section and the interior
// elevation. The schedule still counts it. When no luminaire is left the calculation stops, nothing calculated.
TEST_F(ProgramPhotometryTablesTest, WhatTheConverterCannotTakeIsLeftOutOfTheCalculationAloneNamed) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::vector<std::string> guids = ChangeLuminaires(project, [](Host::Value& element, Host::Value& params) {
        if (element["guid"].AsString() == OfficeLamp) {
            SetTables(params, Vertical, TestSupport::AngleSteps(10, 350, 20));
        } else if (element["guid"].AsString() == "EF04DDD7-FCB5-459A-BBB8-D802A8095BB7") {
            Set(params, "kdTiltMode", [](Host::Value& p) { p["value"] = 2.0; });
            Set(params, "kdTiltFile", [](Host::Value& p) { p["text"] = std::string("lampada.tlt"); });
        }
    });
    const std::vector<std::string> named = {
        "Solvane: luminaria " + OfficeLamp +
            " ignorada: kdHorizontalAngles: de 10 a 350, fora das simetrias que o Radiance converte no tipo C (0 a "
            "90, 0 a 180, 90 a 270, ou de 0 a um angulo acima de 180 ate 360)\n",
        std::string("Solvane: luminaria EF04DDD7-FCB5-459A-BBB8-D802A8095BB7 ignorada: kdTiltMode: 2, fatores de TILT "
                    "num arquivo externo, que o calculo nao le\n"),
        std::string("Solvane: 2 luminaria(s) fora do calculo: fotometria que o Radiance nao converte\n")};
    std::string out;
    Calculate(project, &out);
    for (const std::string& line : named)
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_NE(out.find("2 zona(s) e 8 luminaria(s) Solvane ligada(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("Solvane: 8 luminaria(s) convertida(s) e posicionada(s)"), std::string::npos) << out;

    Host::Value v = Read(project);
    for (const auto& [window, command] : {std::pair{2, "32507"}, std::pair{11, "32509"}}) {
        for (const Host::Value& database : v["databases"].AsArray())
            if (database["type"].AsNumber() == window)
                v["currentWindow"] = Host::Value(Host::Value::Object{{"type", window}, {"database", database["id"]}});
        Save(project, v);
        const auto vertical = Run({"run", project.string(), "--command", command, "--answers",
                                   Write("vertical.json", DirectLightVertical).string()});
        EXPECT_EQ(vertical.status, 0) << command << vertical.out << vertical.err;
        for (const std::string& line : named)
            EXPECT_NE(vertical.out.find(line), std::string::npos) << command << line << vertical.out;
        EXPECT_NE(vertical.out.find("Solvane: 8 luminaria(s) convertida(s) e posicionada(s)"), std::string::npos)
            << command << vertical.out;
    }
    v["currentWindow"] = Host::Value(Host::Value::Object{{"type", 1}});
    Save(project, v);
    const auto schedule = Run({"run", project.string(), "--command", "32512"});
    EXPECT_NE(schedule.out.find("Solvane: quadro de luminarias: 4 tipo(s), 10 luminaria(s)"), std::string::npos)
        << schedule.out;

    ChangeLuminaires(project, [](Host::Value&, Host::Value& params) {
        Set(params, "kdTiltMode", [](Host::Value& p) { p["value"] = 2.0; });
    });
    const std::string before = TestSupport::ReadFile(project);
    const auto none = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    for (const std::string& guid : guids)
        EXPECT_NE(none.out.find("Solvane: luminaria " + guid + " ignorada: kdTiltMode: 2"), std::string::npos)
            << guid << none.out;
    EXPECT_EQ(none.out.find(" lx"), std::string::npos) << none.out;
    EXPECT_FALSE(none.err.empty());
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
}

} // namespace
