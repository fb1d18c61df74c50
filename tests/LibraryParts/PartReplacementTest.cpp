#include "LibraryParts/PartReplacement.hpp"

#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryTestFixture.hpp"

#include "api/ElementFields.hpp"
#include "api/Undo.hpp"
#include "library/ParameterValues.hpp"

#include <cstring>

namespace Kandelor::Archicad {
namespace {

using Photometry::ContractParameter;
using Photometry::ContractParameterType;
using Testing::LibraryTest;

ContractParameter Scalar(const char* name, ContractParameterType type, double value) {
    ContractParameter p;
    p.name = name;
    p.type = type;
    p.value = value;
    return p;
}

ContractParameter Text(const char* name, const char* text) {
    ContractParameter p;
    p.name = name;
    p.type = ContractParameterType::String;
    p.text = text;
    return p;
}

ContractParameter Array(const char* name, int rows, int columns, double value) {
    ContractParameter p;
    p.name = name;
    p.type = ContractParameterType::RealArray;
    p.rows = rows;
    p.columns = columns;
    p.values.assign(static_cast<std::size_t>(rows * columns), value);
    return p;
}

class PartReplacementTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Host::Fixture::AddStorey(0, 0.0, "Terreo");
        // The new luminaire part's defaults.
        LibraryPartDefinition definition;
        definition.name = ToUniString("Nova");
        definition.libraryType = 5;
        definition.parentId = 118;
        definition.parameters = {Text("kdCircuit", "C0"),
                                 Scalar("kdDimming", ContractParameterType::Real, 1),
                                 Scalar("width", ContractParameterType::Length, 1),
                                 Scalar("count", ContractParameterType::Length, 2),
                                 Array("grid", 2, 2, 0),
                                 Array("same", 1, 2, 0)};
        ASSERT_EQ(CreateLibraryPart(definition, newPart), NoError);
    }

    API_Guid Place(API_ElemTypeID type, bool hotlinked = false) {
        const std::vector<ContractParameter> placed = {Text("kdCircuit", "Q1"),
                                                       Scalar("kdDimming", ContractParameterType::Real, 0.5),
                                                       Scalar("width", ContractParameterType::Length, 0.7),
                                                       Scalar("count", ContractParameterType::Integer, 5),
                                                       Array("grid", 3, 2, 9),
                                                       Array("same", 1, 2, 4)};
        API_AddParType** list =
            HandleAsAddPars(BMAllocateHandle(GSSize(placed.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
        for (std::size_t i = 0; i < placed.size(); ++i)
            ToAddPar(placed[i], (*list)[i]);
        Host::Fixture::ElementSpec spec;
        spec.type = type;
        API_Element element;
        element.header.typeID = type;
        element.fields = Host::Value::MakeObject();
        API_ObjectType object;
        object.libInd = 99;
        object.x = 4.0;
        object.angle = 0.5;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        spec.memo = Host::Value::MakeObject();
        spec.memo["params"] = HostLibrary::AddParsToValue(list);
        spec.hotlinked = hotlinked;
        HostDisposeAddPars(&list);
        return Host::Fixture::AddElement(spec);
    }

    API_Element Read(const API_Guid& guid) {
        API_Element element;
        element.header.guid = guid;
        EXPECT_EQ(HostGetElement(&element), NoError);
        return element;
    }

    GSErrCode ReplaceInStep(const API_Guid& guid, API_Guid& newGuid, bool copyAll) {
        const API_Element element = Read(guid);
        return HostCallUndoableCommand(GS::UniString(u"Solvane: teste"), [&]() -> GSErrCode {
            return ReplaceLuminairePart(element, newPart, newGuid, copyAll);
        });
    }

    // The placed element's parameters as contract parameters, by name.
    std::vector<ContractParameter> Parameters(const API_Guid& guid) {
        API_ElementMemo memo;
        EXPECT_EQ(HostGetElementMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        std::vector<ContractParameter> list = ConvertAddPars(memo.params, [](const char*) { return true; });
        HostDisposeElementMemo(&memo);
        return list;
    }
    static const ContractParameter& Named(const std::vector<ContractParameter>& list, const std::string& name) {
        for (const ContractParameter& p : list)
            if (p.name == name)
                return p;
        static const ContractParameter none;
        ADD_FAILURE() << name << " missing";
        return none;
    }

    std::int32_t newPart = 0;
};

TEST_F(PartReplacementTest, ObjectBecomesALampKeepingItsCircuit) {
    const API_Guid object = Place(API_ObjectID);
    API_Guid lamp;
    ASSERT_EQ(ReplaceInStep(object, lamp, false), NoError);
    EXPECT_FALSE(lamp.IsNull());
    EXPECT_NE(lamp, object);
    EXPECT_EQ(Host::Fixture::Element(object), nullptr) << "the object is deleted";
    EXPECT_EQ(Host::Fixture::Elements(API_LampID), std::vector<API_Guid>{lamp});
    EXPECT_EQ(Host::Fixture::UndoNames(), std::vector<std::string>{"Solvane: teste"});

    const API_Element element = Read(lamp);
    EXPECT_EQ(element.header.typeID, API_LampID);
    const API_ObjectType fields = ElementFields::GetObject(element);
    EXPECT_EQ(fields.libInd, newPart);
    EXPECT_DOUBLE_EQ(fields.x, 4.0);
    EXPECT_DOUBLE_EQ(fields.angle, 0.5);

    const std::vector<ContractParameter> parameters = Parameters(lamp);
    EXPECT_EQ(Named(parameters, "kdCircuit").text, "Q1") << "circuit values travel with the luminaire";
    EXPECT_EQ(Named(parameters, "kdDimming").value, 1.0) << "contract values come from the new part";
    EXPECT_EQ(Named(parameters, "width").value, 0.7) << "the part's own parameters keep the placed value";
    EXPECT_EQ(Named(parameters, "count").value, 2.0) << "a changed type keeps the new default";
    EXPECT_EQ(Named(parameters, "grid").values, std::vector<double>(4, 0.0)) << "other dimensions: new array";
    EXPECT_EQ(Named(parameters, "same").values, std::vector<double>(2, 4.0));

    ASSERT_TRUE(Host::Fixture::Undo());
    EXPECT_NE(Host::Fixture::Element(object), nullptr);
    EXPECT_TRUE(Host::Fixture::Elements(API_LampID).empty());
}

TEST_F(PartReplacementTest, CopyAllValuesKeepsTheContractValuesToo) {
    const API_Guid object = Place(API_ObjectID);
    API_Guid lamp;
    ASSERT_EQ(ReplaceInStep(object, lamp, true), NoError);
    const std::vector<ContractParameter> parameters = Parameters(lamp);
    EXPECT_EQ(Named(parameters, "kdCircuit").text, "Q1");
    EXPECT_EQ(Named(parameters, "kdDimming").value, 0.5);
}

TEST_F(PartReplacementTest, LampIsChangedInPlace) {
    const API_Guid lamp = Place(API_LampID);
    API_Guid result;
    ASSERT_EQ(ReplaceInStep(lamp, result, false), NoError);
    EXPECT_EQ(result, lamp);
    EXPECT_EQ(ElementFields::GetObject(Read(lamp)).libInd, newPart);
    EXPECT_EQ(Named(Parameters(lamp), "kdCircuit").text, "Q1");
    EXPECT_EQ(Host::Fixture::Elements(API_LampID).size(), 1u);
}

TEST_F(PartReplacementTest, OutsideAStepTheHostRefusesAndNothingChanges) {
    const API_Guid object = Place(API_ObjectID);
    const std::string before = Host::Fixture::ProjectJson();
    API_Guid lamp = object;
    EXPECT_EQ(ReplaceLuminairePart(Read(object), newPart, lamp, false), APIERR_NEEDSUNDOSCOPE);
    EXPECT_TRUE(lamp.IsNull());
    EXPECT_EQ(Host::Fixture::ProjectJson(), before);
}

TEST_F(PartReplacementTest, FailureHalfWayLeavesTheProjectAsBefore) {
    // A hotlinked object: the lamp can be created, the object cannot be deleted.
    const API_Guid object = Place(API_ObjectID, true);
    const std::string before = Host::Fixture::ProjectJson();
    API_Guid lamp;
    EXPECT_EQ(ReplaceInStep(object, lamp, false), APIERR_NOTMINE);
    EXPECT_TRUE(lamp.IsNull());
    EXPECT_TRUE(Host::Fixture::Elements(API_LampID).empty()) << "never both the old and the new element";
    EXPECT_EQ(Host::Fixture::ProjectJson(), before);
    EXPECT_TRUE(Host::Fixture::UndoNames().empty());

    // The same half-way failure inside a caller's step that goes on regardless still holds only the old element.
    const API_Element element = Read(object);
    ASSERT_EQ(HostCallUndoableCommand(GS::UniString(u"Solvane: outro"),
                                      [&]() -> GSErrCode {
                                          ReplaceLuminairePart(element, newPart, lamp, false);
                                          return NoError;
                                      }),
              NoError);
    EXPECT_TRUE(Host::Fixture::Elements(API_LampID).empty());
    EXPECT_NE(Host::Fixture::Element(object), nullptr);
}

TEST_F(PartReplacementTest, UnreadablePartsAndElements) {
    const API_Guid object = Place(API_ObjectID);
    API_Guid lamp;
    const API_Element element = Read(object);
    EXPECT_EQ(HostCallUndoableCommand(GS::UniString(u"x"),
                                      [&]() -> GSErrCode { return ReplaceLuminairePart(element, 999, lamp, false); }),
              APIERR_BADINDEX);
    API_Element unknown = element;
    unknown.header.guid = GS::NewGuid();
    EXPECT_EQ(
        HostCallUndoableCommand(GS::UniString(u"x"),
                                [&]() -> GSErrCode { return ReplaceLuminairePart(unknown, newPart, lamp, false); }),
        APIERR_BADID);
    EXPECT_NE(Host::Fixture::Element(object), nullptr);
}

TEST_F(PartReplacementTest, PartNames) {
    EXPECT_EQ(LibraryPartName(newPart).ToUStr(), u"Nova");
    EXPECT_EQ(LibraryPartName(999).ToUStr(), u"?");
    EXPECT_EQ(LibraryPartName(0).ToUStr(), u"?");
}

TEST_F(PartReplacementTest, SolidFillIsTheFirstSolidInHostOrder) {
    EXPECT_EQ(SolidFillIndex(), 0) << "a project without fills";
    Host::Value hatch = Host::Value::MakeObject();
    hatch["subType"] = 1;
    Host::Value solid = Host::Value::MakeObject();
    solid["subType"] = 2;
    Host::Fixture::AddAttribute(3, "Hachura", hatch);
    EXPECT_EQ(SolidFillIndex(), 0);
    const API_AttributeIndex first = Host::Fixture::AddAttribute(3, "Solido", solid);
    Host::Fixture::AddAttribute(3, "Solido 2", solid);
    EXPECT_EQ(SolidFillIndex(), first);
}

TEST_F(PartReplacementTest, CopyingValuesNeedsTheSameShape) {
    API_AddParType from{}, to{};
    ToAddPar(Scalar("a", ContractParameterType::Length, 2), from);
    ToAddPar(Scalar("a", ContractParameterType::Integer, 1), to);
    CopyParameterValue(from, to);
    EXPECT_EQ(to.value.real, 1.0);
    API_AddParType arrayFrom{}, arrayTo{};
    ToAddPar(Array("g", 1, 2, 3), arrayFrom);
    ToAddPar(Array("g", 1, 2, 0), arrayTo);
    CopyParameterValue(arrayFrom, arrayTo);
    EXPECT_NE(arrayTo.value.array, arrayFrom.value.array) << "the array is duplicated, not shared";
    double copied[2] = {};
    std::memcpy(copied, *arrayTo.value.array, sizeof(copied));
    EXPECT_EQ(copied[1], 3.0);
    BMKillHandle(&arrayFrom.value.array);
    BMKillHandle(&arrayTo.value.array);
}

} // namespace
} // namespace Kandelor::Archicad
