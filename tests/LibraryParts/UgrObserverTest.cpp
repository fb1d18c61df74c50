#include "LibraryParts/UgrObserver.hpp"

#include "AddOn/MenuCommands.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryTestFixture.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "library/ParameterValues.hpp"

#include <cmath>

namespace Kandelor::Archicad {
namespace {

using Testing::LibraryTest;
using UgrObserverTest = LibraryTest;

const std::string kReportTail =
    " \"Solvane Observador UGR\" ativo na ferramenta Objeto: clique onde a pessoa fica e gire para onde ela olha "
    "(eixo X do objeto). O proximo \"Calcular iluminacao\" com UGR calcula cada observador sobre uma Zona.";

TEST_F(UgrObserverTest, FirstRunCreatesThePartAndArmsTheObjectTool) {
    Commands::InsertUgrObserver();
    ASSERT_EQ(ReportTexts(), std::vector<std::string>{"Solvane: objeto" + kReportTail});
    EXPECT_EQ(Host::Fixture::ReportShownCount(), 0);
    std::int32_t index = 0;
    ASSERT_TRUE(Commands::FindUgrObserverPart(index));

    HostLibrary::PartFile part;
    ASSERT_TRUE(Host::Fixture::ReadPart(index, part));
    EXPECT_EQ(Host::Fixture::PartFileOf(index), LibraryFolder() / "Solvane Observador UGR.gsm");
    const std::string script2D = HostLibrary::FindSection(part, HostLibrary::FourCC("2DSC"))->data;
    EXPECT_EQ(script2D.substr(0, 67), "! Solvane - observador UGR: olho na origem, olhando ao longo de +X\n");
    EXPECT_EQ(std::count(script2D.begin(), script2D.end(), '\n'), 9);
    EXPECT_EQ(HostLibrary::FindSection(part, HostLibrary::FourCC("3DSC"))->data,
              "! Solvane - observador UGR\nIF kdObserverShow3D THEN\n\tADDZ kdObserverEyeHeight\n\tSPHERE 0.04\n"
              "\tLIN_ 0, 0, 0, 0.5, 0, 0\n\tDEL 1\nENDIF\n");

    EXPECT_EQ(Host::Fixture::ToolboxMode(), API_ObjectID);
    const Host::Value defaults = Host::Fixture::ToolDefaults(API_ObjectID);
    EXPECT_EQ(defaults["fields"]["libInd"].AsInt(), index);
    EXPECT_DOUBLE_EQ(defaults["fields"]["a"].AsNumber(), 0.3);
    EXPECT_DOUBLE_EQ(defaults["fields"]["b"].AsNumber(), 0.3);
    API_AddParType** params = nullptr;
    ASSERT_TRUE(HostLibrary::AddParsFromValue(defaults["memo"]["params"], params));
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < CountAddPars(params); ++i)
        names.push_back(AddParAt(params, i)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"ZZYZX", "kdObserverEyeHeight", "kdObserverName", "kdObserverShow3D",
                                               "kdObserverVersion"}));
    EXPECT_DOUBLE_EQ(FindAddParByName(params, "ZZYZX")->value.real, 1.2);
    EXPECT_EQ(std::u16string(FindAddParByName(params, "kdObserverName")->value.uStr), u"Observador");
    HostDisposeAddPars(&params);

    // The menu item and the toolbar button reach the command through the dispatcher.
    Host::Fixture::ClearReport();
    DispatchCommand(32511);
    EXPECT_EQ(ReportTexts(), std::vector<std::string>{"Solvane: objeto existente" + kReportTail});
    EXPECT_EQ(Host::Fixture::LoadedPartCount(), 1) << "the part is reused, not written again";
}

TEST_F(UgrObserverTest, FailuresAreReportedAndShown) {
    Host::Fixture::SwitchOff("HostRegisterLibraryPart");
    Commands::InsertUgrObserver();
    ASSERT_EQ(ReportTexts().size(), 1u);
    EXPECT_EQ(ReportTexts()[0].rfind("Solvane: Criar o objeto Observador UGR failed: ", 0), 0u) << ReportTexts()[0];
    EXPECT_TRUE(Host::Fixture::ReportLines()[0].alert) << "the command failed";
    EXPECT_EQ(Host::Fixture::ReportShownCount(), 1);
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);

    Host::Fixture::SwitchOff("HostRegisterLibraryPart", false);
    Host::Fixture::SwitchOff("HostChangeElementDefaults");
    Host::Fixture::ClearReport();
    Commands::InsertUgrObserver();
    ASSERT_EQ(ReportTexts().size(), 1u);
    EXPECT_EQ(ReportTexts()[0].rfind("Solvane: Ativar a ferramenta Objeto com o Observador UGR failed: ", 0), 0u);
    EXPECT_TRUE(Host::Fixture::ReportLines()[0].alert) << "the command failed";
    EXPECT_EQ(Host::Fixture::ToolboxMode(), 0);
}

class CollectObserversTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Host::Fixture::AddStorey(0, 0.0, "Terreo");
        Host::Fixture::AddStorey(2, 6.0, "Segundo");
    }
    // An Object with an observer's parameters (or the given list) at a position.
    API_Guid AddObject(std::int16_t storey, double x, double y, double level, double angle, bool mirrored,
                       const std::vector<Photometry::ContractParameter>& parameters) {
        Host::Fixture::ElementSpec spec;
        spec.type = API_ObjectID;
        spec.storey = storey;
        API_Element element;
        element.header.typeID = API_ObjectID;
        element.fields = Host::Value::MakeObject();
        API_ObjectType object;
        object.libInd = 1;
        object.x = x;
        object.y = y;
        object.level = level;
        object.angle = angle;
        object.mirrored = mirrored;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        API_AddParType** list =
            HandleAsAddPars(BMAllocateHandle(GSSize(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
        for (std::size_t i = 0; i < parameters.size(); ++i)
            ToAddPar(parameters[i], (*list)[i]);
        spec.memo = Host::Value::MakeObject();
        spec.memo["params"] = HostLibrary::AddParsToValue(list);
        HostDisposeAddPars(&list);
        return Host::Fixture::AddElement(spec);
    }
};

TEST_F(CollectObserversTest, EyeHeightDirectionNameAndStorey) {
    std::vector<Photometry::ContractParameter> unnamed = UgrObserverParameters();
    unnamed[2].text = "";
    std::vector<Photometry::ContractParameter> named = UgrObserverParameters();
    named[2].text = "Mesa 1";
    std::vector<Photometry::ContractParameter> onlyVersion = {UgrObserverParameters()[0]};
    const API_Guid a = AddObject(2, 1.0, 2.0, 0.5, 0.0, true, unnamed);
    const API_Guid b = AddObject(0, 3.0, 4.0, 0.0, std::acos(-1.0) / 2, false, named);
    const API_Guid c = AddObject(0, 5.0, 5.0, 0.0, 0.0, false, onlyVersion);
    AddObject(0, 0.0, 0.0, 0.0, 0.0, false, {}); // not an observer
    const API_Guid elsewhere = AddObject(1, 0.0, 0.0, 0.0, 0.0, false, named);

    std::vector<Simulation::UgrObserver> observers = {Simulation::UgrObserver{}};
    std::set<API_Guid, GuidLess> guids;
    CollectUgrObservers(observers, {0, 2}, guids);
    ASSERT_EQ(observers.size(), 3u);
    EXPECT_EQ(guids, (std::set<API_Guid, GuidLess>{a, b, c}));
    EXPECT_EQ(guids.count(elsewhere), 0u);

    EXPECT_DOUBLE_EQ(observers[0].eyeZ, 7.7);
    EXPECT_DOUBLE_EQ(observers[0].dirX, -1.0) << "a mirrored observer looks the other way";
    EXPECT_NEAR(observers[0].dirY, 0.0, 1e-15);
    EXPECT_EQ(observers[0].name, "Observador");
    EXPECT_EQ(observers[0].storey, 2);
    EXPECT_DOUBLE_EQ(observers[0].x, 1.0);

    EXPECT_NEAR(observers[1].dirX, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(observers[1].dirY, 1.0);
    EXPECT_EQ(observers[1].name, "Mesa 1");
    EXPECT_DOUBLE_EQ(observers[1].eyeZ, 1.2);

    EXPECT_DOUBLE_EQ(observers[2].eyeZ, 1.2) << "no eye height parameter: 1.2 m";
    EXPECT_EQ(observers[2].name, "Observador");
}

TEST_F(CollectObserversTest, PlacedWithTheArmedToolCountsAsObserver) {
    Commands::InsertUgrObserver();
    API_Element element;
    element.header.typeID = API_ObjectID;
    API_ElementMemo memo;
    ASSERT_EQ(HostGetElementDefaults(&element, &memo), NoError);
    API_ObjectType object = ElementFields::GetObject(element);
    object.x = 2.0;
    ElementFields::SetObject(element, object);
    ASSERT_EQ(HostCallUndoableCommand(GS::UniString(u"colocar"),
                                      [&]() -> GSErrCode { return HostCreateElement(&element, &memo); }),
              NoError);
    HostDisposeElementMemo(&memo);
    std::vector<Simulation::UgrObserver> observers;
    std::set<API_Guid, GuidLess> guids;
    CollectUgrObservers(observers, {0}, guids);
    ASSERT_EQ(observers.size(), 1u);
    EXPECT_DOUBLE_EQ(observers[0].x, 2.0);
    EXPECT_DOUBLE_EQ(observers[0].eyeZ, 1.2);
}

} // namespace
} // namespace Kandelor::Archicad
