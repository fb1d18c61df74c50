#include "project/ProjectFile.hpp"
#include "Support/Files.hpp"
#include "Support/LargeProject.hpp"
#include "Support/TempEnv.hpp"
#include "Support/Unprivileged.hpp"
#include "api/Undo.hpp"
#include "platform/AtomicFile.hpp"
#include "project/Json.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Fixture = Host::Fixture;

namespace {

class ProjectFileTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::SeedGuids(11);
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "1º pavimento");
        Fixture::SetCurrentStorey(1);
        auto layer = Fixture::AddLayer("Solvane - Isolux", 0x1);
        Fixture::ElementSpec zone;
        zone.type = API_ZoneID;
        zone.storey = 1;
        zone.layer = layer;
        zone.fields["name"] = "Escritório";
        zone.fields["height"] = 2.8;
        zone.memo["polygon"]["coords"] = Host::Value::Array{Host::Value::Array{0.0, 0.0}};
        auto z = Fixture::AddElement(zone);
        auto section = Fixture::AddDatabase(APIWind_SectionID, "Corte A", z);
        Fixture::AddSectionElement(z, section);
        Fixture::SetCurrentWindow(APIWind_SectionID, section);
        Fixture::Select({z});
        Host::TheProject().moduleData["Texto"] = {1, 0x5757, {'a', 'b'}};
        Host::TheProject().moduleData["Binario"] = {2, 0, {0, 255, 1}};
        Host::TheProject().areas["library"]["folders"] = Host::Value::Array{"Solvane Library"};
    }
    TestSupport::TempEnv temp;
};

TEST_F(ProjectFileTest, SaveAndOpenRoundTrip) {
    const std::string before = Fixture::ProjectJson();
    auto file = temp.root / "projeto.json";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    EXPECT_EQ(TestSupport::ReadFile(file), before);
    Fixture::NewProject();
    ASSERT_TRUE(Host::ProjectFile::Open(file, error)) << error;
    EXPECT_EQ(Fixture::ProjectJson(), before);
    EXPECT_EQ(Host::TheProject().moduleData["Binario"].bytes, (std::vector<std::uint8_t>{0, 255, 1}));
    EXPECT_EQ(Host::TheProject().currentWindow.typeID, APIWind_SectionID);
}

TEST_F(ProjectFileTest, ALargeProjectOpensAndSavesAsItWas) {
    // Larger than one written piece, with luminaires' parameter lists, sections and worksheets.
    const auto file = temp.root / "grande.json";
    ASSERT_TRUE(TestSupport::WriteLargeProject(file, TestSupport::LargeProjectKind::Elements, 3 << 20,
                                               SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json"));
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Open(file, error)) << error;
    EXPECT_GT(Host::TheProject().model.elements.size(), 500u);
    const auto saved = temp.root / "salvo.json";
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), saved, error)) << error;
    EXPECT_TRUE(TestSupport::ReadFile(saved) == TestSupport::ReadFile(file));
}

TEST_F(ProjectFileTest, AnElementDeletedAfterItWasSelectedLeavesTheSavedSelection) {
    Fixture::ElementSpec object;
    object.type = API_ObjectID;
    const API_Guid gone = Fixture::AddElement(object);
    const API_Guid kept = Fixture::AddElement(object);
    Fixture::Select({gone, kept});
    ASSERT_EQ(HostCallUndoableCommand("apagar", [&] { return HostDeleteElements({gone}); }), NoError);
    auto file = temp.root / "projeto.json";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    Fixture::NewProject();
    ASSERT_TRUE(Host::ProjectFile::Open(file, error)) << error;
    EXPECT_EQ(Host::TheProject().selection, std::vector<API_Guid>{kept});
}

TEST_F(ProjectFileTest, FailedSaveLeavesTheOldFileWhole) {
    auto file = temp.root / "projeto.json";
    std::ofstream(file) << "antigo";
    // A file-size limit makes the write fail half-way, as a full disk would (and works for root too).
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    bool saved = Host::ProjectFile::Save(Host::TheProject(), file, error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("não foi possível gravar"), std::string::npos) << error;
    EXPECT_EQ(TestSupport::ReadFile(file), "antigo");
    std::size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(temp.root))
        entries += e.path().filename().string().rfind(".projeto", 0) == 0;
    EXPECT_EQ(entries, 0u); // no temporary file left behind
}

// A project the reader would refuse is never written: a number with no form in the file, or an element field of a
// kind the reader does not take, fails the save with one line naming it, and the file saved before stays as it was.
TEST_F(ProjectFileTest, ASaveNeverWritesWhatOpeningRefuses) {
    const auto file = temp.root / "projeto.json";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    const std::string saved = TestSupport::ReadFile(file);
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The Zone, the first element written.
    const auto zone = [] { return Host::FindElement(Host::TheProject().selection.front()); };
    using Array = Host::Value::Array;
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string line;
    };
    const Case cases[] = {
        {"an angle overflowed to infinity", [&] { zone()->fields["angle"] = inf; },
         "elements[0].fields.angle: deve ser um número finito"},
        {"a height that is no number", [&] { zone()->fields["height"] = nan; },
         "elements[0].fields.height: deve ser um número finito"},
        {"flags as text", [&] { zone()->fields["flags"] = "abc"; },
         "elements[0].fields.flags: deve ser um número inteiro"},
        {"x as text", [&] { zone()->fields["x"] = "abc"; }, "elements[0].fields.x: deve ser um número"},
        {"a name that is a number", [&] { zone()->fields["name"] = 12; }, "elements[0].fields.name: deve ser um texto"},
        {"a colour that is a number", [&] { zone()->fields["lightColor"] = 5; },
         "elements[0].fields.lightColor: deve ser uma lista"},
        {"a surface index beyond 32 bits", [&] { zone()->fields["surface"] = 1e300; },
         "elements[0].fields.surface: deve ser um número inteiro"},
        {"a coordinate in a list", [&] { zone()->fields["begX"] = Array{1}; },
         "elements[0].fields.begX: deve ser um número"},
        {"a mesh vertex of text", [&] { zone()->fields["mesh3d"]["vertices"] = Array{Array{"a"}}; },
         "elements[0].fields.mesh3d.vertices[0]: deve ser uma lista de 2 ou 3 números"},
        {"an outline corner at infinity",
         [&] {
             zone()->memo["polygon"]["coords"] = Array{Array{-inf, 0.0}};
         },
         "elements[0].memo.polygon.coords[0][0]: deve ser um número finito"},
        // What the elements refer to, as the reader checks it.
        {"an element on a layer the project does not have", [&] { zone()->head.layer = 99; },
         "elements[0].layer: o elemento " + Host::TheProject().selection.front().ToString() +
             " está numa camada que não existe"},
        {"an element on a storey the project does not have", [&] { zone()->head.floorInd = 7; },
         "elements[0].storey: não há pavimento com esse índice"},
        {"an element of no known type", [&] { zone()->head.typeID = 999; },
         "elements[0].type: tipo de elemento desconhecido 999"},
        {"a plan scale beyond the reader's range", [] { Host::TheProject().floorPlanScale = 2000000; },
         "floorPlanScale: fora do intervalo 1 a 1000000"},
        {"a section's scale of 0", [] { Host::TheProject().databases.front().drawingScale = 0; },
         "databases[0].drawingScale: fora do intervalo 1 a 1000000"},
        {"an attribute's fields as a list", [] { Host::TheProject().model.attributes.front().fields = Array{1}; },
         "attributes[0].fields: deve ser um objeto"},
        {"the areas as a list", [] { Host::TheProject().areas = Array{1}; }, "areas: deve ser um objeto"},
        {"a storey level", [] { Host::TheProject().storeys[1].level = inf; },
         "storeys[1].level: deve ser um número finito"},
        // Numbers the reader takes unchecked: the writer itself refuses them.
        {"an attribute's field", [] { Host::TheProject().model.attributes.front().fields["penWeight"] = nan; },
         "um número do projeto não é finito"},
        {"a number an area keeps", [] { Host::TheProject().areas["library"]["scale"] = -inf; },
         "um número do projeto não é finito"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.damage();
        error.clear();
        EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), file, error));
        EXPECT_EQ(error, "não foi possível gravar o projeto " + file.string() + " (" + c.line + ")");
        EXPECT_EQ(TestSupport::ReadFile(file), saved);
    }
    std::size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(temp.root))
        entries += e.path().filename().string().rfind(".projeto", 0) == 0;
    EXPECT_EQ(entries, 0u); // no temporary file left behind
}

// The reader takes values nested up to 200 levels below the document: a save never writes deeper. A value stored in
// the tool defaults sits one level deeper than the same value in an element's fields, so each place has its own edge,
// and one level past it fails the save, naming where, with the file saved before left whole.
TEST_F(ProjectFileTest, ASaveNeverNestsDeeperThanTheReaderTakes) {
    const auto file = temp.root / "projeto.json";
    const auto nested = [](int levels) {
        Host::Value v = 0;
        for (int i = 0; i < levels; ++i)
            v = Host::Value::Array{v};
        return v;
    };
    struct Case {
        const char* what;
        std::function<Host::Value&()> place;
        int deepest; // levels of lists around the number that still open
        const char* path;
    };
    const Case cases[] = {
        {"tool defaults",
         []() -> Host::Value& { return Host::TheProject().areas["toolDefaults"]["17"]["fields"]["zz"]; }, 195,
         "areas.toolDefaults.17.fields.zz[0][0]"},
        {"element fields",
         []() -> Host::Value& { return Host::FindElement(Host::TheProject().selection.front())->fields["zz"]; }, 196,
         "elements[0].fields.zz[0][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.place() = nested(c.deepest);
        std::string error;
        ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
        Host::Project reopened;
        ASSERT_TRUE(Host::ProjectFile::Read(file, reopened, error)) << error;
        const std::string saved = TestSupport::ReadFile(file);

        c.place() = nested(c.deepest + 1);
        EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), file, error));
        EXPECT_EQ(error.rfind("não foi possível gravar o projeto " + file.string() + " (" + c.path, 0), 0u) << error;
        EXPECT_NE(error.find("...: aninhamento profundo demais (mais de 200 níveis))"), std::string::npos) << error;
        EXPECT_LT(error.size(), 300u);
        EXPECT_TRUE(TestSupport::ReadFile(file) == saved);
        ASSERT_TRUE(Host::ProjectFile::Read(file, reopened, error)) << error;
    }
    for (auto& e : std::filesystem::directory_iterator(temp.root))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path(); // no temporary file left
}

// The reader opens files of at most 512 MiB: a project whose text would be larger is not written, and the file saved
// before stays and opens. Deep lists make that much text of a project small in memory: each empty list is a line of
// its own, indented by its depth.
TEST_F(ProjectFileTest, ASaveNeverWritesMoreThanTheReaderOpens) {
    const auto file = temp.root / "projeto.json";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    const std::string saved = TestSupport::ReadFile(file);
    Host::Value pad = Host::Value::Array(1000, Host::Value::MakeArray());
    for (int level = 0; level < 180; ++level)
        pad = Host::Value::Array{pad};
    const std::size_t perElement = Host::Json::Write(pad).size() + 1000 * 2 * 3; // written three levels deeper
    const std::size_t count = (std::size_t(512) << 20) / perElement + 1;
    Fixture::ElementSpec object;
    object.type = API_ObjectID;
    object.fields["pad"] = pad;
    for (std::size_t i = 0; i < count; ++i)
        Fixture::AddElement(object);

    EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), file, error));
    EXPECT_EQ(error, "não foi possível gravar o projeto " + file.string() +
                         " (arquivo grande demais: o projeto passaria de 512 MiB, o maior que se pode abrir)");
    EXPECT_TRUE(TestSupport::ReadFile(file) == saved);
    for (auto& e : std::filesystem::directory_iterator(temp.root))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path(); // no temporary file left
    Fixture::NewProject();
    EXPECT_TRUE(Host::ProjectFile::Open(file, error)) << error;
}

TEST_F(ProjectFileTest, BadInputGivesOneClearErrorAndChangesNothing) {
    const std::string good = Fixture::ProjectJson();
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{", "linha 1, coluna 2"},
        {"[]", "projeto: deve ser um objeto"},
        {with("solvane-projeto", "outro"), "formato"},
        {with("\"versao\": 1", "\"versao\": 9"), "versao: fora do intervalo"},
        {with("\"storeys\"", "\"pisos\""), "campo desconhecido \"pisos\""},
        {with("\"currentStorey\": 1", "\"currentStorey\": 5"), "currentStorey"},
        {with("\"type\": 17", "\"type\": \"zona\""), "elements[0].type: deve ser um número inteiro"},
        {with("\"layer\": 1", "\"layer\": 4"), "camada que não existe"},
        {with("\"type\": 17", "\"type\": 999"), "elements[0].type: tipo de elemento desconhecido 999"},
        {with("\"height\": 2.8", "\"height\": \"zero\""), "elements[0].fields.height: deve ser um número"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"begX\": \"zero\""), "fields.begX: deve ser um número"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"libInd\": 1.5"), "fields.libInd: deve ser um número inteiro"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"mirrored\": 1"), "fields.mirrored: deve ser true ou false"},
        {with("\"name\": \"Escritório\"", "\"name\": 7"), "fields.name: deve ser um texto"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"lightColor\": [1, 1]"), "fields.lightColor: deve ser uma lista"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"height\": 3"), "repetido"},
        {with("\"selection\": [", "\"selection\": [\"0-0\", "), "selection[0]: GUID inválido"},
        {with("\"base64\": \"AP8B\"", "\"base64\": \"A*8B\""), "base64 inválido"},
        // Coordinates that are no numbers would be read as 0 and the element calculated somewhere else.
        {with("\"coords\": [", "\"coords\": [[\"a\", \"b\"], "),
         "elements[0].memo.polygon.coords[0][0]: deve ser um número"},
        {with("\"coords\": [", "\"coords\": [\"a\", "),
         "elements[0].memo.polygon.coords[0]: deve ser uma lista de 2 ou 3 números"},
        {with("\"coords\": [", "\"coords\": [[1], "), "memo.polygon.coords[0]: deve ser uma lista de 2 ou 3 números"},
        {with("\"coords\": [", "\"coords\": [[1, 2, 3, 4], "), "memo.polygon.coords[0]: deve ser uma lista"},
        {with("\"coords\": [", "\"coords\": [[0, 0, null], "), "memo.polygon.coords[0][2]: deve ser um número"},
        {with("\"coords\": [", "\"pends\": [0, \"x\"], \"coords\": ["),
         "memo.polygon.pends[1]: deve ser um número inteiro"},
        {with("\"coords\": [", "\"parcs\": [[0, 1, \"meia volta\"]], \"coords\": ["),
         "memo.polygon.parcs[0][2]: deve ser um número"},
        {with("\"polygon\": {", "\"body\": {\"vertices\": [[1, 2, \"z\"]]}, \"polygon\": {"),
         "elements[0].memo.body.vertices[0][2]: deve ser um número"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"mesh3d\": {\"vertices\": [[0, 0, true]]}"),
         "elements[0].fields.mesh3d.vertices[0][2]: deve ser um número"},
        {with("\"height\": 2.8", "\"height\": 2.8, \"mesh3d\": [{\"vertices\": [[0, \"y\", 0]]}]"),
         "elements[0].fields.mesh3d[0].vertices[0][1]: deve ser um número"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Fixture::LoadProjectJson(c.text, error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.expected << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(Fixture::ProjectJson(), good);
    }
}

// A name or value the file holds is quoted only as far as its start: quoted whole, a key of a megabyte would make the
// error line a megabyte long.
TEST_F(ProjectFileTest, AnErrorQuotesOnlyTheStartOfAHugeKeyOrValue) {
    const std::string good = Fixture::ProjectJson();
    const std::string huge(1 << 20, 'k');
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const std::pair<std::string, std::string> cases[] = {
        {with("\"storeys\"", "\"" + huge + "\": 1, \"storeys\""), "campo desconhecido \"kkk"},
        {with("\"selection\": [", "\"selection\": [\"" + huge + "\", "), "selection[0]: GUID inválido \"kkk"},
        {with("\"height\": 2.8", "\"" + huge + "\": 1, \"" + huge + "\": 2, \"height\": 2.8"), "campo \"kkk"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(Fixture::LoadProjectJson(text, error)) << expected;
        EXPECT_NE(error.find(expected), std::string::npos) << expected << " -> " << error.substr(0, 300);
        EXPECT_LT(error.size(), 1000u) << expected;
        EXPECT_NE(error.find("cortado"), std::string::npos) << error.substr(0, 300);
        EXPECT_EQ(Fixture::ProjectJson(), good);
    }
}

TEST_F(ProjectFileTest, OpenReportsMissingAndBrokenFiles) {
    std::string error;
    const std::string before = Fixture::ProjectJson();
    EXPECT_FALSE(Host::ProjectFile::Open(temp.root / "nada.json", error));
    EXPECT_NE(error.find("nada.json"), std::string::npos);
    auto broken = temp.root / "quebrado.json";
    std::ofstream(broken) << "{\"formato\": \"solvane-projeto\",\n \"versao\": 1,\n \"elements\": [}";
    EXPECT_FALSE(Host::ProjectFile::Open(broken, error));
    EXPECT_NE(error.find("linha 3"), std::string::npos) << error;
    EXPECT_EQ(Fixture::ProjectJson(), before);
}

TEST_F(ProjectFileTest, SavingThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
    auto real = temp.root / "real" / "projeto.json";
    std::filesystem::create_directories(real.parent_path());
    std::ofstream(real) << "antigo";
    auto link = temp.root / "projeto.json";
    std::filesystem::create_symlink("real/projeto.json", link);
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), link, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TestSupport::ReadFile(real), Fixture::ProjectJson());

    // A link that leads nowhere is refused rather than replaced.
    auto dangling = temp.root / "perdido.json";
    std::filesystem::create_symlink("nao-existe/projeto.json", dangling);
    EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), dangling, error));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(ProjectFileTest, APipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
    auto fifo = temp.root / "projeto.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An open that waited for a writer would wait here for good: no writer ever comes.
    std::string error;
    EXPECT_FALSE(Host::ProjectFile::Open(fifo, error));
    EXPECT_NE(error.find("não é um arquivo comum"), std::string::npos) << error;
}

TEST_F(ProjectFileTest, OnlyWritableRegularFilesAreReplaced) {
    auto fifo = temp.root / "fila.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto folder = temp.root / "pasta.json";
    std::filesystem::create_directory(folder);
    // A device node of the test's own (where the system allows one), reached through a link: a faulty save must
    // never be able to replace a real device.
    auto node = temp.root / "nulo";
    const bool haveDevice = ::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    auto device = temp.root / "nulo.json";
    std::filesystem::create_symlink(haveDevice ? node : fifo, device);
    auto readOnly = temp.root / "fechado.json";
    std::ofstream(readOnly) << "antigo";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    for (const auto& target : {fifo, folder, device, readOnly}) {
        std::string error;
        EXPECT_FALSE(Host::ProjectFile::Save(Host::TheProject(), target, error)) << target;
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveDevice) {
        ASSERT_EQ(::stat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(TestSupport::ReadFile(readOnly), "antigo");
    for (auto& e : std::filesystem::directory_iterator(temp.root))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path(); // no temporary file left
}

// A save killed half-way leaves its temporary file, which the next save of the same file removes; it removes nothing
// else: not a user's files named like temporaries (".projeto.json.backup", the six characters of a plain temporary
// name, a name of this program's form with a wrong check), not the temporary of a save still running (it holds a
// lock), nor one of another file's saves.
TEST_F(ProjectFileTest, SaveKeepsTheModeAndRemovesOnlyLeftoversOfItsOwnKilledSaves) {
    auto file = temp.root / "projeto.json";
    std::ofstream(file) << "antigo";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    const auto names = [&] {
        std::set<std::string> left;
        for (auto& e : std::filesystem::directory_iterator(temp.root))
            left.insert(e.path().filename().string());
        return left;
    };
    // Saves killed while writing, of this file and of another: each leaves one new file.
    std::vector<std::string> leftovers;
    for (const auto& target : {file, temp.root / "outro.json"}) {
        const std::set<std::string> before = names();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            Host::WriteFileAtomically(
                target,
                [](const Host::ByteSink& sink, std::string&) {
                    sink("{\"formato\": ");
                    ::_exit(0); // killed here
                    return true;
                },
                error);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::set<std::string> after = names();
        std::vector<std::string> made;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
        ASSERT_EQ(made.size(), 1u);
        leftovers.push_back(made.front());
    }
    const std::string killed = leftovers[0], otherKilled = leftovers[1];
    EXPECT_EQ(TestSupport::ReadFile(temp.root / killed), "{\"formato\": ");
    // A wrong check: the killed save's name with its last digit changed.
    std::string forged = killed;
    forged.back() = forged.back() == '0' ? '1' : '0';
    const std::set<std::string> users = {".projeto.json.backup", ".projeto.json.a1B2c3", ".projeto.json.bak", forged};
    for (const std::string& name : users)
        std::ofstream(temp.root / name) << "do usuário";
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Save(Host::TheProject(), file, error)) << error;
    std::set<std::string> expected = users;
    expected.insert({"projeto.json", otherKilled});
    EXPECT_EQ(names(), expected);
    for (const std::string& name : users)
        EXPECT_EQ(TestSupport::ReadFile(temp.root / name), "do usuário") << name;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A save running while another save of the same file starts: the second leaves the first one's temporary file,
    // and the first one's text is the file's in the end.
    std::filesystem::remove(temp.root / otherKilled);
    ASSERT_TRUE(Host::WriteFileAtomically(
        file,
        [&](const Host::ByteSink& sink, std::string&) {
            std::string inner;
            EXPECT_TRUE(Host::WriteFileAtomically(file, "segunda", inner)) << inner;
            return sink("primeira");
        },
        error))
        << error;
    EXPECT_EQ(TestSupport::ReadFile(file), "primeira");
    expected.erase(otherKilled);
    EXPECT_EQ(names(), expected);
}

// A folder the user may write into but not list (mode 0300) takes a save, of a new file and over an old one, with no
// temporary file left: saving never needs to read the folder. Checked as a user whom the mode binds.
TEST_F(ProjectFileTest, AFolderThatMayBeWrittenButNotListedTakesTheSave) {
    const auto folder = temp.root / "sem-leitura";
    std::filesystem::create_directory(folder);
    const auto old = folder / "antigo.json";
    std::ofstream(old) << "antigo";
    ASSERT_EQ(::chown(old.c_str(), TestSupport::UnprivilegedUser(), TestSupport::UnprivilegedGroup()), 0);
    TestSupport::ReachableBy(temp.root, folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    std::string why;
    const auto run = TestSupport::RunUnprivileged(
        folder,
        [&] {
            bool saved = true;
            for (const auto& file : {folder / "novo.json", old}) {
                std::string error;
                if (!Host::ProjectFile::Save(Host::TheProject(), file, error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    saved = false;
                }
            }
            return saved;
        },
        why);
    ::chmod(folder.c_str(), 0700);
    if (run == TestSupport::CheckRun::CannotRun)
        GTEST_SKIP() << why;
    EXPECT_EQ(run, TestSupport::CheckRun::Passed);
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"antigo.json", "novo.json"}));
    for (const auto& file : {folder / "novo.json", old}) {
        Host::Project reopened;
        std::string error;
        EXPECT_TRUE(Host::ProjectFile::Read(file, reopened, error)) << error;
    }
}

} // namespace
