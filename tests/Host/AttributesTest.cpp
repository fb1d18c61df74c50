#include "api/Attributes.hpp"
#include "Support/TempEnv.hpp"
#include "api/Undo.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace Fixture = Host::Fixture;

namespace {

class AttributesTest : public testing::Test {
protected:
    void SetUp() override { Fixture::ResetHost(); }
    static GSErrCode Create(API_AttrTypeID type, const std::string& name, API_AttributeIndex* index = nullptr,
                            const API_AttributeDefs* defs = nullptr) {
        API_Attribute a;
        a.header.typeID = type;
        a.header.name = name;
        GSErrCode err = HostCreateAttribute(&a, defs);
        if (index)
            *index = a.header.index;
        return err;
    }
    template <class Body> static GSErrCode Step(Body body) { return HostCallUndoableCommand("passo", body); }
};

TEST_F(AttributesTest, CreateSearchReadModifyPerType) {
    EXPECT_EQ(Create(API_LayerID, "Solvane - Isolux"), APIERR_NEEDSUNDOSCOPE);
    API_AttributeIndex isolux = 0, cor = 0, surface = 0;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Create(API_LayerID, "Solvane - Isolux", &isolux);
                  if (err == NoError)
                      err = Create(API_LayerID, "Solvane - Cor falsa", &cor);
                  if (err == NoError)
                      err = Create(API_MaterialID, "Solvane - Isolux", &surface); // same name, other type
                  return err;
              }),
              NoError);
    EXPECT_EQ(isolux, 1);
    EXPECT_EQ(cor, 2);
    EXPECT_EQ(surface, 1);

    API_AttributeHeader search;
    search.typeID = API_LayerID;
    search.name = "Solvane - Cor falsa";
    ASSERT_EQ(HostSearchAttribute(&search), NoError);
    EXPECT_EQ(search.index, cor);
    search.name = "Kandelor - Cor falsa";
    EXPECT_EQ(HostSearchAttribute(&search), APIERR_BADINDEX);
    search.typeID = API_LinetypeID;
    search.name = "Solvane - Isolux";
    EXPECT_EQ(HostSearchAttribute(&search), APIERR_BADINDEX);

    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.index = cor;
    ASSERT_EQ(HostGetAttribute(&layer), NoError);
    EXPECT_EQ(layer.header.flags, 0);
    layer.header.flags = APILay_Hidden;
    layer.header.name = "Solvane - Cor falsa 3D";
    EXPECT_EQ(HostModifyAttribute(&layer, nullptr), APIERR_NEEDSUNDOSCOPE);
    ASSERT_EQ(Step([&] { return HostModifyAttribute(&layer, nullptr); }), NoError);
    API_Attribute back;
    back.header = {API_LayerID, cor, 0, ""};
    ASSERT_EQ(HostGetAttribute(&back), NoError);
    EXPECT_EQ(back.header.flags, APILay_Hidden);
    EXPECT_EQ(back.header.name, "Solvane - Cor falsa 3D");

    std::vector<API_Attribute> layers;
    ASSERT_EQ(HostGetAttributesByType(API_LayerID, &layers), NoError);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].header.index, isolux);
    back.header.index = 9;
    EXPECT_EQ(HostGetAttribute(&back), APIERR_BADINDEX);
}

TEST_F(AttributesTest, NamesMustFitAndBeUniquePerType) {
    Step([&] {
        EXPECT_EQ(Create(API_LayerID, "A"), NoError);
        EXPECT_EQ(Create(API_LayerID, "A"), APIERR_BADPARS);
        EXPECT_EQ(Create(API_LayerID, ""), APIERR_BADPARS);
        EXPECT_EQ(Create(API_LayerID, std::string(256, 'x')), APIERR_BADPARS);
        EXPECT_EQ(Create(API_LayerID, std::string(255, 'x')), NoError);
        return NoError;
    });
}

TEST_F(AttributesTest, DefinitionsRoundTripAndFailedStepsRollBack) {
    API_AttributeDefs dashDot;
    dashDot.ltypeItems = {{6.0, 1.5}, {0.5, 1.5}};
    API_AttributeDefs combination;
    combination.layerStats.emplace();
    (*combination.layerStats)[1] = {APILay_Hidden, 0};
    (*combination.layerStats)[2] = {0, 7};
    combination.layerCount = 2;
    API_AttributeIndex line = 0, comb = 0, bare = 0;
    ASSERT_EQ(Step([&] {
                  Create(API_LinetypeID, "Solvane - Traco e ponto", &line, &dashDot);
                  Create(API_LayerCombID, "Solvane - Simulacao", &comb, &combination);
                  return Create(API_LayerCombID, "Sem tabela", &bare);
              }),
              NoError);
    API_AttributeDefs read;
    ASSERT_EQ(HostGetAttributeDefsExt(API_LinetypeID, line, &read), NoError);
    ASSERT_EQ(read.ltypeItems.size(), 2u);
    EXPECT_EQ(read.ltypeItems[0].dash, 6.0);
    EXPECT_FALSE(read.layerStats);
    ASSERT_EQ(HostGetAttributeDefsExt(API_LayerCombID, comb, &read), NoError);
    ASSERT_TRUE(read.layerStats);
    EXPECT_EQ(*read.layerStats, *combination.layerStats);
    EXPECT_EQ(read.layerCount, 2);
    ASSERT_EQ(HostGetAttributeDefsExt(API_LayerCombID, bare, &read), NoError);
    EXPECT_FALSE(read.layerStats);
    HostDisposeAttributeDefs(&read);
    EXPECT_EQ(HostGetAttributeDefsExt(API_LayerCombID, 99, &read), APIERR_BADINDEX);

    const std::string before = Fixture::ProjectJson();
    EXPECT_EQ(Step([&] {
                  Create(API_LayerID, "Solvane - Legenda");
                  API_Attribute a;
                  a.header = {API_LinetypeID, line, 0, "Renomeada"};
                  HostModifyAttribute(&a, nullptr);
                  return APIERR_CANCEL;
              }),
              APIERR_CANCEL);
    EXPECT_EQ(Fixture::ProjectJson(), before);

    // The project file keeps the definitions.
    std::string error;
    ASSERT_TRUE(Fixture::LoadProjectJson(before, error)) << error;
    ASSERT_EQ(HostGetAttributeDefsExt(API_LayerCombID, comb, &read), NoError);
    EXPECT_EQ(*read.layerStats, *combination.layerStats);
}

TEST_F(AttributesTest, HostMarksMissingTextures) {
    TestSupport::TempEnv temp;
    auto picture = temp.root / "madeira.png";
    std::ofstream(picture) << "png";
    Host::Value withFile = Host::Value::MakeObject();
    withFile["texture"]["file"] = picture.string();
    Host::Value missing = Host::Value::MakeObject();
    missing["texture"]["file"] = (temp.root / "sumiu.png").string();
    auto present = Fixture::AddAttribute(API_MaterialID, "SKP madeira", withFile);
    auto gone = Fixture::AddAttribute(API_MaterialID, "SKP sumiu", missing);
    API_Attribute a;
    a.header = {API_MaterialID, present, 0, ""};
    ASSERT_EQ(HostGetAttribute(&a), NoError);
    EXPECT_FALSE(a.fields["textureMissing"].AsBool(true));
    a.header.index = gone;
    ASSERT_EQ(HostGetAttribute(&a), NoError);
    EXPECT_TRUE(a.fields["textureMissing"].AsBool());
}

} // namespace
