#include "LibraryParts/ParameterLists.hpp"

#include "Photometry/ContractWriter.hpp"
#include "testing/HostFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Kandelor::Archicad {
namespace {

using Photometry::ContractParameter;
using Photometry::ContractParameterType;

// A list of cleared records, each filled by ToAddPar, with the host's index numbering.
API_AddParType** ListOf(const std::vector<ContractParameter>& parameters) {
    API_AddParType** list =
        HandleAsAddPars(BMAllocateHandle(std::int64_t(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        ToAddPar(parameters[i], (*list)[i]);
        (*list)[i].index = static_cast<std::int16_t>(i);
    }
    return list;
}

ContractParameter Scalar(const char* name, ContractParameterType type, double value, bool hidden = false) {
    ContractParameter p;
    p.name = name;
    p.type = type;
    p.value = value;
    p.hidden = hidden;
    return p;
}

std::vector<std::string> Names(API_AddParType** list) {
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < CountAddPars(list); ++i)
        names.push_back(AddParAt(list, i)->name);
    return names;
}

class ParameterListsTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = Host::Fixture::LiveHandleCount(); }
    void TearDown() override { EXPECT_EQ(Host::Fixture::LiveHandleCount(), liveBefore) << "a handle leaked"; }
    std::size_t liveBefore = 0;
};

TEST_F(ParameterListsTest, ContractNamesComeFromTheWriter) {
    const std::vector<std::string>& names = ContractParameterNames();
    EXPECT_EQ(names.size(), 56u) << "55 contract parameters and kdColourRendering";
    EXPECT_TRUE(IsContractParameterName("kdContractVersion"));
    EXPECT_TRUE(IsContractParameterName("kdColourRendering"));
    EXPECT_TRUE(IsContractParameterName("showAxis"));
    EXPECT_FALSE(IsContractParameterName("kdContractversion"));
    EXPECT_FALSE(IsContractParameterName(nullptr));
}

TEST_F(ParameterListsTest, EveryKindRoundTrips) {
    ContractParameter text;
    text.name = "kdName";
    text.type = ContractParameterType::String;
    text.text = "Luminária";
    text.description = "Descrição";
    ContractParameter real;
    real.name = "kdTable";
    real.type = ContractParameterType::RealArray;
    real.rows = 2;
    real.columns = 3;
    real.values = {1, 2, 3, 4, 5, 6};
    ContractParameter texts;
    texts.name = "kdLines";
    texts.type = ContractParameterType::StringArray;
    texts.rows = 2;
    texts.columns = 1;
    texts.texts = {"[TEST] ação", ""};
    const std::vector<ContractParameter> parameters = {
        Scalar("kdInt", ContractParameterType::Integer, 7),
        Scalar("kdReal", ContractParameterType::Real, 0.25),
        Scalar("kdLen", ContractParameterType::Length, 1.5),
        Scalar("kdAng", ContractParameterType::Angle, 90, true),
        Scalar("kdOn", ContractParameterType::Boolean, 1),
        Scalar("kdPen", ContractParameterType::Pen, 19),
        text,
        real,
        texts,
    };
    API_AddParType** list = ListOf(parameters);
    EXPECT_EQ((*list)[3].typeID, APIParT_Angle);
    EXPECT_DOUBLE_EQ((*list)[3].value.real, 1.5707963267948966);
    EXPECT_EQ((*list)[3].flags, API_ParFlg_Hidden);
    EXPECT_EQ((*list)[5].typeID, APIParT_PenCol);
    EXPECT_EQ((*list)[7].typeMod, API_ParArray);
    EXPECT_EQ((*list)[8].dim2, 1);

    const std::vector<ContractParameter> read = ConvertAddPars(list, [](const char*) { return true; });
    ASSERT_EQ(read.size(), parameters.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const ContractParameter& expected = parameters[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(read[i].name, expected.name);
        // A pen comes back as a real number: the host's pen type is not a contract kind of its own on reading.
        EXPECT_EQ(read[i].type,
                  expected.type == ContractParameterType::Pen ? ContractParameterType::Real : expected.type);
        EXPECT_EQ(read[i].hidden, expected.hidden);
        EXPECT_NEAR(read[i].value, expected.value, 1e-12);
        EXPECT_EQ(read[i].text, expected.text);
        EXPECT_EQ(read[i].values, expected.values);
        EXPECT_EQ(read[i].texts, expected.texts);
        EXPECT_EQ(read[i].description, "") << "the host's description is not read";
    }
    EXPECT_EQ(read[7].rows, 2);
    EXPECT_EQ(read[7].columns, 3);
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, ShortArraysReadWhatTheHandleHolds) {
    ContractParameter real;
    real.name = "kdTable";
    real.type = ContractParameterType::RealArray;
    real.rows = 2;
    real.columns = 3;
    real.values = {1, 2, 3, 4};
    ContractParameter texts;
    texts.name = "kdLines";
    texts.type = ContractParameterType::StringArray;
    texts.texts = {"a", "b"};
    API_AddParType** list = ListOf({real, texts});
    (*list)[1].dim1 = 3;
    (*list)[1].dim2 = 0;
    const std::vector<ContractParameter> read = ConvertAddPars(list, [](const char*) { return true; });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].values.size(), 4u);
    EXPECT_EQ(read[0].rows, 2);
    EXPECT_EQ(read[0].columns, 3);
    EXPECT_EQ(read[1].texts, (std::vector<std::string>{"a", "b"}));
    // An array without a handle is still returned, as a real number without values.
    BMKillHandle(&(*list)[0].value.array);
    const std::vector<ContractParameter> again = ConvertAddPars(list, [](const char*) { return true; });
    EXPECT_EQ(again[0].type, ContractParameterType::Real);
    EXPECT_TRUE(again[0].values.empty());
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, TitleHasTitleFlagsEvenWhenHidden) {
    ContractParameter title = Scalar("kdTitle", ContractParameterType::Title, 0, true);
    API_AddParType record{};
    ToAddPar(title, record);
    EXPECT_EQ(record.typeID, APIParT_Title);
    EXPECT_EQ(record.flags, 0x22);
}

TEST_F(ParameterListsTest, NamesAndTextsAreCutToTheirFields) {
    ContractParameter p;
    p.name = std::string(40, 'n');
    p.type = ContractParameterType::String;
    p.text = std::string(300, 'x');
    p.description = std::string(300, 'd');
    API_AddParType record{};
    ToAddPar(p, record);
    EXPECT_EQ(std::strlen(record.name), 31u);
    EXPECT_EQ(std::u16string(record.value.uStr).size(), 255u);
    EXPECT_EQ(std::u16string(record.uDescname).size(), 255u);

    // A character outside the basic plane that would be split at the field's end is left out whole: the text reads
    // back without a replacement character.
    const std::string clef = "\xF0\x9D\x84\x9E"; // U+1D11E, two UTF-16 units
    ContractParameter wide;
    wide.name = "kdLines";
    wide.type = ContractParameterType::StringArray;
    wide.texts = {std::string(254, 'x') + clef};
    wide.text = std::string(254, 'x') + clef;
    wide.description = std::string(254, 'd') + clef;
    for (ContractParameterType type : {ContractParameterType::String, ContractParameterType::StringArray}) {
        wide.type = type;
        API_AddParType cut{};
        ToAddPar(wide, cut);
        EXPECT_EQ(std::u16string(cut.uDescname).size(), 254u);
        API_AddParType** list = HandleAsAddPars(BMAllocateHandle(sizeof(API_AddParType), ALLOCATE_CLEAR, 0));
        (*list)[0] = cut;
        const std::vector<ContractParameter> back = FromAddPars(list, std::vector<std::string>{"kdLines"});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(type == ContractParameterType::String ? back[0].text : back[0].texts.at(0), std::string(254, 'x'));
        HostDisposeAddPars(&list);
    }
}

TEST_F(ParameterListsTest, ApplyKeepsIndexAndFlagsAndNamesWhatIsMissing) {
    API_AddParType** list = ListOf(
        {Scalar("kdDimming", ContractParameterType::Real, 1), Scalar("kdTilt", ContractParameterType::Angle, 0)});
    (*list)[0].flags = API_ParFlg_Child | API_ParFlg_Hidden;
    (*list)[0].index = 9;
    ContractParameter array;
    array.name = "kdTilt";
    array.type = ContractParameterType::RealArray;
    array.rows = 1;
    array.columns = 1;
    array.values = {2};
    const std::vector<std::string> missing =
        ApplyContractParameters(list, {Scalar("kdDimming", ContractParameterType::Real, 0.5),
                                       Scalar("kdAbsent", ContractParameterType::Real, 3), array, array});
    EXPECT_EQ(missing, std::vector<std::string>{"kdAbsent"});
    EXPECT_EQ((*list)[0].value.real, 0.5);
    EXPECT_EQ((*list)[0].flags, API_ParFlg_Child | API_ParFlg_Hidden);
    EXPECT_EQ((*list)[0].index, 9);
    EXPECT_EQ((*list)[1].typeMod, API_ParArray) << "applied twice: the first array handle was released";
    HostDisposeAddPars(&list);
    EXPECT_EQ(ApplyContractParameters(nullptr, {Scalar("a", ContractParameterType::Real, 0)}),
              std::vector<std::string>{"a"});
    EXPECT_TRUE(FromAddPars(nullptr).empty());
    SortAddParsByContract(nullptr, {});
}

TEST_F(ParameterListsTest, AngleRadiansAtTheHostDegreesInside) {
    API_AddParType** list = ListOf({Scalar("kdTiltAngle", ContractParameterType::Angle, 0)});
    (*list)[0].value.real = 1.5707963267948966;
    const std::vector<ContractParameter> read = FromAddPars(list, std::vector<std::string>{"kdTiltAngle"});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_DOUBLE_EQ(read[0].value, 90.0);
    ApplyContractParameters(list, read);
    EXPECT_DOUBLE_EQ((*list)[0].value.real, 1.5707963267948966);
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, FilterByNamesAndByContract) {
    API_AddParType** list = ListOf({Scalar("A", ContractParameterType::Real, 1),
                                    Scalar("kdContractVersion", ContractParameterType::Integer, 7),
                                    Scalar("B", ContractParameterType::Real, 2)});
    EXPECT_EQ(FromAddPars(list).size(), 1u);
    const std::vector<ContractParameter> named = FromAddPars(list, std::vector<std::string>{"B", "a"});
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "B");
    EXPECT_EQ(FindAddParByName(list, "B"), AddParAt(list, 2));
    EXPECT_EQ(FindAddParByName(list, "b"), nullptr);
    EXPECT_EQ(FindAddParByName(nullptr, "B"), nullptr);
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, SortPutsOwnThenContractThenSurfacesThenHidden) {
    using T = ContractParameterType;
    const std::vector<ContractParameter> contract = {Scalar("kdA", T::Real, 0), Scalar("showAxis", T::Boolean, 0),
                                                     Scalar("kdB", T::Real, 0), Scalar("kdTitle", T::Title, 0),
                                                     Scalar("kdA", T::Real, 0)};
    API_AddParType** list =
        ListOf({Scalar("mat12", T::Real, 0), Scalar("kdB", T::Real, 0), Scalar("own1", T::Real, 0),
                Scalar("kdA", T::Real, 0, true), Scalar("overrideSurfaces", T::Boolean, 0), Scalar("mat1a", T::Real, 0),
                Scalar("showAxis", T::Boolean, 0), Scalar("kdTitle", T::Title, 0), Scalar("mat", T::Real, 0)});
    SortAddParsByContract(list, contract);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"own1", "mat1a", "showAxis", "kdB", "kdTitle", "overrideSurfaces",
                                                     "mat12", "mat", "kdA"}));
    // Contract and surface parameters become children; titles keep their flags; indices move with their records.
    EXPECT_EQ(FindAddParByName(list, "kdB")->flags, API_ParFlg_Child);
    EXPECT_EQ(FindAddParByName(list, "kdTitle")->flags, API_ParFlg_TitleRow);
    EXPECT_EQ(FindAddParByName(list, "mat12")->flags, API_ParFlg_Child);
    EXPECT_EQ(FindAddParByName(list, "own1")->flags, 0);
    EXPECT_EQ(FindAddParByName(list, "own1")->index, 2);
    EXPECT_EQ(FindAddParByName(list, "kdA")->flags, API_ParFlg_Hidden | API_ParFlg_Child);
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, SurfaceNames) {
    EXPECT_TRUE(IsSurfaceParameterName("mat"));
    EXPECT_TRUE(IsSurfaceParameterName("mat12"));
    EXPECT_FALSE(IsSurfaceParameterName("mat1a"));
    EXPECT_FALSE(IsSurfaceParameterName("Mat"));
    EXPECT_TRUE(IsSurfaceParameterName("seoSplit"));
}

TEST_F(ParameterListsTest, ContractOutAndBack) {
    Photometry::IesPhotometry photometry;
    const std::vector<ContractParameter> contract =
        Photometry::WriteContractParameters(photometry, Photometry::LuminaireSettings{});
    ASSERT_EQ(contract.size(), 55u);
    API_AddParType** list = ListOf(contract);
    const std::vector<ContractParameter> read = FromAddPars(list);
    ASSERT_EQ(read.size(), contract.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(contract[i].name);
        EXPECT_EQ(read[i].name, contract[i].name);
        const bool title = contract[i].type == ContractParameterType::Title;
        const bool pen = contract[i].type == ContractParameterType::Pen;
        EXPECT_EQ(read[i].hidden, title ? false : contract[i].hidden);
        EXPECT_EQ(read[i].type, title || pen ? ContractParameterType::Real : contract[i].type);
        EXPECT_NEAR(read[i].value, contract[i].type == ContractParameterType::Title ? 0 : contract[i].value, 1e-9);
        EXPECT_EQ(read[i].text, contract[i].text);
        EXPECT_EQ(read[i].values, contract[i].values);
        EXPECT_EQ(read[i].texts, contract[i].texts);
    }
    HostDisposeAddPars(&list);
}

TEST_F(ParameterListsTest, TextConversions) {
    EXPECT_EQ(ToUtf8(ToUniString("Iluminação")), "Iluminação");
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    CopyToUcsBuffer(GS::UniString(u"abcdef"), buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    CopyToUcsBuffer(GS::UniString(u"abcdef"), buffer, 1);
    EXPECT_EQ(buffer[0], 0);
    CopyToUcsBuffer(GS::UniString(u"ab\U0001D11E"), buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"ab") << "never half a surrogate pair";
}

} // namespace
} // namespace Kandelor::Archicad
