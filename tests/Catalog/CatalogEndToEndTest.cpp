// The catalog from end to end: luminaires of the sample project exported as packages, served over TLS by a
// loopback server (and read as a folder), loaded by the scripted palette, installed into the embedded library,
// placed with the armed Lamp tool and calculated.
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogExport.hpp"
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogPalette.hpp"
#include "Catalog/Sha256.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "Catalog/CatalogEdit.hpp"
#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/Identification.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/SimulationRun.hpp"

#include "CatalogTestFixture.hpp"
#include "Simulation/RadianceSetup.hpp"
#include "Simulation/SceneBuilders.hpp"
#include "Support/AnalyticPhotometry.hpp"
#include "Support/Files.hpp"
#include "Support/TempEnv.hpp"

#include "api/ElementFields.hpp"
#include "api/Library.hpp"
#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"
#include "api/Undo.hpp"
#include "dg/UserActions.hpp"
#include "dg/UserItemRaster.hpp"
#include "library/LibrarySession.hpp"
#include "library/ParameterSection.hpp"
#include "library/ParameterValues.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/LibraryFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace Kandelor;
using TestSupport::LoopbackServer;
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A Lamp part of the user's with a body and a plan, to be turned into a luminaire.
HostLibrary::PartFile LampSource() {
    HostLibrary::PartFile part;
    part.type = 5;
    part.name = u"Spot do escritorio";
    part.parentUnId = "{11111111-1111-1111-1111-111111111111}-{00000000-0000-0000-0000-000000000000}";
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    Photometry::ContractParameter width;
    width.name = "largura";
    width.type = Photometry::ContractParameterType::Length;
    width.value = 0.2;
    Archicad::ToAddPar(width, (*list)[0]);
    API_LibPartDetails details;
    const std::string pard = HostLibrary::EncodeParameterSection(list, 0.2, 0.2, details);
    HostDisposeAddPars(&list);
    part.sections = {{HostLibrary::FourCC("2DSC"), 0, "RECT2 -0.1, -0.1, 0.1, 0.1\r\n"},
                     {HostLibrary::FourCC("3DSC"), 0, "BLOCK 0.2, 0.2, 0.05\r\n"},
                     {HostLibrary::FourCC("PARD"), 0, pard}};
    return part;
}

class CatalogEndToEnd : public TestSupport::CatalogTest {
protected:
    void SetUp() override {
        TestSupport::CatalogTest::SetUp();
        Host::Fixture::ResetHost();
        Host::Fixture::ResetLibrary();
        std::string error;
        ASSERT_TRUE(Host::Fixture::LoadProjectJson(
            TestSupport::ReadFile(fs::path(SOLVANE_SOURCE_DIR) / "samples/projeto-exemplo.json"), error))
            << error;
        Host::TheSession().projectFile = folder_ / "projeto" / "projeto-exemplo.json";
        fs::create_directories(folder_ / "projeto" / "projeto-exemplo - Biblioteca Inserida");
        fs::create_directories(folder_ / "dados");
        Host::Fixture::SetSpecialFolder6(folder_ / "dados");
        Host::Fixture::SeedGuids(16);
        Host::Fixture::SetAddOnPhase(Host::AddOnPhase::Running);
    }
    void TearDown() override {
        Commands::UnregisterCatalogPalette();
        Host::Fixture::ResetLibrary();
        Host::Fixture::ResetHost();
        TestSupport::CatalogTest::TearDown();
    }

    // The sample's lamps become luminaires of one part made from a measured photometry.
    std::int32_t MakeSampleLuminaires() {
        Host::Fixture::WritePart(folder_ / "fontes", u"spot", LampSource());
        EXPECT_EQ(HostAddLibrary(IO::Location(folder_ / "fontes")), NoError);
        API_LibPart source = ClearedLibPart();
        std::u16string name = u"Spot do escritorio";
        std::copy(name.begin(), name.end(), source.docu_UName);
        EXPECT_EQ(HostSearchLibraryPart(source), NoError);
        HostFreeLocation(source.location);

        Archicad::LuminairePartRequest request;
        request.sourceIndex = source.index;
        EXPECT_TRUE(Photometry::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-3.ies"),
                                            request.photometry)
                        .ok);
        Photometry::LuminaireIdentification id;
        id.manufacturer = "Lumi Co";
        id.description = "Spot Escritório";
        id.lamp = "LED 10W";
        id.colourRendering = 82;
        Photometry::ApplyIdentification(id, request.photometry);
        request.settings.iesFileName = "cu-3.ies";
        request.name = u"Spot Escritorio";
        Archicad::LuminairePartResult result;
        EXPECT_EQ(Archicad::CreateLuminairePart(request, result), NoError);
        const std::int32_t part = result.libraryIndex;
        std::vector<API_Guid> lamps = Host::Fixture::Elements(API_LampID);
        EXPECT_EQ(HostCallUndoableCommand("colocar",
                                          [&]() -> GSErrCode {
                                              for (const API_Guid& guid : lamps) {
                                                  API_Element element;
                                                  element.header.guid = guid;
                                                  HostGetElement(&element);
                                                  API_ObjectType object = ElementFields::GetObject(element);
                                                  object.libInd = part;
                                                  ElementFields::SetObject(element, object);
                                                  if (GSErrCode error =
                                                          HostChangeElement(element, {"libInd"}, nullptr, 0);
                                                      error != NoError)
                                                      return error;
                                              }
                                              return NoError;
                                          }),
                  NoError);
        Host::Fixture::Select(lamps);
        return part;
    }

    void Answer(const std::string& json) {
        std::string error;
        ASSERT_TRUE(Host::Fixture::SetAnswers(json, error)) << error;
    }

    std::vector<std::string> Report() const {
        std::vector<std::string> texts;
        for (const auto& line : Host::Fixture::ReportLines())
            texts.push_back(line.text);
        return texts;
    }
    bool Reported(const std::string& text) const {
        for (const auto& line : Report())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    Host::PanelState& Palette() {
        Host::PanelState* panel = Host::Fixture::FindPalette(CatalogPaletteGuid());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    std::string ItemText(std::int16_t item) { return Palette().items[item - 1].text; }

    // Serves every file below a catalog folder at the same relative path.
    void ServeFolder(LoopbackServer& server, const fs::path& root, const std::string& prefix) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                server.Serve(prefix + fs::relative(e.path(), root).generic_string(), 200,
                             TestSupport::ReadFile(e.path()));
    }
};

} // namespace

TEST_F(CatalogEndToEnd, ExportThenInstallFromTlsAndFolderAndCalculate) {
    const std::int32_t part = MakeSampleLuminaires();
    ASSERT_GT(part, 0);
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root);

    // First export: the folder dialog, then the export dialog accepted as it opens.
    Answer(R"({"folders": [")" + root.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    const std::string id = "lumi-co/spot-escritorio-led-10w";
    const fs::path package = root / "pacotes" / id;
    for (const char* file : {"spot-escritorio-led-10w.gsm", "spot-escritorio-led-10w.ies", "curva.png", "produto.json"})
        EXPECT_TRUE(fs::is_regular_file(package / file)) << file;
    Catalog::CatalogIndex index = Catalog::ParseCatalogIndex(TestSupport::ReadFile(root / "catalogo.json"));
    ASSERT_TRUE(index.ok);
    ASSERT_EQ(index.products.size(), 1u) << ::testing::PrintToString(Report())
                                         << ::testing::PrintToString(Host::Fixture::User().faults);
    const Catalog::Product exported = index.products[0];
    EXPECT_EQ(exported.id, id);
    EXPECT_EQ(exported.versao, 1);
    EXPECT_EQ(exported.ra, 82);
    EXPECT_EQ(exported.gsm.sha256, Sha256Hex(TestSupport::ReadFile(package / "spot-escritorio-led-10w.gsm")));
    EXPECT_TRUE(Reported("Catalogo: 1 luminaria(s) exportada(s). O catalogo tem 1 produto(s)")) << Report().back();

    // Second export of the same block: nothing changed, the version stays.
    Host::Fixture::ClearReport();
    Answer(R"({"alerts": [1], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    EXPECT_TRUE(Reported("(1 sem mudancas desde a ultima exportacao)")) << Report().back();
    EXPECT_TRUE(Reported(id + " (versao 1, sem mudancas)"));

    // A colleague's project, where the exported block is not loaded.
    Host::Fixture::ResetLibrary();
    std::string error;
    ASSERT_TRUE(Host::Fixture::LoadProjectJson(
        TestSupport::ReadFile(fs::path(SOLVANE_SOURCE_DIR) / "samples/projeto-exemplo.json"), error));
    Host::TheSession().projectFile = folder_ / "colega" / "projeto-exemplo.json";
    fs::create_directories(folder_ / "colega" / "projeto-exemplo - Biblioteca Inserida");
    fs::create_directories(folder_ / "dados-colega");
    Host::Fixture::SetSpecialFolder6(folder_ / "dados-colega");

    // The catalog over TLS from a loopback server.
    LoopbackServer server(&Authority());
    ServeFolder(server, root, "/cat/");
    Commands::ShowCatalogPalette(); // opens on the export folder
    Host::PanelState& palette = Palette();
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de " + index.atualizado + ".");
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/cat")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(3), server.Url("/cat/"));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de " + index.atualizado + ".");
    ASSERT_EQ(palette.items[10].listRows.size(), 1u);
    EXPECT_EQ(palette.items[10].listRows[0][1], "Spot Escritório");

    // Choosing shows the product; "Inserir" installs it and arms the Lamp tool.
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    EXPECT_NE(ItemText(14).find("Fabricante: Lumi Co\n"), std::string::npos) << ItemText(14);
    // The polar curve: grid of four circles and two axes, then the two planes of 362 points each; kept as a PNG in
    // the build folder for a person to look at.
    Host::FlushUpdates(palette);
    EXPECT_GT(palette.items[12].drawing.size(), 4u * 73 + 4 + 2 * 362);
    std::string pngError;
    EXPECT_TRUE(Host::SaveUserItemPng(palette.items[12], fs::path(SOLVANE_BINARY_DIR) / "catalogo-curva.png", pngError))
        << pngError;
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
    ASSERT_TRUE(Host::UserPress(palette, 16));
    EXPECT_EQ(ItemText(15), "Pronto: clique na planta para inserir Spot Escritório / LED 10W.");
    EXPECT_FALSE(palette.visible);
    EXPECT_TRUE(Reported("Catalogo online: catalogo " + server.Url("/cat/")));
    const fs::path installed =
        folder_ / "colega/projeto-exemplo - Biblioteca Inserida/Kandelor Catalogo/lumi-co" / "Spot Escritorio.gsm";
    ASSERT_TRUE(fs::is_regular_file(installed)) << ::testing::PrintToString(Report());
    EXPECT_EQ(Sha256Hex(TestSupport::ReadFile(installed)), exported.gsm.sha256);
    EXPECT_EQ(Host::Fixture::ToolboxMode(), API_LampID);
    Host::Value tool = Host::Fixture::ToolDefaults(API_LampID);
    const std::int32_t installedPart = std::int32_t(tool["fields"]["libInd"].AsInt());
    EXPECT_GT(installedPart, 0);
    EXPECT_EQ(Host::Fixture::PartFileOf(installedPart), installed);

    // A luminaire placed with the armed tool calculates.
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.fields = tool["fields"];
    spec.fields["x"] = 0.0;
    spec.fields["y"] = 0.0;
    spec.fields["level"] = 3.0;
    spec.fields["lightOn"] = true;
    spec.memo = Host::Value::MakeObject();
    spec.memo["params"] = tool["memo"]["params"];
    const API_Guid placed = Host::Fixture::AddElement(spec);
    std::set<API_Guid> guids;
    std::vector<std::string> log;
    std::vector<Simulation::Luminaire> luminaires = Archicad::CollectLuminaires({0}, guids, log);
    EXPECT_TRUE(guids.count(placed) == 1);
    const Simulation::Luminaire* mine = nullptr;
    for (const auto& l : luminaires)
        if (std::abs(l.x) < 1e-9 && std::abs(l.y) < 1e-9)
            mine = &l;
    ASSERT_NE(mine, nullptr);
    Kandelor::Radiance::Installation radiance = SimulationTest::ProjectRadiance();
    ASSERT_TRUE(radiance.complete);
    Simulation::Scene scene;
    scene.materials.push_back({.name = "preto", .r = 0, .g = 0, .b = 0});
    scene.polygons.push_back(SimulationTest::Floor(0, 10.0, 0.0));
    scene.luminaires = {*mine};
    scene.planes.push_back(SimulationTest::PointRow("piso", {0.0, 1.0}, 0.0, 0.8));
    Simulation::SimulationOptions options;
    options.workFolder = folder_ / "calculo";
    options.binFolder = radiance.binFolder;
    options.libFolder = radiance.libFolder;
    options.processCount = 1;
    options.useEngineSettings = true;
    // Direct light alone, each source sampled at fixed points (-dj 0): the same values in every run.
    options.engine.ambientBounces = 0;
    Simulation::SimulationResult r = Simulation::RunSimulation(scene, options, {}, {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.zones[0].illuminance.size(), 2u);
    EXPECT_GT(r.zones[0].illuminance[0], 1.0);

    // The same catalog as a folder: loaded, shown and installed without a copy (the project has the file).
    Commands::ShowCatalogPalette();
    ASSERT_TRUE(Host::UserType(palette, 3, root.string()));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de " + index.atualizado + "; 1 já no projeto.");
    ASSERT_TRUE(Host::UserDoubleClick(palette, 11, 1));
    EXPECT_TRUE(Reported("Catalogo online: o projeto ja tem este arquivo, nada foi copiado."));
    EXPECT_EQ(ItemText(15), "Pronto: clique na planta para inserir Spot Escritório / LED 10W.");

    // And into a third project, fresh, from the folder catalog.
    Host::Fixture::ResetLibrary();
    ASSERT_TRUE(Host::Fixture::LoadProjectJson(
        TestSupport::ReadFile(fs::path(SOLVANE_SOURCE_DIR) / "samples/projeto-exemplo.json"), error));
    Host::TheSession().projectFile = folder_ / "terceiro" / "projeto-exemplo.json";
    fs::create_directories(folder_ / "terceiro" / "projeto-exemplo - Biblioteca Inserida");
    Host::Fixture::ClearReport();
    Commands::ShowCatalogPalette();
    EXPECT_EQ(palette.items[10].listRows[0][5], "");
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 16));
    EXPECT_EQ(ItemText(15), "Pronto: clique na planta para inserir Spot Escritório / LED 10W.");
    EXPECT_TRUE(Reported("Catalogo online: copiado para "));
    const fs::path third =
        folder_ / "terceiro/projeto-exemplo - Biblioteca Inserida/Kandelor Catalogo/lumi-co" / "Spot Escritorio.gsm";
    EXPECT_EQ(Sha256Hex(TestSupport::ReadFile(third)), exported.gsm.sha256);
    EXPECT_EQ(
        Host::Fixture::PartFileOf(std::int32_t(Host::Fixture::ToolDefaults(API_LampID)["fields"]["libInd"].AsInt())),
        third);
}

namespace {

// A catalog of one product written by hand; its block is any bytes, enough for the checks before installation.
struct HandCatalog {
    std::string block = "bloco de teste";
    Catalog::Product product;
    std::string index;
    HandCatalog(std::vector<Catalog::Product> extra = {}) {
        product.id = "lumi-co/spot";
        product.fabricante = "Lumi Co";
        product.descricao = "Spot";
        product.bloco = "Spot";
        product.gsm = {"pacotes/lumi-co/spot/spot.gsm", static_cast<std::int64_t>(block.size()), Sha256Hex(block)};
        extra.push_back(product);
        index = Json::Serialize(Catalog::WriteCatalogIndex(extra, "2026-12-01"));
    }
};

} // namespace

// The preview reads a product's IES file as the reader takes it: a table whose planes stop one step short of 360
// degrees, and one whose vertical angles stop at 175, read with their warnings and draw their curves.
TEST_F(CatalogEndToEnd, ThePreviewDrawsTablesTheReaderTakesWithAWarning) {
    for (const auto& [vertical, horizontal] :
         {std::pair{TestSupport::AngleSteps(0, 180, 5), TestSupport::AngleSteps(0, 345, 15)},
          std::pair{TestSupport::AngleSteps(0, 175, 5), TestSupport::AngleSteps(0, 360, 15)}}) {
        const std::string ies = Photometry::WriteIesText(TestSupport::AnalyticPhotometry(vertical, horizontal));
        HandCatalog catalog;
        catalog.product.ies = {"pacotes/lumi-co/spot/spot.ies", static_cast<std::int64_t>(ies.size()), Sha256Hex(ies)};
        const fs::path root = folder_ / ("catalogo" + std::to_string(vertical.size()));
        fs::create_directories(root / "pacotes/lumi-co/spot");
        WriteText(root / "catalogo.json", Json::Serialize(Catalog::WriteCatalogIndex({catalog.product}, "2026-12-01")));
        WriteText(root / catalog.product.ies.caminho, ies);
        Commands::ShowCatalogPalette();
        Host::PanelState& palette = Palette();
        ASSERT_TRUE(Host::UserType(palette, 3, root.string()));
        ASSERT_TRUE(Host::UserPress(palette, 5));
        ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
        Host::FlushUpdates(palette);
        // The grid of four circles and two axes, then the two planes of 362 points each.
        EXPECT_GT(palette.items[12].drawing.size(), 4u * 73 + 4 + 2 * 362) << vertical.back();
    }
}

TEST_F(CatalogEndToEnd, AlteredPackageIsRefusedAndNothingIsCachedOrInstalled) {
    HandCatalog catalog;
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, catalog.index);
    server.Serve("/pacotes/lumi-co/spot/spot.gsm", 200, "bloco trocado!");
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 16));
    EXPECT_EQ(ItemText(15), "Nao foi possivel baixar o bloco: pacotes/lumi-co/spot/spot.gsm nao confere com o catalogo "
                            "(SHA-256 diferente): o arquivo foi trocado sem reexportar o catalogo");
    EXPECT_TRUE(palette.visible);
    const fs::path cache = Commands::CatalogCacheFolder(server.Url("/"));
    EXPECT_FALSE(fs::exists(cache / "pacotes"));
    EXPECT_FALSE(fs::exists(folder_ / "projeto/projeto-exemplo - Biblioteca Inserida/Kandelor Catalogo"));
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
}

// A block from a folder catalog whose digest matches but whose parameter name is not UTF-8: refused before it
// reaches the project's library, which keeps nothing of it, and the project still saves.
TEST_F(CatalogEndToEnd, ABlockWithAParameterNameThatIsNotUtf8IsRefusedAndLeavesNothing) {
    HostLibrary::PartFile part = LampSource();
    API_AddParType** list = HandleAsAddPars(BMAllocateHandle(GSSize(sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    std::strcpy((*list)[0].name, "larg\xFFura");
    (*list)[0].value.real = 0.2;
    part.sections.back().data = HostLibrary::EncodeParameterSection(list, 0.2, 0.2, API_LibPartDetails{});
    HostDisposeAddPars(&list);
    HandCatalog catalog;
    catalog.block = HostLibrary::EncodePartFile(part);
    catalog.product.gsm = {catalog.product.gsm.caminho, static_cast<std::int64_t>(catalog.block.size()),
                           Sha256Hex(catalog.block)};
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root / "pacotes/lumi-co/spot");
    WriteText(root / "catalogo.json", Json::Serialize(Catalog::WriteCatalogIndex({catalog.product}, "2026-12-01")));
    WriteText(root / catalog.product.gsm.caminho, catalog.block);

    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, root.string()));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 16));
    EXPECT_EQ(ItemText(15), "Nao foi possivel copiar o bloco para a biblioteca incorporada.")
        << ::testing::PrintToString(Report());
    EXPECT_TRUE(palette.visible);
    const fs::path embedded = folder_ / "projeto/projeto-exemplo - Biblioteca Inserida";
    EXPECT_TRUE(fs::is_empty(embedded)) << "nothing of the block, not even its folders";
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
    std::string error;
    EXPECT_TRUE(Host::ProjectFile::Save(Host::TheProject(), folder_ / "projeto" / "projeto-exemplo.json", error))
        << error;
}

TEST_F(CatalogEndToEnd, OfflineLoadShowsTheSavedCopy) {
    HandCatalog catalog;
    std::string url;
    {
        LoopbackServer server(&Authority());
        server.Serve("/catalogo.json", 200, catalog.index);
        url = server.Url("/");
        Commands::ShowCatalogPalette();
        ASSERT_TRUE(Host::UserType(Palette(), 3, url));
        ASSERT_TRUE(Host::UserPress(Palette(), 5));
        EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01.");
    }
    ASSERT_TRUE(Host::UserPress(Palette(), 5));
    EXPECT_EQ(ItemText(15), "Sem acesso ao catálogo (nao foi possivel conectar ao servidor): mostrando a cópia salva. "
                            "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01.");
    EXPECT_EQ(Palette().items[10].listRows.size(), 1u);
    // The palette opens again on the last catalog read.
    std::vector<std::uint8_t> saved = Archicad::ReadPreferenceRecord("KDCATS01");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), url);
}

TEST_F(CatalogEndToEnd, UnsafeEntriesAreReportedAndLeftOut) {
    Catalog::Product outside;
    outside.id = "../../fora";
    outside.gsm = {"pacotes/x/x.gsm", 1, std::string(64, 'a')};
    Catalog::Product climbing;
    climbing.id = "lumi-co/sobe";
    climbing.gsm = {"pacotes/../../../etc/x.gsm", 1, std::string(64, 'a')};
    HandCatalog catalog({outside, climbing});
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, catalog.index);
    Commands::ShowCatalogPalette();
    ASSERT_TRUE(Host::UserType(Palette(), 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(Palette(), 5));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01; 2 entrada(s) incompleta(s) "
                            "ignorada(s).");
    EXPECT_TRUE(Reported("Catalogo: entrada recusada, id \"../../fora\" sai da pasta do pacote."));
    EXPECT_TRUE(Reported("Catalogo: entrada recusada, caminho \"pacotes/../../../etc/x.gsm\" sai da pasta do pacote."));
    // A delete of such an id touches nothing.
    std::string message;
    EXPECT_FALSE(Commands::DeleteCatalogProduct(folder_, "../../fora", message));
    EXPECT_EQ(message, "Endereço de produto inválido (../../fora): nada foi apagado.");
}

TEST_F(CatalogEndToEnd, PlainHttpLoadsOnlyAfterTheWarning) {
    HandCatalog catalog;
    LoopbackServer server; // no TLS
    server.Serve("/catalogo.json", 200, catalog.index);
    Answer(R"({"alerts": [2, 1]})");
    Commands::ShowCatalogPalette();
    ASSERT_TRUE(Host::UserType(Palette(), 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(Palette(), 5));
    EXPECT_EQ(ItemText(15), "Carregamento cancelado: o endereço usa http sem conexão segura.");
    EXPECT_EQ(server.Requests(), 0);
    ASSERT_TRUE(Host::UserPress(Palette(), 5));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01.");
}

TEST_F(CatalogEndToEnd, EditRaisesTheVersionOnlyWhenTheBlockChangesAndDeleteRemovesThePackage) {
    MakeSampleLuminaires();
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root);
    Answer(R"({"folders": [")" + root.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    const std::string id = "lumi-co/spot-escritorio-led-10w";
    auto stored = [&]() {
        Catalog::Product p;
        Json::Value v;
        Json::Parse(TestSupport::ReadFile(root / "pacotes" / id / "produto.json"), v);
        Catalog::ReadProduct(v, p);
        return p;
    };
    ASSERT_EQ(stored().versao, 1);

    // The palette opens on the export folder; an edit without changes keeps the version.
    Answer(R"({"dialogs": [{"dialog": 32720, "actions": [{"press": 15}]},
                           {"dialog": 32720, "actions": [{"item": 8, "text": "Spot Sala"}, {"press": 15}]}],
               "alerts": [1]})");
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 21));
    EXPECT_EQ(ItemText(15), "Nada mudou no produto.");
    EXPECT_EQ(stored().versao, 1);

    // A new description writes a new block under the same product: the version rises.
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 21));
    EXPECT_EQ(ItemText(15).rfind("Produto gravado (" + id + "); ", 0), 0u) << ItemText(15);
    EXPECT_EQ(stored().versao, 2);
    EXPECT_EQ(stored().descricao, "Spot Sala");

    // Delete: the package leaves, the index is rewritten.
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    ASSERT_TRUE(Host::UserPress(palette, 18));
    EXPECT_FALSE(fs::exists(root / "pacotes" / id));
    EXPECT_FALSE(fs::exists(root / "pacotes/lumi-co"));
    EXPECT_EQ(Catalog::ParseCatalogIndex(TestSupport::ReadFile(root / "catalogo.json")).products.size(), 0u);
    EXPECT_EQ(ItemText(15).rfind("Produto " + id + " excluído. O catálogo tem 0 produto(s)", 0), 0u) << ItemText(15);
}

TEST_F(CatalogEndToEnd, PreviewShowsTheReferencePictureScaledToFit) {
    // A 484 x 392 picture: scaled to 242 x 196 and drawn centred at (4, 102).
    Archicad::RgbaImage image;
    image.width = 484;
    image.height = 392;
    image.pixels.assign(size_t(484) * 392 * 4, 255);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        image.pixels[i + 1] = 0; // magenta
    ASSERT_EQ(Archicad::WritePngFile(image, folder_ / "foto.png"), NoError);
    const std::string png = TestSupport::ReadFile(folder_ / "foto.png");
    const std::string gif = "GIF89a" + std::string(20, '\0');
    Catalog::Product withGif;
    withGif.id = "lumi-co/gif";
    withGif.fabricante = "Lumi Co";
    withGif.descricao = "Com GIF";
    withGif.gsm = {"pacotes/lumi-co/gif/gif.gsm", 1, std::string(64, 'a')};
    withGif.imagem = {"pacotes/lumi-co/gif/imagem.gif", std::int64_t(gif.size()), Sha256Hex(gif)};
    HandCatalog plain;
    Catalog::Product withPng = plain.product;
    withPng.imagem = {"pacotes/lumi-co/spot/imagem.png", std::int64_t(png.size()), Sha256Hex(png)};
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, Json::Serialize(Catalog::WriteCatalogIndex({withGif, withPng}, "")));
    server.Serve("/pacotes/lumi-co/spot/imagem.png", 200, png);
    server.Serve("/pacotes/lumi-co/gif/imagem.gif", 200, gif);
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_EQ(palette.items[10].listRows.size(), 2u);
    const std::int16_t pngRow = palette.items[10].listRows[0][1] == "Spot" ? 1 : 2;
    ASSERT_TRUE(Host::UserSelect(palette, 11, pngRow));
    Host::FlushUpdates(palette);
    const auto& drawing = palette.items[19].drawing;
    ASSERT_EQ(drawing.size(), 1u);
    EXPECT_EQ(drawing[0].kind, Host::DrawOp::Image);
    // Magenta kept: blue, green, red, alpha.
    ASSERT_GE(drawing[0].imageBytes.size(), 4u);
    EXPECT_EQ(drawing[0].imageBytes[1], 0);
    EXPECT_EQ(drawing[0].imageBytes[2], 255);
    EXPECT_EQ(drawing[0].imageWidth, 242);
    EXPECT_EQ(drawing[0].imageHeight, 196);
    EXPECT_EQ(drawing[0].x, 4);
    EXPECT_EQ(drawing[0].y, 102);
    // A GIF gives no picture; the product is still listed and shown.
    ASSERT_TRUE(Host::UserSelect(palette, 11, pngRow == 1 ? 2 : 1));
    Host::FlushUpdates(palette);
    EXPECT_TRUE(palette.items[19].drawing.empty());
    EXPECT_NE(ItemText(14).find("Descrição: Com GIF\n"), std::string::npos);
}

// Two selected blocks that come out as one product: the second is refused before anything is written, so the
// package keeps the first block.
TEST_F(CatalogEndToEnd, TwoBlocksWithOneIdAreRefusedBeforeWriting) {
    const std::int32_t first = MakeSampleLuminaires();
    // A second block with the same identification, on the last lamp.
    Archicad::LuminairePartRequest request;
    request.sourceIndex = first;
    ASSERT_TRUE(Photometry::ReadIesText(TestSupport::ReadFile(SOLVANE_TESTDATA_DIR "/ies-external/cu-1.ies"),
                                        request.photometry)
                    .ok);
    Photometry::LuminaireIdentification id;
    id.manufacturer = "Lumi Co";
    id.description = "Spot Escritório";
    id.lamp = "LED 10W";
    Photometry::ApplyIdentification(id, request.photometry);
    request.settings.iesFileName = "cu-1.ies";
    request.name = u"Outro Spot";
    Archicad::LuminairePartResult second;
    ASSERT_EQ(Archicad::CreateLuminairePart(request, second), NoError);
    std::vector<API_Guid> lamps = Host::Fixture::Elements(API_LampID);
    ASSERT_EQ(HostCallUndoableCommand("trocar",
                                      [&]() -> GSErrCode {
                                          API_Element element;
                                          element.header.guid = lamps.back();
                                          HostGetElement(&element);
                                          API_ObjectType object = ElementFields::GetObject(element);
                                          object.libInd = second.libraryIndex;
                                          ElementFields::SetObject(element, object);
                                          return HostChangeElement(element, {"libInd"}, nullptr, 0);
                                      }),
              NoError);
    Host::Fixture::Select(lamps);
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root);
    Answer(R"({"folders": [")" + root.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]},
                                                                  {"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    EXPECT_TRUE(Reported("Catalogo: ATENCAO - dois blocos selecionados sao o mesmo produto "
                         "(lumi-co/spot-escritorio-led-10w); o segundo nao foi gravado."));
    EXPECT_TRUE(Reported("Catalogo: 1 luminaria(s) exportada(s), 1 bloco(s) ignorado(s)"));
    Catalog::CatalogIndex index = Catalog::ParseCatalogIndex(TestSupport::ReadFile(root / "catalogo.json"));
    ASSERT_EQ(index.products.size(), 1u);
    EXPECT_EQ(index.products[0].gsm.sha256, Sha256Hex(TestSupport::ReadFile(Host::Fixture::PartFileOf(first))));
}

TEST_F(CatalogEndToEnd, ListColumnsFiltersAndButtons) {
    HandCatalog plain;
    Catalog::Product newer = plain.product;
    newer.id = "outra/nova";
    newer.fabricante = "Outra";
    newer.descricao = "Painel";
    newer.bloco = "Painel";
    newer.archicad = 30;
    newer.fluxo_lm = 1250.4;
    newer.potencia_w = 12.34;
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, Json::Serialize(Catalog::WriteCatalogIndex({plain.product, newer}, "")));
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    // Nothing remembered: empty address, hint, "(todos)" only, the product buttons off.
    EXPECT_EQ(ItemText(3), "");
    EXPECT_EQ(ItemText(15),
              "Cole o endereço do catálogo (página do GitHub ou outro site) ou escolha uma pasta, e clique "
              "em Carregar.");
    EXPECT_EQ(palette.items[7].popUpRows, std::vector<std::string>{"(todos)"});
    for (std::int16_t button : {16, 18, 21})
        EXPECT_FALSE(palette.items[button - 1].enabled) << button;
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_EQ(palette.items[10].listRows.size(), 2u);
    const auto& rows = palette.items[10].listRows;
    const std::int16_t newerRow = rows[0][0] == "Outra" ? 1 : 2;
    EXPECT_EQ(rows[newerRow - 1], (std::vector<std::string>{"Outra", "Painel", "", "1250", "12,3", "AC 30"}));
    EXPECT_EQ(rows[2 - newerRow], (std::vector<std::string>{"Lumi Co", "Spot", "", "-", "-", ""}));

    // A product made for a newer host neither installs nor can be inserted; a web catalog cannot be edited.
    ASSERT_TRUE(Host::UserSelect(palette, 11, newerRow));
    EXPECT_FALSE(palette.items[15].enabled);
    EXPECT_FALSE(palette.items[17].enabled);
    EXPECT_FALSE(palette.items[20].enabled);
    ASSERT_TRUE(Host::UserDoubleClick(palette, 11, newerRow));
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
    EXPECT_TRUE(palette.visible);

    // The search keeps the selected product while it passes, and drops it when it does not.
    ASSERT_TRUE(Host::UserType(palette, 10, "pain"));
    ASSERT_EQ(palette.items[10].listRows.size(), 1u);
    EXPECT_EQ(palette.items[10].selected, 1);
    ASSERT_TRUE(Host::UserType(palette, 10, "spot"));
    ASSERT_EQ(palette.items[10].listRows.size(), 1u);
    EXPECT_EQ(palette.items[10].selected, 0);
    EXPECT_FALSE(palette.items[15].enabled);
    EXPECT_EQ(ItemText(14), "");
}

// An exception inside a handler (here the dialog manager out of memory) is caught there: the host keeps running,
// the palette says what happened and stays usable.
TEST_F(CatalogEndToEnd, ExceptionsInHandlersStayInThePalette) {
    HandCatalog catalog;
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, catalog.index);
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    Host::Fixture::ThrowFromItemChangeAfter(2);
    EXPECT_NO_THROW(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(15), "Erro inesperado (std::bad_alloc): a operação foi interrompida.");
    EXPECT_TRUE(Reported("Catalogo: erro inesperado (std::bad_alloc); a operacao foi interrompida."));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_EQ(palette.items[10].listRows.size(), 1u);
    for (int changes : {2, 4}) {
        Host::Fixture::ThrowFromItemChangeAfter(changes);
        EXPECT_NO_THROW(Host::UserType(palette, 10, "sp"));
        Host::Fixture::ThrowFromItemChangeAfter(changes);
        EXPECT_NO_THROW(Host::UserSelect(palette, 11, 1));
        Host::Fixture::ThrowFromItemChangeAfter(changes);
        EXPECT_NO_THROW(Host::UserPress(palette, 16));
    }
    Host::Fixture::ThrowFromItemChangeAfter(0);
    EXPECT_NO_THROW(Commands::CatalogPaletteCallback(0, APIPalMsg_OpenPalette, 0));
    Host::Fixture::ThrowFromItemChangeAfter(-1);
    ASSERT_TRUE(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01.");
}

// A re-export replaces only the writer's own files: the user's datasheet and photo folder stay. Leftovers of killed
// exports are cleared (a set-aside package put back), those of a running export kept; pictures are readable by all
// as the rest of the package.
TEST_F(CatalogEndToEnd, ReExportKeepsTheUsersFilesAndClearsDeadLeftovers) {
    MakeSampleLuminaires();
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root);
    Answer(R"({"folders": [")" + root.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    const std::string exportAnswers = R"({"alerts": [1], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})";
    const fs::path makers = root / "pacotes/lumi-co";
    const fs::path package = makers / "spot-escritorio-led-10w";
    ASSERT_TRUE(fs::is_regular_file(package / "produto.json"));
    EXPECT_EQ(fs::status(package / "curva.png").permissions(),
              fs::status(package / "spot-escritorio-led-10w.gsm").permissions());
    EXPECT_NE(fs::status(package / "curva.png").permissions() & fs::perms::others_read, fs::perms::none);

    WriteText(package / "ficha.pdf", "%PDF-1.4 ficha");
    fs::create_directories(package / "fotos");
    WriteText(package / "fotos/sala.jpg", "foto");
    // Leftovers: of a dead export (a process id that cannot exist), and of one still running (this process).
    const fs::path deadStaging = makers / ".spot-escritorio-led-10w.novo-1073741823-00000000000000aa";
    const fs::path liveStaging =
        makers / (".spot-escritorio-led-10w.novo-" + std::to_string(::getpid()) + "-00000000000000bb");
    fs::create_directories(deadStaging);
    WriteText(deadStaging / "produto.json", "{}");
    fs::create_directories(liveStaging);

    Host::Fixture::ClearReport();
    Answer(exportAnswers);
    Commands::ExportCatalogPackages();
    EXPECT_TRUE(Reported("(versao 1, sem mudancas)"));
    EXPECT_EQ(TestSupport::ReadFile(package / "ficha.pdf"), "%PDF-1.4 ficha");
    EXPECT_EQ(TestSupport::ReadFile(package / "fotos/sala.jpg"), "foto");
    EXPECT_TRUE(fs::is_regular_file(package / "produto.json"));
    EXPECT_FALSE(fs::exists(deadStaging));
    EXPECT_TRUE(fs::exists(liveStaging));
    fs::remove_all(liveStaging);
    for (const auto& e : fs::directory_iterator(makers))
        EXPECT_EQ(e.path(), package) << "left over: " << e.path();

    // A package set aside by an export killed between its renames comes back.
    const fs::path deadAside = makers / ".spot-escritorio-led-10w.antigo-1073741823-00000000000000cc";
    fs::rename(package, deadAside);
    Answer(exportAnswers);
    Commands::ExportCatalogPackages();
    EXPECT_FALSE(fs::exists(deadAside));
    EXPECT_EQ(TestSupport::ReadFile(package / "ficha.pdf"), "%PDF-1.4 ficha");
}

// An export that wrote nothing never says that packages were written, and a selected luminaire whose part is gone
// from the library is counted as ignored without a line of its own.
TEST_F(CatalogEndToEnd, AnExportThatWroteNothingSaysSoAndAMissingPartIsCountedAsIgnored) {
    const std::int32_t part = MakeSampleLuminaires();
    const fs::path root = folder_ / "catalogo";
    fs::create_directories(root / "catalogo.json"); // neither the packages nor the index can be written
    WriteText(root / "pacotes", "");
    Answer(R"({"folders": [")" + root.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    std::vector<std::string> alerts;
    for (const auto& line : Host::Fixture::ReportLines())
        if (line.alert)
            alerts.push_back(line.text);
    EXPECT_EQ(alerts, std::vector<std::string>{"Solvane: Nenhum pacote foi gravado, e nao foi possivel escrever "
                                               "catalogo.json em " +
                                               root.string() + "."});

    // The part file removed: the luminaires still name its index, which no library holds any more.
    ASSERT_GT(part, 0);
    ASSERT_TRUE(fs::remove(HostLibrary::SyncedLibrary().parts[std::size_t(part) - 1].file));
    HostLibrary::ForgetLibraryCache();
    fs::remove_all(root);
    fs::create_directories(root);
    Host::Fixture::ClearReport();
    Answer(R"({"alerts": [3], "folders": [")" + root.string() + R"("]})");
    Commands::ExportCatalogPackages();
    EXPECT_FALSE(Reported("nao exportado")) << ::testing::PrintToString(Report());
    EXPECT_EQ(Report().back(), "Solvane: Catalogo: 0 luminaria(s) exportada(s), 1 bloco(s) ignorado(s) (nao sao "
                               "luminarias Solvane ou falharam: veja acima). O catalogo tem 0 produto(s): " +
                                   (root / "catalogo.json").string());
}

// A package folder linked to another catalog's package is neither deleted nor written through.
TEST_F(CatalogEndToEnd, LinksOutOfTheCatalogAreNeitherDeletedNorWrittenThrough) {
    MakeSampleLuminaires();
    const fs::path root = folder_ / "catalogo";
    const fs::path other = folder_ / "outro";
    fs::create_directories(root);
    Answer(R"({"folders": [")" + other.string() + R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
    Commands::ExportCatalogPackages();
    const fs::path otherPackage = other / "pacotes/lumi-co/spot-escritorio-led-10w";
    ASSERT_TRUE(fs::is_regular_file(otherPackage / "produto.json"));
    const std::string before = TestSupport::ReadFile(otherPackage / "produto.json");
    const std::string id = "lumi-co/spot-escritorio-led-10w";

    // The maker folder, then the package folder itself, as links into the other catalog.
    for (bool linkPackage : {false, true}) {
        fs::remove_all(root / "pacotes");
        fs::create_directories(root / "pacotes");
        if (linkPackage) {
            fs::create_directories(root / "pacotes/lumi-co");
            fs::create_directory_symlink(otherPackage, root / "pacotes/lumi-co/spot-escritorio-led-10w");
        } else {
            fs::create_directory_symlink(other / "pacotes/lumi-co", root / "pacotes/lumi-co");
        }
        std::string message;
        EXPECT_FALSE(Commands::DeleteCatalogProduct(root, id, message)) << linkPackage;
        EXPECT_EQ(message, "O produto " + id +
                               " passa por uma ligação simbólica para fora da pasta do catálogo: nada foi apagado.");
        ASSERT_TRUE(fs::is_regular_file(otherPackage / "produto.json"));

        Host::Fixture::ClearReport();
        Answer(R"({"alerts": [3], "folders": [")" + root.string() +
               R"("], "dialogs": [{"dialog": 32720, "actions": [{"press": 15}]}]})");
        Commands::ExportCatalogPackages();
        EXPECT_TRUE(Reported("passa por uma ligacao simbolica para fora da pasta do catalogo, nada foi gravado"))
            << ::testing::PrintToString(Report());
        EXPECT_EQ(TestSupport::ReadFile(otherPackage / "produto.json"), before);
        for (const auto& e : fs::directory_iterator(other / "pacotes/lumi-co"))
            EXPECT_EQ(e.path(), otherPackage) << "written through the link: " << e.path();
    }
}

namespace {

// An index of `count` products "Produto NNNNNN" of one maker, each with its own IES path.
std::string ManyProducts(std::size_t count, const std::string& sameId = "") {
    std::string text = R"({"formato":1,"atualizado":"2026-12-01","produtos":[)";
    for (std::size_t i = 0; i < count; ++i) {
        char n[24];
        std::snprintf(n, sizeof n, "%06zu", i);
        const std::string id = sameId.empty() ? std::string("lumi-co/p") + n : sameId;
        text += std::string(i > 0 ? "," : "") + R"({"id":")" + id +
                R"(","fabricante":"Lumi Co","descricao":"Produto )" + n +
                R"(","archicad":29,"arquivos":{"gsm":{"caminho":"pacotes/)" + id + R"(/b.gsm","sha256":")" +
                std::string(64, 'a') + R"("},"ies":{"caminho":"pacotes/lumi-co/p)" + n + R"(/b.ies","sha256":")" +
                std::string(64, 'b') + R"("}}})";
    }
    return text + "]}";
}

} // namespace

// More products than the list can number: the list stops at its last row, says so, and every row shown is the
// product it names.
TEST_F(CatalogEndToEnd, ManyProductsFillTheListUpToItsLastRow) {
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, ManyProducts(32767 + 5));
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    const auto& rows = palette.items[10].listRows;
    ASSERT_EQ(rows.size(), 32767u);
    EXPECT_EQ(rows[0][1], "Produto 000000");
    EXPECT_EQ(rows.back()[1], "Produto 032766");
    EXPECT_EQ(ItemText(15), "32772 produto(s) de 1 fabricante(s), catálogo de 2026-12-01. A lista mostra 32767 de "
                            "32772 produtos: busque pelo nome ou escolha um fabricante para ver os outros.");
    ASSERT_TRUE(Host::UserSelect(palette, 11, 32767));
    EXPECT_NE(ItemText(14).find("Descrição: Produto 032766"), std::string::npos) << ItemText(14);
    // A search reaches the products past the last row.
    ASSERT_TRUE(Host::UserType(palette, 10, "032771"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "Produto 032771");
}

// An IES file that cannot be fetched is asked for once per load, not again on every key of the search; two products
// sharing an id keep their own curves; a load that fails leaves the catalog shown and its address together.
TEST_F(CatalogEndToEnd, FetchesAreRememberedPerProductAndAFailedLoadKeepsTheCatalogShown) {
    LoopbackServer server(&Authority());
    server.Serve("/catalogo.json", 200, ManyProducts(2, "lumi-co/igual"));
    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_EQ(palette.items[10].listRows.size(), 2u);
    const int afterLoad = server.Requests();
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    EXPECT_EQ(server.Requests(), afterLoad + 1); // its IES, not served
    for (const char* typed : {"P", "Pr", "Pro", "Prod"})
        ASSERT_TRUE(Host::UserType(palette, 10, typed));
    EXPECT_EQ(palette.items[10].selected, 1);
    EXPECT_EQ(server.Requests(), afterLoad + 1);
    // The other product of the same id has its own file.
    ASSERT_TRUE(Host::UserSelect(palette, 11, 2));
    EXPECT_EQ(server.Requests(), afterLoad + 2);

    const std::string shown = ItemText(3);
    ASSERT_TRUE(Host::UserType(palette, 3, (folder_ / "nao-existe").string()));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(15).rfind("Não foi possível carregar " + (folder_ / "nao-existe").string() + ": ", 0), 0u)
        << ItemText(15);
    EXPECT_EQ(ItemText(3), shown);
    EXPECT_EQ(palette.items[10].listRows.size(), 2u);
    // A new load asks again.
    ASSERT_TRUE(Host::UserPress(palette, 5));
    ASSERT_TRUE(Host::UserSelect(palette, 11, 1));
    EXPECT_GT(server.Requests(), afterLoad + 3);
}

// Hostile indexes: too large (served or in a folder, whatever size they claim), too deep, or too many values. Each is
// refused with its reason, nothing is cached, and the palette goes on to load a good catalog.
TEST_F(CatalogEndToEnd, HostileIndexesAreRefusedWithinBounds) {
    HandCatalog good;
    LoopbackServer server(&Authority());
    server.Serve("/grande/catalogo.json", 200, std::string(Commands::CatalogIndexLimit + 1, ' '));
    std::string deep = R"({"produtos":[)";
    deep += std::string(100, '[') + std::string(100, ']') + "]}";
    server.Serve("/fundo/catalogo.json", 200, deep);
    std::string wide = R"({"formato":1,"x":[0)";
    for (std::size_t i = 0; i < Json::DefaultMaxValues; ++i)
        wide += ",0";
    server.Serve("/largo/catalogo.json", 200, wide + R"(],"produtos":[]})");
    server.Serve("/bom/catalogo.json", 200, good.index);
    const fs::path folder = folder_ / "pasta-grande";
    fs::create_directories(folder);
    { std::ofstream(folder / "catalogo.json") << "{"; }
    fs::resize_file(folder / "catalogo.json", std::uintmax_t(40) << 20);

    Commands::ShowCatalogPalette();
    Host::PanelState& palette = Palette();
    struct Case {
        std::string address;
        std::string status;
    };
    const Case cases[] = {
        {server.Url("/grande/"),
         "Não foi possível carregar " + server.Url("/grande/") + ": arquivo grande demais (mais de 32 MB)"},
        {folder.string(), "Não foi possível carregar " + folder.string() +
                              ": arquivo grande demais (mais de 32 MB): " + (folder / "catalogo.json").string()},
        {server.Url("/fundo/"), "catalogo.json invalido: aninhamento profundo demais (byte 76)"},
        {server.Url("/largo/"), "catalogo.json invalido: valores demais (byte 400012)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Host::UserType(palette, 3, c.address));
        ASSERT_TRUE(Host::UserPress(palette, 5));
        EXPECT_EQ(ItemText(15), c.status) << c.address;
        EXPECT_FALSE(
            fs::exists(Commands::CatalogCacheFolder(Catalog::NormalizeCatalogAddress(c.address)) / "catalogo.json"))
            << c.address;
        EXPECT_TRUE(palette.items[10].listRows.empty());
    }
    ASSERT_TRUE(Host::UserType(palette, 3, server.Url("/bom/")));
    ASSERT_TRUE(Host::UserPress(palette, 5));
    EXPECT_EQ(ItemText(15), "1 produto(s) de 1 fabricante(s), catálogo de 2026-12-01.");
}
