#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/ModuleData.hpp"
#include "api/Selection.hpp"
#include "api/Storeys.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"
#include "project/Project.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Fixture = Host::Fixture;

namespace {

class ProjectModelTest : public testing::Test {
protected:
    void SetUp() override {
        Fixture::ResetHost();
        Fixture::SeedGuids(7);
        Fixture::AddStorey(-1, -3.0, "Subsolo");
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.2, "");
        layer = Fixture::AddLayer("Luminárias");
        Fixture::ElementSpec spec;
        spec.type = API_LampID;
        spec.layer = layer;
        spec.fields["libInd"] = 3;
        spec.fields["x"] = 1.5;
        lamp = Fixture::AddElement(spec);
        spec.type = API_ZoneID;
        spec.fields = Host::Value::MakeObject();
        spec.fields["name"] = "Sala";
        zone = Fixture::AddElement(spec);
    }

    static GSErrCode CreateObject(API_Guid* guid = nullptr, API_AttributeIndex layerIndex = 0) {
        API_Element e;
        e.header.typeID = API_ObjectID;
        e.header.layer = layerIndex;
        API_ObjectType o;
        o.x = 2.0;
        ElementFields::SetObject(e, o);
        GSErrCode err = HostCreateElement(&e, nullptr);
        if (guid)
            *guid = e.header.guid;
        return err;
    }

    API_AttributeIndex layer = 0;
    API_Guid lamp, zone;
};

TEST_F(ProjectModelTest, ElementChangesOutsideAStepAreRefused) {
    const std::string before = Fixture::ProjectJson();
    EXPECT_EQ(CreateObject(), APIERR_NEEDSUNDOSCOPE);
    API_Element e;
    e.header.guid = lamp;
    ASSERT_EQ(HostGetElement(&e), NoError);
    EXPECT_EQ(HostChangeElement(e, {"x"}, nullptr, 0), APIERR_NEEDSUNDOSCOPE);
    EXPECT_EQ(HostDeleteElements({lamp}), APIERR_NEEDSUNDOSCOPE);
    EXPECT_EQ(Fixture::ProjectJson(), before);
}

TEST_F(ProjectModelTest, FailedStepLeavesTheProjectExactlyAsBefore) {
    const std::string before = Fixture::ProjectJson();
    for (int failure : {1, 2}) {
        GSErrCode result = HostCallUndoableCommand("Solvane: distribuir luminarias", [&]() -> GSErrCode {
            API_Guid created;
            EXPECT_EQ(CreateObject(&created), NoError);
            API_Element e;
            e.header.guid = lamp;
            EXPECT_EQ(HostGetElement(&e), NoError);
            e.fields["x"] = 9.0;
            EXPECT_EQ(HostChangeElement(e, {"x"}, nullptr, 0), NoError);
            EXPECT_EQ(HostDeleteElements({zone}), NoError);
            if (failure == 2)
                throw std::runtime_error("falha");
            return APIERR_CANCEL;
        });
        EXPECT_EQ(result, failure == 1 ? APIERR_CANCEL : APIERR_GENERAL);
        EXPECT_EQ(Fixture::ProjectJson(), before);
    }
    EXPECT_TRUE(Fixture::UndoNames().empty());
    EXPECT_EQ(Fixture::FailedSteps().size(), 2u);
}

TEST_F(ProjectModelTest, SuccessfulStepIsOneUndoEntry) {
    const std::string before = Fixture::ProjectJson();
    API_Guid created;
    ASSERT_EQ(HostCallUndoableCommand("Solvane: luminaria linear", [&] { return CreateObject(&created); }), NoError);
    const std::string after = Fixture::ProjectJson();
    EXPECT_NE(after, before);
    EXPECT_EQ(Fixture::UndoNames(), std::vector<std::string>{"Solvane: luminaria linear"});
    ASSERT_TRUE(Fixture::Undo());
    EXPECT_EQ(Fixture::ProjectJson(), before);
    ASSERT_TRUE(Fixture::Redo());
    EXPECT_EQ(Fixture::ProjectJson(), after);
    EXPECT_NE(Fixture::Element(created), nullptr);
}

// The real host's undo keeps what a step changed, not the project: a step that touches three elements of a project
// of hundreds keeps those three (as they were before it), however large the project is.
TEST_F(ProjectModelTest, AStepKeepsOnlyTheElementsItTouched) {
    for (int i = 0; i < 300; ++i)
        Fixture::AddElement({.type = API_WallID, .layer = layer});
    API_Guid created;
    ASSERT_EQ(HostCallUndoableCommand("passo",
                                      [&]() -> GSErrCode {
                                          if (GSErrCode err = CreateObject(&created); err != NoError)
                                              return err;
                                          API_Element e;
                                          e.header.guid = lamp;
                                          HostGetElement(&e);
                                          e.fields["x"] = 9.0;
                                          if (GSErrCode err = HostChangeElement(e, {"x"}, nullptr, 0); err != NoError)
                                              return err;
                                          e.fields["x"] = 10.0; // a second change keeps the first record
                                          if (GSErrCode err = HostChangeElement(e, {"x"}, nullptr, 0); err != NoError)
                                              return err;
                                          return HostDeleteElements({zone});
                                      }),
              NoError);
    const auto& kept = Host::TheSession().undo.back().changes.elements;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_FALSE(kept.at(created).has_value()) << "a created element did not exist before the step";
    ASSERT_TRUE(kept.at(lamp).has_value());
    EXPECT_EQ(kept.at(lamp)->fields["x"].AsNumber(), 1.5);
    ASSERT_TRUE(kept.at(zone).has_value());
    EXPECT_EQ(kept.at(zone)->fields["name"].AsString(), "Sala");
}

// Steps undone and redone in turn give back each state exactly, also when a later step changes or deletes what an
// earlier one created, and a new step after an undo drops the redo list.
TEST_F(ProjectModelTest, StepsUndoAndRedoInTurn) {
    std::vector<std::string> states{Fixture::ProjectJson()};
    API_Guid created;
    ASSERT_EQ(HostCallUndoableCommand("cria", [&] { return CreateObject(&created, layer); }), NoError);
    states.push_back(Fixture::ProjectJson());
    ASSERT_EQ(HostCallUndoableCommand("muda",
                                      [&] {
                                          API_Element e;
                                          e.header.guid = created;
                                          HostGetElement(&e);
                                          e.fields["x"] = 4.0;
                                          return HostChangeElement(e, {"x"}, nullptr, 0);
                                      }),
              NoError);
    states.push_back(Fixture::ProjectJson());
    ASSERT_EQ(HostCallUndoableCommand("apaga", [&] { return HostDeleteElements({created, lamp}); }), NoError);
    states.push_back(Fixture::ProjectJson());
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = states.size() - 1; k > 0; --k) {
            ASSERT_TRUE(Fixture::Undo());
            EXPECT_EQ(Fixture::ProjectJson(), states[k - 1]) << "undo to state " << k - 1;
        }
        EXPECT_FALSE(Fixture::Undo());
        for (std::size_t k = 1; k < states.size(); ++k) {
            ASSERT_TRUE(Fixture::Redo());
            EXPECT_EQ(Fixture::ProjectJson(), states[k]) << "redo to state " << k;
        }
        EXPECT_FALSE(Fixture::Redo());
    }
    ASSERT_TRUE(Fixture::Undo());
    ASSERT_EQ(HostCallUndoableCommand("outra", [&] { return CreateObject(); }), NoError);
    EXPECT_FALSE(Fixture::Redo());
    ASSERT_TRUE(Fixture::Undo());
    EXPECT_EQ(Fixture::ProjectJson(), states[2]);
}

TEST_F(ProjectModelTest, NestedStepIsRefused) {
    GSErrCode inner = NoError;
    ASSERT_EQ(HostCallUndoableCommand("fora",
                                      [&] {
                                          inner = HostCallUndoableCommand("dentro", [] { return NoError; });
                                          return NoError;
                                      }),
              NoError);
    EXPECT_EQ(inner, APIERR_REFUSEDCMD);
}

TEST_F(ProjectModelTest, LockedHiddenAndForeignElementsAreReadOnly) {
    Fixture::ElementSpec spec;
    spec.hotlinked = true;
    API_Guid hot = Fixture::AddElement(spec);
    struct Case {
        const char* name;
        std::int32_t flags;
        GSErrCode expected;
    } cases[] = {{"shown", 0, NoError}, {"hidden", 0x1, APIERR_READONLY}, {"locked", 0x4, APIERR_READONLY}};
    for (const auto& c : cases) {
        Fixture::SetLayerFlags(layer, c.flags);
        HostCallUndoableCommand("x", [&] {
            EXPECT_EQ(CreateObject(nullptr, layer), c.expected) << c.name;
            API_Element e;
            e.header.guid = lamp;
            HostGetElement(&e);
            EXPECT_EQ(HostChangeElement(e, {}, nullptr, 0), c.expected) << c.name;
            EXPECT_EQ(HostDeleteElements({hot}), APIERR_NOTMINE);
            return APIERR_CANCEL;
        });
    }
    Fixture::SetLayerFlags(layer, 0);
    HostCallUndoableCommand("x", [&] {
        EXPECT_EQ(CreateObject(nullptr, 99), APIERR_BADINDEX);
        EXPECT_EQ(HostDeleteElements({zone, API_Guid{}}), APIERR_BADID);
        return NoError;
    });
    EXPECT_NE(Fixture::Element(zone), nullptr); // all or nothing
}

TEST_F(ProjectModelTest, ReadsListsAndFieldMasks) {
    API_Element e;
    e.header.guid = lamp;
    ASSERT_EQ(HostGetElement(&e), NoError);
    EXPECT_EQ(e.header.typeID, API_LampID);
    EXPECT_EQ(ElementFields::GetObject(e).libInd, 3);
    EXPECT_EQ(ElementFields::GetObject(e).x, 1.5);
    API_Element unknown;
    unknown.header.guid = GS::NewGuid();
    EXPECT_EQ(HostGetElement(&unknown), APIERR_BADID);

    ASSERT_EQ(HostCallUndoableCommand("troca",
                                      [&] {
                                          API_Element changed = e;
                                          changed.fields["libInd"] = 8;
                                          changed.fields["x"] = 99.0;
                                          return HostChangeElement(changed, {"libInd"}, nullptr, 0);
                                      }),
              NoError);
    ASSERT_EQ(HostGetElement(&e), NoError);
    EXPECT_EQ(e.fields["libInd"].AsInt(), 8);
    EXPECT_EQ(e.fields["x"].AsNumber(), 1.5);

    Fixture::ElementSpec other;
    other.type = API_LampID;
    other.storey = 1;
    API_Guid upstairs = Fixture::AddElement(other);
    other.renovationHidden = true;
    other.storey = 0;
    API_Guid hidden = Fixture::AddElement(other);
    std::vector<API_Guid> guids;
    ASSERT_EQ(HostGetElementList(API_LampID, &guids), NoError);
    EXPECT_EQ(guids, (std::vector<API_Guid>{lamp, upstairs, hidden}));
    ASSERT_EQ(HostGetElementList(API_LampID, &guids, APIFilt_OnActFloor), NoError);
    EXPECT_EQ(guids, (std::vector<API_Guid>{lamp, hidden}));
    ASSERT_EQ(HostGetElementList(API_LampID, &guids, APIFilt_InRenovationFilter), NoError);
    EXPECT_EQ(guids, (std::vector<API_Guid>{lamp, upstairs}));

    std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A");
    API_Guid sectElem = Fixture::AddSectionElement(lamp, section);
    ASSERT_EQ(HostGetElementList(API_SectElemID, &guids), NoError);
    EXPECT_TRUE(guids.empty()); // lists see only the current database
    Fixture::SetCurrentWindow(APIWind_SectionID, section);
    ASSERT_EQ(HostGetElementList(API_SectElemID, &guids), NoError);
    EXPECT_EQ(guids, std::vector<API_Guid>{sectElem});
    API_Element s;
    s.header.guid = sectElem;
    ASSERT_EQ(HostGetElement(&s), NoError);
    EXPECT_EQ(ElementFields::GetSectElem(s).parentGuid, lamp);
    EXPECT_EQ(ElementFields::GetSectElem(s).parentType, API_LampID);
}

TEST_F(ProjectModelTest, MemoPartsTravelWithTheElement) {
    API_ElementMemo memo;
    memo.parts["polygon"]["coords"] = Host::Value::Array{Host::Value::Array{0.0, 0.0}, Host::Value::Array{4.0, 0.0},
                                                         Host::Value::Array{4.0, 3.0}, Host::Value::Array{0.0, 0.0}};
    memo.parts["polygon"]["pends"] = Host::Value::Array{0, 4};
    API_Guid created;
    ASSERT_EQ(HostCallUndoableCommand("zona",
                                      [&] {
                                          API_Element e;
                                          e.header.typeID = API_ZoneID;
                                          GSErrCode err = HostCreateElement(&e, &memo);
                                          created = e.header.guid;
                                          return err;
                                      }),
              NoError);
    API_ElementMemo read;
    ASSERT_EQ(HostGetElementMemo(created, &read, APIMemoMask_Polygon), NoError);
    EXPECT_EQ(read.parts["polygon"], memo.parts["polygon"]);
    EXPECT_EQ(HostDisposeElementMemo(&read), NoError);
    ASSERT_EQ(HostGetElementMemo(created, &read, APIMemoMask_AllData), NoError);
    EXPECT_FALSE(read.parts.Has("polygon"));
}

TEST_F(ProjectModelTest, StoreysAndEmptyProject) {
    API_StoryInfo info;
    ASSERT_EQ(HostGetStoreySettings(&info), NoError);
    EXPECT_EQ(info.firstStory, -1);
    EXPECT_EQ(info.lastStory, 1);
    EXPECT_EQ(info.actStory, 0);
    ASSERT_EQ(info.data.size(), 3u);
    EXPECT_EQ(info.data[0].level, -3.0);
    EXPECT_EQ(info.data[1].uName.ToCStr(GS::CC_UTF8), "Térreo");
    Fixture::NewProject();
    EXPECT_EQ(HostGetStoreySettings(&info), APIERR_NOPLAN);
    Fixture::SwitchOff("HostGetStoreySettings");
    EXPECT_EQ(HostGetStoreySettings(&info), APIERR_NOTOFFERED);
}

TEST_F(ProjectModelTest, SelectionKeepsOrderAndSkipsDeletedElements) {
    Fixture::Select({zone, lamp, zone});
    API_SelectionInfo info;
    std::vector<API_Neig> items;
    ASSERT_EQ(HostGetSelection(&info, &items, false, true), NoError);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].guid, zone);
    EXPECT_EQ(items[1].guid, lamp);
    EXPECT_EQ(info.sel_nElem, 3);
    BMKillHandle(&info.marquee);
    HostCallUndoableCommand("apaga", [&] { return HostDeleteElements({zone}); });
    ASSERT_EQ(HostGetSelection(&info, &items, false, true), NoError);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].guid, lamp);
    BMKillHandle(&info.marquee);
}

TEST_F(ProjectModelTest, WindowsDatabasesAndScales) {
    API_Guid marker = Fixture::AddElement({.type = API_ViewMarkerID, .memo = {}});
    std::int32_t section = Fixture::AddDatabase(APIWind_SectionID, "Corte A", marker);
    API_WindowInfo w;
    ASSERT_EQ(HostGetCurrentWindow(&w), NoError);
    EXPECT_EQ(w.typeID, APIWind_FloorPlanID);
    API_WindowInfo target{APIWind_SectionID, section, {}};
    ASSERT_EQ(HostChangeWindow(&target), NoError);
    ASSERT_EQ(HostGetCurrentWindow(&w), NoError);
    EXPECT_EQ(w.typeID, APIWind_SectionID);
    EXPECT_EQ(w.index, section);
    API_DatabaseDetails details;
    ASSERT_EQ(HostGetDatabaseInfo(&w, &details), NoError);
    EXPECT_EQ(details.name.ToCStr(GS::CC_UTF8), "Corte A");
    EXPECT_EQ(details.linkedElement, marker);
    ASSERT_EQ(HostSetDrawingScale(50), NoError);
    API_WindowInfo plan{APIWind_FloorPlanID, 0, {}};
    ASSERT_EQ(HostChangeWindow(&plan), NoError);
    std::int32_t scale = 0;
    ASSERT_EQ(HostGetDrawingScale(&scale), NoError);
    EXPECT_EQ(scale, 100);
    ASSERT_EQ(HostChangeWindow(&w), NoError); // a remembered record brings the section back
    ASSERT_EQ(HostGetDrawingScale(&scale), NoError);
    EXPECT_EQ(scale, 50);
    API_WindowInfo wrong{APIWind_ElevationID, section, {}};
    EXPECT_EQ(HostChangeWindow(&wrong), APIERR_BADDATABASE);
    API_WindowInfo missing{APIWind_SectionID, 77, {}};
    EXPECT_EQ(HostChangeWindow(&missing), APIERR_BADDATABASE);

    API_DatabaseInfo sheet{APIWind_WorksheetID, 0, {}};
    ASSERT_EQ(HostNewDatabase(&sheet, "UGR01", ""), NoError);
    std::vector<API_DatabaseInfo> sheets;
    ASSERT_EQ(HostGetWorksheetDatabases(&sheets), NoError);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0], sheet);
}

TEST_F(ProjectModelTest, ModuleDataKeepsExactBytes) {
    API_ModulData data;
    EXPECT_EQ(HostGetModuleData("KandelorZoneTasks", &data), APIERR_BADINDEX);
    const std::string text = "KandelorZoneTasks 1\nzona;100%\n";
    GSHandle h = BMAllocateHandle(GSSize(text.size()), ALLOCATE_CLEAR, 0);
    std::memcpy(*h, text.data(), text.size());
    ASSERT_EQ(HostStoreModuleData("KandelorZoneTasks", 1, 0x5757, h), NoError);
    BMKillHandle(&h);
    ASSERT_EQ(HostGetModuleData("KandelorZoneTasks", &data), NoError);
    EXPECT_EQ(BMGetHandleSize(data.dataHdl), GSSize(text.size()));
    EXPECT_EQ(std::string(*data.dataHdl, text.size()), text);
    EXPECT_EQ(data.dataVersion, 1);
    EXPECT_EQ(data.platformSign, 0x5757);
    BMKillHandle(&data.dataHdl);
    EXPECT_EQ(Fixture::LiveHandleCount(), 0u);
}

} // namespace
