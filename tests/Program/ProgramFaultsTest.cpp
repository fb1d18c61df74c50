// The program where the files around it are hostile or cannot be written: --save-as never writes or copies through
// a symbolic link, a part or a test calculation that could not be written is a failed command that saves nothing
// (an import from a model takes back all it made), and no control character a file carries reaches the
// terminal raw.

#include "Support/FileSizeLimit.hpp"
#include "Support/ProgramFixture.hpp"
#include "Support/SmallTmpfs.hpp"
#include "api/Memory.hpp"
#include "library/ParameterSection.hpp"
#include "library/PartFile.hpp"
#include "platform/SaveNames.hpp"
#include "project/Json.hpp"
#include "project/ProjectFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const std::string OfficeLamp = "B5AF2235-183F-4797-9AEB-8BD5C583AC60";
const std::string CeilingSlab = "7B40C2C7-4B67-4513-9A00-02E06FBF52A2";
const std::string Line = "3C1E5A2B-6D4F-4A8B-9C0D-1E2F3A4B5C6D";

// Whether a program's output is UTF-8 without a control character: none of C0 (tab and line feed excepted where
// several lines are shown, the line ends of the output itself in any case), DEL, or C1.
bool ShowsNoControl(const std::string& out, bool severalLines) {
    for (std::size_t at = 0; at < out.size(); ++at) {
        const auto c = static_cast<unsigned char>(out[at]);
        if (c == '\n' || (severalLines && c == '\t'))
            continue;
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > out.size())
            return false; // a lone continuation byte: 0x80 to 0x9F are C1 to an 8-bit terminal
        if (c == 0xC2 && static_cast<unsigned char>(out[at + 1]) < 0xA0)
            return false;
        at += length - 1;
    }
    return true;
}

class ProgramFaultsTest : public TestSupport::ProgramFixture {
protected:
    // A file outside every project folder, and a folder holding one, that no run may change.
    void MakeOutside() {
        fs::create_directories(temp.root / "fora" / "pasta");
        std::ofstream(temp.root / "fora" / "alheio.gsm") << "arquivo de outra pessoa";
        std::ofstream(temp.root / "fora" / "pasta" / "segredo.txt") << "segredo";
    }
    void ExpectOutsideUntouched(const std::string& what) {
        EXPECT_TRUE(TestSupport::ReadFile(temp.root / "fora" / "alheio.gsm") == "arquivo de outra pessoa") << what;
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(temp.root / "fora"))
            names.push_back(e.path().lexically_relative(temp.root / "fora").string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"alheio.gsm", "pasta", "pasta/segredo.txt"})) << what;
    }
    // The add-on beside a Radiance of its own, the first it looks for, whose rtrace fails on every calculation; its
    // version and the other programs are the real ones.
    fs::path AddOnWithFailingRtrace() {
        const fs::path real = Radiance(), addOn = temp.root / "complemento";
        const fs::path radiance = addOn / "Solvane Radiance";
        fs::create_directories(radiance / "bin");
        fs::create_symlink(SOLVANE_BINARY_DIR "/Solvane.so", addOn / "Solvane.so");
        fs::create_directory_symlink(real / "lib", radiance / "lib");
        for (const char* program : {"ies2rad", "xform", "oconv"})
            fs::create_symlink(real / "bin" / program, radiance / "bin" / program);
        std::ofstream(radiance / "bin" / "rtrace")
            << "#!/bin/sh\ncase \"$1\" in -version) exec '" << (real / "bin" / "rtrace").string()
            << "' -version;; esac\necho 'rtrace: falha simulada' >&2\nexit 1\n";
        fs::permissions(radiance / "bin" / "rtrace", fs::perms::owner_all);
        return addOn / "Solvane.so";
    }
    static std::size_t Lines(const std::string& text) {
        return std::size_t(std::count(text.begin(), text.end(), '\n'));
    }
    // Every entry below a folder with what it holds, so that any file added, changed or removed shows (a FIFO is
    // named, never read).
    static std::map<std::string, std::string> Contents(const fs::path& folder) {
        std::map<std::string, std::string> contents;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            contents[e.path().lexically_relative(folder).string()] =
                e.is_symlink()        ? "-> " + fs::read_symlink(e.path()).string()
                : e.is_directory()    ? "pasta"
                : e.is_regular_file() ? TestSupport::ReadFile(e.path())
                                      : "outro";
        return contents;
    }
    fs::path WriteAnswers(const std::string& name, const std::string& json) {
        const fs::path file = temp.root / name;
        std::ofstream(file) << json;
        return file;
    }
};

// A tool-settings answer nested as deep as an answers file takes is kept one level deeper in the project's tool
// defaults: the save is refused (status 1, one line naming where, the file as it was) rather than written as a file
// that no longer opens. One level less is saved, and the project opens in the reader and in `solvane view`.
TEST_F(ProgramFaultsTest, ASaveTheReaderWouldRefuseIsNotWritten) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const auto answers = [&](int levels) {
        return WriteAnswers("profundo.json",
                            R"({"dialogs": [{"dialog": 32670, "actions": [{"press": 17}]}], "toolSettings": [{"ok": )"
                            R"(true, "fields": {"zz": )" +
                                std::string(std::size_t(levels), '[') + "0" + std::string(std::size_t(levels), ']') +
                                "}}]}");
    };
    const auto run = [&](int levels) {
        return Run({"run", project.string(), "--command", "32515", "--select", OfficeLamp, "--answers",
                    answers(levels).string()});
    };
    const auto refused = run(196);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_EQ(Lines(refused.err), 1u) << refused.err;
    EXPECT_EQ(refused.err.rfind(
                  "solvane: não foi possível gravar o projeto " + project.string() + " (areas.toolDefaults.", 0),
              0u)
        << refused.err;
    EXPECT_NE(refused.err.find(": aninhamento profundo demais (mais de 200 níveis))"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);

    const auto saved = run(195);
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_FALSE(TestSupport::ReadFile(project) == before);
    Host::Project reopened;
    std::string error;
    EXPECT_TRUE(Host::ProjectFile::Read(project, reopened, error)) << error;
    const auto view = Run({"view", project.string(), "--out", (temp.root / "planta.png").string()});
    EXPECT_EQ(view.status, 0) << view.err;
}

// A link in the target's library, or a target library folder that is a link, would carry parts onto files
// outside: the save is refused before anything is written, whether the link leads somewhere or nowhere.
TEST_F(ProgramFaultsTest, SaveAsRefusesALinkedTargetLibraryAndWritesNothing) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    const std::string projectBefore = TestSupport::ReadFile(project);
    MakeOutside();
    struct Case {
        const char* what;
        std::function<void(const fs::path& library)> plant;
        const char* says;
    };
    const Case cases[] = {
        {"a part of the target library linked to a file outside",
         [&](const fs::path& library) {
             fs::create_directories(library);
             fs::create_symlink(temp.root / "fora" / "alheio.gsm", library / "SV-DL-20.gsm");
         },
         "contém a ligação simbólica"},
        {"a linked folder deep in the target library",
         [&](const fs::path& library) {
             fs::create_directories(library / "sub");
             fs::create_symlink(temp.root / "fora" / "pasta", library / "sub" / "ligada");
         },
         "contém a ligação simbólica"},
        {"the target library folder linked to a folder outside",
         [&](const fs::path& library) { fs::create_symlink(temp.root / "fora" / "pasta", library); },
         "é uma ligação simbólica"},
        {"the target library folder linked to nowhere",
         [&](const fs::path& library) { fs::create_symlink(temp.root / "fora" / "nao-existe", library); },
         "é uma ligação simbólica"},
        {"a file where the target library folder goes",
         [&](const fs::path& library) { std::ofstream(library) << "arquivo"; }, "não é uma pasta"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path target = temp.root / ("b" + std::to_string(++n)) / "U.json";
        fs::create_directories(target.parent_path());
        c.plant(Library(target));
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.what << ": refused before the command ran";
        EXPECT_FALSE(fs::exists(target)) << c.what;
        ExpectOutsideUntouched(c.what);
    }
    EXPECT_FALSE(fs::exists(temp.root / "fora" / "nao-existe"));
    EXPECT_EQ(TestSupport::ReadFile(project), projectBefore);
}

// The hold of a new target (".T.json.solvane-trava-<check>" beside it) that is a link (to a file outside, or to
// nowhere), a FIFO or a folder cannot be taken: the save-as is refused before the command runs (status 1, one line
// naming the hold), never following the link nor waiting on the FIFO; nothing is written, and what stood there stays.
TEST_F(ProgramFaultsTest, SaveAsRefusesAHoldItCannotTake) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    MakeOutside();
    struct Case {
        const char* what;
        std::function<void(const fs::path& hold)> plant;
        const char* says;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [&](const fs::path& hold) { fs::create_symlink(temp.root / "fora" / "alheio.gsm", hold); },
         "é uma ligação simbólica"},
        {"a link to nowhere",
         [&](const fs::path& hold) { fs::create_symlink(temp.root / "fora" / "nao-existe", hold); },
         "é uma ligação simbólica"},
        {"a FIFO", [&](const fs::path& hold) { ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0); }, "não é um arquivo comum"},
        {"a folder",
         [&](const fs::path& hold) {
             fs::create_directories(hold);
             std::ofstream(hold / "nota.txt") << "nota";
         },
         "não é um arquivo comum"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = temp.root / ("b" + std::to_string(++n));
        const fs::path target = folder / "T.json";
        const fs::path hold = folder / Platform::HoldName("T.json");
        fs::create_directories(folder);
        c.plant(hold);
        const auto before = Contents(folder);
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "solvane: não foi possível gravar o projeto " + target.string() + " (a trava " +
                             hold.string() + " " + c.says + "): nada foi gravado\n")
            << c.what;
        EXPECT_EQ(r.out, "") << c.what << ": refused before the command ran";
        EXPECT_EQ(Contents(folder), before) << c.what;
        ExpectOutsideUntouched(c.what);
    }
    EXPECT_FALSE(fs::exists(temp.root / "fora" / "nao-existe"));
}

// Links in the source library are not followed: the parts are copied, each link is left out with a warning, and
// nothing from where the links lead reaches the copy. The copy opens again.
TEST_F(ProgramFaultsTest, SaveAsLeavesOutTheLinksOfTheSourceLibrary) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    MakeOutside();
    fs::create_symlink(temp.root / "fora" / "pasta", Library(project) / "etcdir");
    fs::create_symlink(temp.root / "fora" / "alheio.gsm", Library(project) / "fora.gsm");
    fs::create_directories(Library(project) / "sub");
    std::ofstream(Library(project) / "sub" / "nota.txt") << "nota";
    const fs::path target = temp.root / "b" / "U.json";
    fs::create_directories(target.parent_path());

    const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* link : {"etcdir", "fora.gsm"}) {
        const std::string warning = "solvane: aviso: a ligação simbólica " + (Library(project) / link).string() +
                                    " ficou fora da cópia da biblioteca inserida";
        EXPECT_NE(r.err.find(warning), std::string::npos) << link << "\n" << r.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(Library(target) / link))) << link;
    }
    EXPECT_EQ(Lines(r.err), 2u) << r.err;
    for (const char* part : {"SV-DL-20.gsm", "SV-DL-25.gsm"})
        EXPECT_EQ(TestSupport::ReadFile(Library(target) / part), TestSupport::ReadFile(Library(project) / part))
            << part;
    EXPECT_EQ(TestSupport::ReadFile(Library(target) / "sub" / "nota.txt"), "nota");
    EXPECT_FALSE(fs::exists(Library(target) / "segredo.txt"));
    ExpectOutsideUntouched("source links");
    const auto view = Run({"view", target.string(), "--out", (temp.root / "U.png").string()});
    EXPECT_EQ(view.status, 0) << view.err;
}

// A target inside the project's own library, however its path reaches there (in it, deeper, back through "..", or
// through a link on the way), would take the library into itself without end: it is refused before the command runs,
// and nothing is written, in the library or anywhere.
TEST_F(ProgramFaultsTest, SaveAsRefusesATargetInsideItsOwnLibrary) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    const std::string projectBefore = TestSupport::ReadFile(project);
    fs::create_directories(Library(project) / "sub");
    fs::create_directory_symlink(Library(project), temp.root / "atalho");
    const auto before = Contents(temp.root / "a");
    for (const fs::path& target : {Library(project) / "X.json", Library(project) / "sub" / "X.json",
                                   Library(project) / "sub" / ".." / "X.json", temp.root / "atalho" / "X.json"}) {
        const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
        EXPECT_EQ(r.status, 1) << target << "\n" << r.out << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("o destino fica dentro da biblioteca inserida " + Library(project).string() +
                             ", que seria copiada para dentro de si mesma): nada foi gravado"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << target << ": refused before the command ran";
        EXPECT_EQ(Contents(temp.root / "a"), before) << target;
    }
    EXPECT_EQ(TestSupport::ReadFile(project), projectBefore);
}

// A project whose library folder is itself a link: the copy follows no link, so nothing of the folder it names (another
// user's files among the parts) reaches the target, and a warning names the link.
TEST_F(ProgramFaultsTest, SaveAsLeavesOutALibraryFolderThatIsALink) {
    const fs::path project = CopyCalculable(temp.root / "a" / "A.json");
    MakeOutside();
    const fs::path linked = temp.root / "fora" / "biblioteca";
    fs::rename(Library(project), linked);
    std::ofstream(linked / "segredo.txt") << "segredo";
    fs::create_directory_symlink(linked, Library(project));
    const auto outside = Contents(temp.root / "fora");
    const fs::path target = temp.root / "b" / "U.json";
    fs::create_directories(target.parent_path());

    const auto r = Run({"run", project.string(), "--command", "32512", "--save-as", target.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "solvane: aviso: a ligação simbólica " + Library(project).string() +
                         " ficou fora da cópia da biblioteca inserida: só arquivos e pastas são copiados, e nenhuma "
                         "ligação é seguida\n");
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Library(target))));
    EXPECT_EQ(Contents(temp.root / "fora"), outside);
}

// A part that cannot be written (the data folder is a file, as on a disk that refuses every write) ends the command
// as a failure: status 1, the step's line once on standard error, the project file as it was.
TEST_F(ProgramFaultsTest, APartThatCannotBeWrittenIsAFailedCommandAndSavesNothing) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    // A line on the furniture layer for the linear luminaire.
    std::string text = TestSupport::ReadFile(project);
    const std::string elements = "\"elements\": [";
    const std::string line = R"({"fields": {"begX": 1.0, "begY": 1.0, "endX": 3.0, "endY": 1.0}, "guid": ")" + Line +
                             R"(", "layer": 3, "storey": 0, "type": 19},)";
    text.insert(text.find(elements) + elements.size(), line);
    std::ofstream(project, std::ios::trunc) << text;
    const fs::path linear = temp.root / "linear.json";
    std::ofstream(linear) << R"({"files": [")" SOLVANE_TESTDATA_DIR
                             R"(/ies-external/cu-3.ies"], "dialogs": [{"dialog": 32660, "actions": [{"press": 22}]}]})";
    const std::string before = TestSupport::ReadFile(project);
    fs::create_directories(temp.root / "data");
    std::ofstream(temp.root / "data" / "Solvane Library") << "um arquivo onde a pasta deveria estar";
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"--command", "32511"}, "Solvane: Criar o objeto Observador UGR failed: APIERR_GENERAL (0x81060001)"},
        {{"--command", "32514", "--select", OfficeLamp + "," + CeilingSlab},
         "Solvane: Criar a peca da luminaria com operador failed: "},
        {{"--command", "32513", "--select", Line, "--answers", linear.string()},
         "Solvane: Criar a peca da luminaria linear failed: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", project.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Run(args);
        EXPECT_EQ(r.status, 1) << c.line << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_EQ(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_TRUE(TestSupport::ReadFile(project) == before) << c.line << ": the project is not saved";
    }
    EXPECT_EQ(TestSupport::ReadFile(temp.root / "data" / "Solvane Library"), "um arquivo onde a pasta deveria estar");
}

// An IES file whose every number is finite but beyond what the calculation holds (its intensities times every
// factor, its flux, efficacy, opening in millimetres or areas), or that writes a number in a form no IES file uses, is
// refused where it is read, naming the fields: status 1, that line alone, no part in the library, the project
// byte-identical.
TEST_F(ProgramFaultsTest, AnIesFileBeyondWhatTheCalculationHoldsIsRefusedAndWritesNothing) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const fs::path library = temp.root / "data" / "Solvane Library";
    const std::string none = "TILT=NONE\n";
    const std::string beyond = " passa de 7.85e+23, o maximo que o calculo comporta";
    const std::string beyondCd = " cd passa de 7.85e+23 cd, o maximo que o calculo comporta";
    const struct {
        std::string data; // from the TILT line on
        std::string says;
    } cases[] = {
        {none + "1 -1 1e150 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e10 1e10 1e10\n",
         "multiplicador de candela: 1e+150" + beyond},
        {none + "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n8e307 0 0\n", "valores de candela: 8e+307" + beyondCd},
        {none + "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n0x1p1023 0 0\n",
         "valor nao numerico \"0x1p1023\" em valores de candela"},
        {none + "1 -1 100 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e38 1e37 0\n", "valores de candela: 1e+38" + beyondCd},
        {"TILT=INCLUDE\n1\n3\n0 45 90\n1 1e30 1\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "fatores do TILT: 1e+30" + beyond},
        {none + "1 -1 1 3 1 1 2 0 0 0\n1e300 1 10\n0 45 90\n0\n1e10 80 50\n", "fator de reator: 1e+300" + beyond},
        {none + "1 -1 1e10 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n7.86e13 80 50\n",
         "valores de candela x multiplicador de candela: a intensidade de 7.86e+23" + beyondCd},
        {none + "1 1000 1 3 1 1 2 0 0 0\n1 1 1e-300\n0 45 90\n0\n1e10 80 50\n",
         "potencia de entrada: a eficacia (fluxo / potencia) nao e um numero finito"},
        {none + "1 1000 1 3 1 1 2 1e306 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura: a medida em milimetros nao e um numero finito"},
        {none + "1 1000 1 3 1 1 2 -1e200 -1e200 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura: a area da abertura nao e um numero finito"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path ies = temp.root / ("grande" + std::to_string(++n) + ".ies");
        std::ofstream(ies) << "IESNA:LM-63-2002\n[MANUFAC] Exemplo\n" << c.data;
        const fs::path answers = temp.root / ("respostas" + std::to_string(n) + ".json");
        std::ofstream(answers) << R"({"files": [")" << ies.string() << R"("]})";
        const auto r =
            Run({"run", project.string(), "--command", "32503", "--select", OfficeLamp, "--answers", answers.string()});
        EXPECT_EQ(r.status, 1) << c.says << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "Solvane: O arquivo IES foi recusado: " + c.says + "\n") << r.out;
        EXPECT_TRUE(TestSupport::ReadFile(project) == before) << c.says;
        EXPECT_TRUE(!fs::exists(library) || fs::is_empty(library)) << c.says;
    }
}

// An IES file whose light is negative (a candela value, the multiplier, the ballast factor, a TILT factor), which
// would calculate to 0 lx as if the luminaire were dark, or whose TILT data or opening Radiance's converter cannot make
// into its light (TILT data of one angle or of a geometry it does not know, an opening of a width alone), which would
// end in the converter's cryptic first line ("no lamp type", "bad number of dimensions"): adding it to an object and
// importing it with a model both refuse it where it is read, naming the field, and write nothing.
TEST_F(ProgramFaultsTest, AnIesFileWithNegativeLightOrAShapeRadianceCannotConvertIsRefusedAndWritesNothing) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const fs::path library = temp.root / "data" / "Solvane Library";
    const fs::path box = temp.root / "caixa.obj";
    std::ofstream(box) << "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                          "v -0.1 -0.1 0.05\nv 0.1 -0.1 0.05\nv 0.1 0.1 0.05\nv -0.1 0.1 0.05\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    const std::string negative = " e negativo, o calculo nao aceita luz negativa";
    const std::string header = "1 -1 1 3 1 1 2 0.2 0.2 0\n1 1 10\n";
    const struct {
        std::string data; // from the TILT line on
        std::string says;
    } cases[] = {
        {"TILT=NONE\n1 -1 -1 3 1 1 2 0.2 0.2 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "multiplicador de candela: -1" + negative},
        {"TILT=NONE\n" + header + "0 45 90\n0\n100 -80 50\n", "valores de candela: -80 cd" + negative},
        {"TILT=NONE\n1 -1 1 3 1 1 2 0.2 0.2 0\n-1 1 10\n0 45 90\n0\n100 80 50\n", "fator de reator: -1" + negative},
        {"TILT=INCLUDE\n1\n3\n0 45 90\n1 1 -0.25\n" + header + "0 45 90\n0\n100 80 50\n",
         "fatores do TILT: -0.25" + negative},
        {"TILT=INCLUDE\n1\n1\n0\n1\n" + header + "0 45 90\n0\n100 80 50\n",
         "angulos do TILT: 1 angulo(s); o Radiance converte a partir de 2"},
        {"TILT=INCLUDE\n5\n2\n0 90\n1 1\n" + header + "0 45 90\n0\n100 80 50\n",
         "geometria do TILT: 5, que o Radiance nao converte (1, 2 ou 3)"},
        {"TILT=NONE\n1 -1 1 3 1 1 2 0.2 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n",
         "largura, comprimento e altura: 0.2, 0 e 0 nao formam uma abertura que o Radiance converta"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path ies = temp.root / ("recusada" + std::to_string(++n) + ".ies");
        std::ofstream(ies) << "IESNA:LM-63-2002\n[MANUFAC] Exemplo\n" << c.data;
        const fs::path toObject =
            WriteAnswers("objeto" + std::to_string(n) + ".json", R"({"files": [")" + ies.string() + R"("]})");
        const fs::path withModel = WriteAnswers("modelo" + std::to_string(n) + ".json",
                                                R"({"files": [")" + box.string() + R"(", ")" + ies.string() + R"("]})");
        for (const auto& args :
             {std::vector<std::string>{"--command", "32503", "--select", OfficeLamp, "--answers", toObject.string()},
              std::vector<std::string>{"--command", "32504", "--answers", withModel.string()}}) {
            std::vector<std::string> run{"run", project.string()};
            run.insert(run.end(), args.begin(), args.end());
            const auto r = Run(run);
            EXPECT_EQ(r.status, 1) << c.says << " " << args[1] << "\n" << r.out << r.err;
            EXPECT_EQ(r.err, "Solvane: O arquivo IES foi recusado: " + c.says + "\n") << args[1] << "\n" << r.out;
            EXPECT_TRUE(TestSupport::ReadFile(project) == before) << c.says << " " << args[1];
            EXPECT_TRUE(!fs::exists(library) || fs::is_empty(library)) << c.says << " " << args[1];
        }
    }
}

// A project whose luminaire parts carry negative light (a part written before it was refused, a value typed in the
// parameter list: the multiplier, the maintenance factor, the dimming), or a shape Radiance cannot convert, never
// calculates to 0 lx as if the luminaire were dark, nor ends in Radiance's first line. Each such luminaire is left out
// with a line naming it and the field: when none is left the calculation stops (status 1, nothing drawn, the project as
// it was, the alert saying they were left out for their values); otherwise the others are calculated, the dialog
// counting only them. The UGR table of a selected one with negative light names it the same way and draws nothing; of
// the dimming it reads only the initial flux, from 0 to 1. A dimming of 0 is the user switching the luminaire off, and
// is calculated.
TEST_F(ProgramFaultsTest, LuminairesWithNegativeLightAreLeftOutNamedNeverCalculatedDark) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const auto changeLuminaires = [&](const std::function<void(std::size_t, Host::Value&)>& change) {
        return WriteSampleLuminaires(project, change);
    };
    const auto set = [](Host::Value& params, const std::string& name, double value) {
        for (Host::Value& p : params.MutableArray())
            if (p["name"].AsString() == name)
                p["value"] = value;
    };
    const std::string refused = " e negativo, o calculo nao aceita luz negativa";

    const std::vector<std::string> all =
        changeLuminaires([&](std::size_t, Host::Value& params) { set(params, "kdCandelaMultiplier", -1); });
    ASSERT_EQ(all.size(), 10u);
    const std::string before = TestSupport::ReadFile(project);
    const auto none = Run({"run", project.string(), "--command", "32505"});
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_EQ(none.err.rfind("Solvane: Nenhuma luminaria entra no calculo: as 10 luminaria(s) Solvane ligada(s) "
                             "ficaram de fora por valores fora da faixa ou luz negativa",
                             0),
              0u)
        << none.err;
    for (const std::string& guid : all)
        EXPECT_NE(none.out.find("Solvane: luminaria " + guid + " ignorada: kdCandelaMultiplier: -1" + refused + "\n"),
                  std::string::npos)
            << guid << "\n"
            << none.out;
    EXPECT_NE(none.out.find("Solvane: 10 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo\n"),
              std::string::npos);
    EXPECT_EQ(none.out.find(" lx"), std::string::npos) << none.out;
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
    // The UGR table reads the photometry's light: it names the selected luminaire and draws nothing.
    const auto refusedUgr = Run({"run", project.string(), "--command", "32510", "--select", all[0]});
    EXPECT_EQ(refusedUgr.status, 1) << refusedUgr.out << refusedUgr.err;
    EXPECT_EQ(refusedUgr.err, "Solvane: Nenhuma luminaria selecionada entra na tabela UGR: SV-DL-25 ficou de fora - "
                              "kdCandelaMultiplier: -1" +
                                  refused + ".\n");
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);

    const std::vector<std::string> some = changeLuminaires([&](std::size_t i, Host::Value& params) {
        if (i == 0)
            set(params, "kdDimming", -0.5);
        else if (i == 1)
            set(params, "kdMaintenanceFactor", -1);
        else if (i == 2)
            set(params, "kdDimming", 0);
    });
    // The UGR table rates the luminaire at full emission: of the dimming it reads only its initial flux, 0 to 1.
    const auto ugr = Run({"run", project.string(), "--command", "32510", "--select", some[0]});
    EXPECT_EQ(ugr.status, 0) << ugr.out << ugr.err;
    EXPECT_NE(ugr.out.find("Solvane: SV-DL-25: kdDimming -0.5 lido como 0 (a dimerizacao vai de 0 a 1) - 1 "
                           "luminaria(s)\n"),
              std::string::npos)
        << ugr.out;
    EXPECT_NE(ugr.out.find("Tabela UGR (metodo tabular CIE 117, espacamento 0,25 H, fluxo inicial 0 lm)"),
              std::string::npos)
        << ugr.out;

    // The work plane alone, with the quick study's engine: the lines, not the light, are what is looked at.
    const fs::path quick =
        WriteAnswers("rapido.json", R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 14, "check": false},
            {"press": 33}, {"press": 34}]}, {"dialog": 32650, "actions": [{"item": 4, "select": 1}, {"press": 31}]}]})");
    const auto calculated = Run({"run", project.string(), "--command", "32505", "--answers", quick.string()});
    EXPECT_EQ(calculated.status, 0) << calculated.out << calculated.err;
    for (const std::string& line :
         {"Solvane: luminaria " + some[0] + " ignorada: kdDimming: -0.5" + refused + "\n",
          "Solvane: luminaria " + some[1] + " ignorada: kdMaintenanceFactor: -1" + refused + "\n",
          std::string("Solvane: 2 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo\n"),
          std::string("2 zona(s) e 8 luminaria(s) Solvane ligada(s)")})
        EXPECT_NE(calculated.out.find(line), std::string::npos) << line << "\n" << calculated.out;
    EXPECT_EQ(calculated.out.find(some[2]), std::string::npos) << "a dimming of 0 is calculated, dark";

    // A part whose opening Radiance cannot lay out is left out the same way; a round opening of the 1995 form (its
    // diameter in the width, a height) is calculated.
    const std::vector<std::string> shapes = changeLuminaires([&](std::size_t i, Host::Value& params) {
        if (i == 0) {
            set(params, "kdWidth", 0.2);
            set(params, "kdLength", 0);
        } else if (i == 1) {
            set(params, "kdWidth", -0.2);
            set(params, "kdLength", 0);
            set(params, "kdHeight", 0.05);
        }
    });
    const auto shaped = Run({"run", project.string(), "--command", "32505", "--answers", quick.string()});
    EXPECT_EQ(shaped.status, 0) << shaped.out << shaped.err;
    for (const std::string& line :
         {"Solvane: luminaria " + shapes[0] +
              " ignorada: kdWidth, kdLength e kdHeight: 0.2, 0 e 0 nao formam uma abertura que o Radiance converta\n",
          std::string("Solvane: 1 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo\n"),
          std::string("2 zona(s) e 9 luminaria(s) Solvane ligada(s)")})
        EXPECT_NE(shaped.out.find(line), std::string::npos) << line << "\n" << shaped.out;
    EXPECT_EQ(shaped.out.find(shapes[1]), std::string::npos) << "the round opening is calculated";
}

// An import from a model that fails (an IES file that does not exist, is malformed or is refused as read; faces that
// weld away, a block named "." or "..", a NUL in an identification text, a disk that fills up under the part) takes
// back all it did: status 1, its alert alone, the project file byte-identical, and the user's library as it was,
// byte for byte: no part, no folder, and a texture of the model's name that was there keeps its content. The same
// import that succeeds saves the project with its surface and its library folder, the model's texture in the
// library, and the saved project opens.
TEST_F(ProgramFaultsTest, AFailedImportFromAModelLeavesTheProjectAsItWas) {
    const fs::path project = temp.root / "p" / "projeto.json";
    fs::create_directories(project.parent_path());
    std::ofstream(project) << R"({"formato": "solvane-projeto", "versao": 1,
                                 "storeys": [{"index": 0, "level": 0.0, "name": "Térreo"}]})";
    const std::string before = TestSupport::ReadFile(project);
    const fs::path box = temp.root / "caixa.obj";
    std::ofstream(box) << "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                          "v -0.1 -0.1 0.05\nv 0.1 -0.1 0.05\nv 0.1 0.1 0.05\nv -0.1 0.1 0.05\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    // A real model whose one material carries an image: "SKP Texture" and SKP_Texture.png.
    const fs::path textured = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    // One triangle a nanometre across: it is read, and welds away to nothing.
    const fs::path speck = temp.root / "cisco.obj";
    std::ofstream(speck) << "v 0 0 0\nv 1e-9 0 0\nv 0 1e-9 0\nf 1 2 3\n";
    const std::string ies = SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies";
    std::ofstream(temp.root / "torto.ies") << "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 10\n0 45\n";
    std::ofstream(temp.root / "enorme.ies") << "IESNA:LM-63-2002\n[MANUFAC] Exemplo\nTILT=NONE\n"
                                               "1 1000 1e308 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n100 80 50\n";
    const fs::path data = temp.root / "data";
    const fs::path library = data / "Solvane Library";
    // The user's library from an earlier import: its image of the same name must survive every failure.
    const auto earlierLibrary = [&] {
        fs::remove_all(data);
        fs::create_directories(library / "Texturas SketchUp");
        std::ofstream(library / "Texturas SketchUp" / "SKP_Texture.png") << "a textura de uma importacao anterior";
    };
    earlierLibrary();
    const auto libraryBefore = Contents(data);
    const auto parts = [&] {
        std::size_t n = 0;
        if (fs::is_directory(library))
            for (const auto& e : fs::directory_iterator(library))
                n += e.path().extension() == ".gsm" ? 1 : 0;
        return n;
    };
    // The model and the IES file (the speck never gets as far as asking for it), and the placement dialog's answers
    // before its "Criar".
    const auto answers = [&](const std::string& name, const fs::path& model, const std::string& iesFile,
                             const std::string& actions) {
        const fs::path file = temp.root / (name + ".json");
        std::ofstream(file) << R"({"files": [")" << model.string() << "\""
                            << (model == speck ? "" : ", \"" + iesFile + "\"") << "]"
                            << (actions.empty() ? ""
                                                : R"(, "dialogs": [{"dialog": 32600, "actions": [)" + actions +
                                                      R"(, {"press": 35}]}])")
                            << "}";
        return file.string();
    };
    const std::string partFailed = "Solvane: criacao da library part da luminaria failed: ";
    const std::string refused = "Solvane: O arquivo IES foi recusado: ";
    struct Case {
        const char* what;
        fs::path model;
        std::string ies;
        std::string actions;
        rlim_t fileLimit; // 0: none
        std::string alert;
    };
    const Case cases[] = {
        {"faces that weld away", speck, ies, "", 0, "Solvane: a geometria de origem nao tem nenhum triangulo.\n"},
        {"an IES file that does not exist", textured, (temp.root / "sumiu.ies").string(), "", 0,
         "Solvane: Nao foi possivel ler o arquivo IES.\n"},
        {"a malformed IES file", textured, (temp.root / "torto.ies").string(), "", 0, refused},
        {"an IES file refused as read", textured, (temp.root / "enorme.ies").string(), "", 0, refused},
        {"a block named .", textured, ies, R"({"item": 11, "text": "."})", 0, partFailed},
        {"a block named ..", box, ies, R"({"item": 11, "text": ".."})", 0, partFailed},
        {"a NUL in the maker's name", box, ies, R"({"item": 39, "text": "Fabrica\u0000X"})", 0, partFailed},
        // The project and the model's image stay far below the limit; the part's parameters alone pass it.
        {"a disk that fills up under the part", box, ies, "", 64 * 1024, partFailed},
        {"a disk that fills up under the textured part", textured, ies, "", 40 * 1024, partFailed},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case from the same project and library, so that none passes or fails on what another left.
        std::ofstream(project, std::ios::trunc) << before;
        earlierLibrary();
        const std::string answered = answers("falha" + std::to_string(++n), c.model, c.ies, c.actions);
        const std::vector<std::string> args = {"run", project.string(), "--command", "32504", "--answers", answered};
        const auto r = [&] {
            if (c.fileLimit == 0)
                return Run(args);
            const TestSupport::FileSizeLimit limit(c.fileLimit);
            return Run(args);
        }();
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.rfind(c.alert, 0), 0u) << c.what << "\n" << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << c.what << "\n" << r.err;
        EXPECT_NE(r.out.find("Solvane: as superficies do modelo foram desfeitas"), std::string::npos) << c.what;
        EXPECT_TRUE(TestSupport::ReadFile(project) == before) << c.what << ": the project is not saved";
        EXPECT_TRUE(Contents(data) == libraryBefore) << c.what << ": the library is as it was";
        EXPECT_EQ(parts(), 0u) << c.what;
    }

    const auto r =
        Run({"run", project.string(), "--command", "32504", "--answers", answers("certo", textured, ies, "")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(parts(), 1u);
    const std::string saved = TestSupport::ReadFile(project);
    EXPECT_NE(saved.find("\"SKP Texture\""), std::string::npos) << "the model's surface is kept";
    EXPECT_NE(saved.find(library.string()), std::string::npos) << "and the library folder it was written into";
    const std::string image = TestSupport::ReadFile(library / "Texturas SketchUp" / "SKP_Texture.png");
    EXPECT_EQ(image.compare(1, 3, "PNG"), 0) << "the model's own image took the name";
    EXPECT_EQ(TestSupport::EntryCount(library / "Texturas SketchUp"), 1u) << "nothing held on the way is left";
    const auto view = Run({"view", project.string(), "--out", (temp.root / "certo.png").string()});
    EXPECT_EQ(view.status, 0) << view.err;
}

// The installation check whose test calculation cannot run (its working folder is a file) has not answered its
// question: status 1 with one line that says why, the project as it was.
TEST_F(ProgramFaultsTest, AnInstallationCheckWhoseTestCannotRunFails) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const fs::path solvane = temp.PrivateFolder() / "Solvane";
    fs::create_directories(solvane);
    fs::permissions(temp.PrivateFolder(), fs::perms::owner_all);
    fs::permissions(solvane, fs::perms::owner_all);
    std::ofstream(solvane / "teste_radiance") << "um arquivo onde a pasta de trabalho deveria estar";

    const auto r = Run({"run", project.string(), "--command", "32502"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Solvane: Teste do Radiance: FALHOU - "), std::string::npos) << r.out;
    EXPECT_EQ(
        r.err.rfind("Solvane: Verificacao do Radiance incompleta: o calculo de teste nao pode ser executado (", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("teste_radiance"), std::string::npos) << "the reason names the folder\n" << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
}

// Every control character a file can carry, C0 (carriage return and backspace among them), DEL, and C1 both as
// UTF-8 and as a lone byte, in a part's script (a text of several lines, where only tab and line feed pass) and in
// a file name quoted by a complaint (one line, where they are escaped too).
TEST_F(ProgramFaultsTest, EveryControlCharacterReachesTheTerminalEscaped) {
    struct Case {
        std::string raw;
        std::string severalLines; // as `solvane part` shows a script
        std::string oneLine;      // as a complaint quotes a file name
    };
    const auto hex = [](unsigned c, const std::string& prefix) {
        constexpr char digits[] = "0123456789ABCDEF";
        return prefix + digits[c >> 4] + digits[c & 0xF];
    };
    std::vector<Case> cases;
    for (unsigned c = 0; c < 0x20; ++c)
        cases.push_back({std::string(1, char(c)), hex(c, "\\x"), hex(c, "\\x")});
    cases[0x09] = {"\t", "\t", "\\x09"};
    cases[0x0A] = {"\n", "\n", "\\n"};
    cases[0x0D] = {"\r", "\\r", "\\r"};
    cases.push_back({"\x7F", "\\x7F", "\\x7F"});
    for (unsigned c = 0x80; c < 0xA0; ++c) {
        cases.push_back({std::string{char(0xC2), char(c)}, hex(c, "\\u00"), hex(c, "\\u00")});
        cases.push_back({std::string(1, char(c)), hex(c, "\\x"), hex(c, "\\x")});
    }
    ASSERT_EQ(cases.size(), 32u + 1u + 64u);

    // One script line per case, each character between marks that name it.
    std::string script, shown;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        script += "! " + std::to_string(i) + "[" + cases[i].raw + "]\n";
        shown += "! " + std::to_string(i) + "[" + cases[i].severalLines + "]\n";
    }
    HostLibrary::PartFile part;
    part.name = u"Controles";
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    (*list)[0].typeID = APIParT_Length;
    std::strcpy((*list)[0].name, "A");
    part.sections = {
        {HostLibrary::FourCC("2DSC"), 0, script},
        {HostLibrary::FourCC("PARD"), 0, HostLibrary::EncodeParameterSection(list, 1, 1, API_LibPartDetails{})}};
    HostDisposeAddPars(&list);
    const fs::path partFile = temp.root / "controles.gsm";
    std::string error;
    ASSERT_TRUE(HostLibrary::WritePartFile(partFile, part, error)) << error;
    const auto dump = Run({"part", partFile.string(), "2d"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find(shown), std::string::npos) << dump.out;
    EXPECT_TRUE(ShowsNoControl(dump.out, true)) << dump.out;

    // File names hold every case but NUL (C0 and DEL in one, C1 in another, within the length a name may have); a
    // complaint quotes them on one line.
    for (const auto& [first, last] : {std::pair<std::size_t, std::size_t>{1, 33}, {33, cases.size()}}) {
        std::string name = "nome", quoted = "nome";
        for (std::size_t i = first; i < last; ++i) {
            name += "[" + cases[i].raw + "]";
            quoted += "[" + cases[i].oneLine + "]";
        }
        const fs::path named = temp.root / (name + ".gsm");
        std::ofstream(named) << "nao e uma peca";
        ASSERT_TRUE(fs::exists(named)) << first;
        const auto complaint = Run({"part", named.string()});
        EXPECT_EQ(complaint.status, 1);
        EXPECT_NE(complaint.err.find(quoted + ".gsm"), std::string::npos) << complaint.err;
        EXPECT_EQ(Lines(complaint.err), 1u) << complaint.err;
        EXPECT_TRUE(ShowsNoControl(complaint.err, false)) << complaint.err;
    }
}

// A calculation that fills the disk of its working folder (a tmpfs as TMPDIR, the logs on it too) fails with one
// alert that names the folder and that the run took all that was free (a write found no room, whenever the space was
// last looked at), frees the space (saying so) and leaves the project as it was; the next calculation, one that fits,
// runs. Four rtrace processes each probe 1 024 points' views at once, some 10 MB each; two fit.
TEST_F(ProgramFaultsTest, ACalculationThatFillsTheDiskSaysWhereLeavesNothingAndTheNextRuns) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    const fs::path mount = temp.root / "disco";
    fs::create_directories(mount);
    const auto processes = [&](int count) {
        return WriteAnswers("motor.json", R"({"dialogs": [{"dialog": 32650, "actions": [{"item": 7, "check": true},
            {"item": 27, "value": )" + std::to_string(count) +
                                              R"(}, {"press": 31}]}]})");
    };
    const auto check = [&] {
        const std::vector<std::string> env = {"TMPDIR=" + mount.string()};
        const fs::path solvane = mount / ("solvane-" + std::to_string(::geteuid())) / "Solvane";
        const fs::path work = solvane / "calculo";
        EXPECT_EQ(Run({"run", project.string(), "--command", "32508", "--answers", processes(4).string()}, env).status,
                  0);
        const auto full = Run({"run", project.string(), "--command", "32505"}, env);
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        const std::string says = "; sem espaco em disco na pasta de trabalho " + work.string() +
                                 ": o calculo chegou a ocupar 28.0 MB dos 28.0 MB livres quando comecou";
        EXPECT_EQ(full.err.rfind("Solvane: O calculo falhou: ", 0), 0u) << full.err;
        EXPECT_NE(full.err.find(says), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("; os arquivos do calculo foram apagados para liberar o espaco"), std::string::npos)
            << full.err;
        EXPECT_NE(full.err.find("\nArquivos em: " + work.string()), std::string::npos) << full.err;
        EXPECT_NE(TestSupport::ReadFile(solvane / "relatorio.txt").find(says), std::string::npos)
            << "the report file, on the same disk, has the alert";
        EXPECT_EQ(TestSupport::EntryCount(work), 0u);
        EXPECT_TRUE(TestSupport::ReadFile(project) == before);

        EXPECT_EQ(Run({"run", project.string(), "--command", "32508", "--answers", processes(2).string()}, env).status,
                  0);
        const auto next = Run({"run", project.string(), "--command", "32505"}, env);
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_NE(next.out.find("calculo concluido"), std::string::npos) << next.out;
        return !::testing::Test::HasFailure();
    };
    std::string why;
    const TestSupport::TmpfsRun run = TestSupport::RunInSmallTmpfs(mount, 28u << 20, check, why);
    ASSERT_NE(run, TestSupport::TmpfsRun::CannotMount) << "no tmpfs for the test: " << why;
    EXPECT_EQ(run, TestSupport::TmpfsRun::Passed);
}

// A calculation that fails leaves its files where its alert says, for the user to look into (the next one clears them
// as it starts).
TEST_F(ProgramFaultsTest, AFailedCalculationLeavesItsFilesWhereItsAlertSays) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const fs::path work = temp.PrivateFolder() / "Solvane" / "calculo";
    const auto failed =
        Run({"run", project.string(), "--command", "32505"}, {"SOLVANE_ADDON=" + AddOnWithFailingRtrace().string()});
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_EQ(failed.err.rfind("Solvane: O calculo falhou: ", 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find("rtrace terminou com erro 1: rtrace: falha simulada\nArquivos em: " + work.string()),
              std::string::npos)
        << failed.err;
    for (const char* name : {"materials.rad", "geometry.rad", "sensors.pts", "scene.oct"})
        EXPECT_TRUE(fs::is_regular_file(work / name)) << name;
}

// A TMPDIR in which another user may rename what is there (writable by others, no sticky bit) is refused before the
// calculation takes a folder in it: held as its first rtrace starts, the other user could rename the private folder
// and put in its place one whose "Solvane/calculo" leads to a folder of the user's.
TEST_F(ProgramFaultsTest, ATemporaryFolderOthersMayRenameInIsRefusedAndTheUsersFilesStay) {
    const fs::path project = CopyCalculable(temp.root / "p" / "projeto.json");
    const std::string before = TestSupport::ReadFile(project);
    MakeOutside();
    const fs::path open = temp.root / "aberta", own = open / ("solvane-" + std::to_string(::geteuid()));
    fs::create_directories(open);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const Started started = Start({"run", project.string(), "--command", "32505"},
                                  {"TMPDIR=" + open.string(), "SOLVANE_ADDON=" + AddOnWithFailingRtrace().string(),
                                   "SOLVANE_TEST_STEP=started rtrace:stop"});
    ASSERT_GT(started.pid, 0);
    // Only a run that took the folder reaches its rtrace.
    if (TestSupport::WaitUntilStopped(started.pid)) {
        fs::rename(own, open / "renomeada");
        fs::create_directories(own / "Solvane");
        fs::create_directory_symlink(temp.root / "fora", own / "Solvane" / "calculo");
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        }
        ::kill(started.pid, SIGCONT);
    }
    const auto refused = Finish(started);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("pasta de trabalho recusada: pasta temporária insegura " + open.string() +
                               ": pode ser alterada por outros usuários (sem o bit sticky)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Arquivos em:"), std::string::npos) << "no folder holds a file of a refused run";
    ExpectOutsideUntouched("a TMPDIR open to others");
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(TestSupport::ReadFile(project) == before);
}

} // namespace
