#include "DrawingTestSupport.hpp"

#include "Drawing/DrawingPrimitives.hpp"
#include "Drawing/LightingViews.hpp"
#include "Drawing/ResultRemoval.hpp"

#include <stdexcept>

namespace {

using namespace Kandelor;
using namespace DrawingTest;

class LightingViewsTest : public DrawingTestBase {
protected:
    Archicad::ResultLayers layers;
    Archicad::DocumentationLayers documentation;
    struct Flags {
        bool created = false, changed = false;
    };
    // What the views command does: combinations inside its step, views after it.
    std::vector<Flags> Run() {
        EXPECT_EQ(Step([&] {
                      GSErrCode err = Archicad::EnsureResultLayers(layers);
                      err = err ? err : Archicad::EnsureDocumentationLayers(documentation);
                      return err ? err : Archicad::EnsureLightingLayerCombinations(layers, documentation, {}, false);
                  }),
                  NoError);
        std::vector<Flags> flags;
        for (short storey : {0, 1}) {
            Flags f;
            EXPECT_EQ(Archicad::EnsureSimulationView(storey, f.created, f.changed), NoError);
            flags.push_back(f);
            EXPECT_EQ(Archicad::EnsureProjectView(storey, f.created, f.changed), NoError);
            flags.push_back(f);
        }
        Flags f;
        EXPECT_EQ(Archicad::EnsureLighting3DView(layers, {}, f.created, f.changed), NoError);
        flags.push_back(f);
        return flags;
    }
    static API_AttributeDefs Combination(const std::string& name) {
        API_AttributeHeader header;
        header.typeID = API_LayerCombID;
        header.name = name;
        EXPECT_EQ(HostSearchAttribute(&header), NoError) << name;
        API_AttributeDefs defs;
        EXPECT_EQ(HostGetAttributeDefsExt(API_LayerCombID, header.index, &defs), NoError);
        return defs;
    }
};

TEST_F(LightingViewsTest, CreatedOnceAndLeftAloneOnTheSecondRun) {
    const API_AttributeIndex user = Fixture::AddLayer("Paredes", 0x0001);
    for (const Flags& f : Run())
        EXPECT_TRUE(f.created && !f.changed);
    const auto views = Host::TheProject().views;
    ASSERT_EQ(views.size(), 5u);
    EXPECT_EQ(views[0].name, "Luminotécnico Simulação - Térreo");
    EXPECT_EQ(views[0].layerCombination, "Solvane - Simulacao");
    EXPECT_EQ(views[0].drawingScale, 25);
    EXPECT_EQ(views[3].name, "Luminotécnico Projeto - Superior");
    EXPECT_EQ(views[4].name, "Luminotécnico 3D");
    EXPECT_EQ(views[4].itemType, API_PerspectiveNavItem);

    API_AttributeDefs simulation = Combination("Solvane - Simulacao");
    ASSERT_TRUE(simulation.layerStats.has_value());
    auto hidden = [&](API_AttributeIndex layer) { return ((*simulation.layerStats)[layer].lFlags & 1) != 0; };
    EXPECT_FALSE(hidden(layers.isolux));
    EXPECT_TRUE(hidden(layers.values));
    EXPECT_TRUE(hidden(layers.falseColour3D));
    EXPECT_TRUE(hidden(documentation.circuits));
    EXPECT_TRUE(hidden(user)); // as it was when the combination was made
    API_AttributeDefs project = Combination("Solvane - Projeto");
    EXPECT_TRUE(((*project.layerStats)[layers.legend].lFlags & 1) != 0);
    EXPECT_FALSE(((*project.layerStats)[documentation.dimensions].lFlags & 1) != 0);

    const auto attributes = Host::TheProject().model.attributes.size();
    for (const Flags& f : Run())
        EXPECT_TRUE(!f.created && !f.changed);
    EXPECT_EQ(Host::TheProject().views, views);
    EXPECT_EQ(Host::TheProject().model.attributes.size(), attributes);
}

TEST_F(LightingViewsTest, UsersCombinationAndOlderNames) {
    Run();
    auto& views = Host::TheProject().views;
    views[0].layerCombination = "Minha combinacao";
    views[0].drawingScale = 50;
    views[2].name = "Luminotecnico - Superior";
    Run();
    EXPECT_EQ(views[0].layerCombination, "Minha combinacao");
    EXPECT_EQ(views[0].drawingScale, 25);
    EXPECT_EQ(views[2].name, "Luminotécnico Simulação - Superior");
    EXPECT_EQ(views.size(), 5u);
}

TEST_F(LightingViewsTest, CombinationUpdateRewritesOnlyTheListedLayers) {
    const API_AttributeIndex a = Fixture::AddLayer("A"), b = Fixture::AddLayer("B"), c = Fixture::AddLayer("C");
    ASSERT_EQ(Step([&] { return Archicad::EnsureLayerCombination("Solvane - Teste", {a}, {a, b}, false); }), NoError);
    API_AttributeDefs defs = Combination("Solvane - Teste");
    EXPECT_EQ((*defs.layerStats)[a].lFlags & 1, 0); // in both lists: shown
    EXPECT_EQ((*defs.layerStats)[b].lFlags & 1, 1);
    EXPECT_EQ(defs.layerCount, 3);
    // Without update an existing combination stays as the user left it; with update only the listed layers move.
    Fixture::SetLayerFlags(c, 0x0001);
    ASSERT_EQ(Step([&] { return Archicad::EnsureLayerCombination("Solvane - Teste", {b}, {a}, false); }), NoError);
    EXPECT_EQ((*Combination("Solvane - Teste").layerStats)[b].lFlags & 1, 1);
    ASSERT_EQ(Step([&] { return Archicad::EnsureLayerCombination("Solvane - Teste", {b}, {a}, true); }), NoError);
    defs = Combination("Solvane - Teste");
    EXPECT_EQ((*defs.layerStats)[a].lFlags & 1, 1);
    EXPECT_EQ((*defs.layerStats)[b].lFlags & 1, 0);
    EXPECT_EQ((*defs.layerStats)[c].lFlags & 1, 0);
    // A combination without a layer-status table cannot be updated.
    Fixture::AddAttribute(API_LayerCombID, "Solvane - Vazia");
    EXPECT_EQ(Step([&] { return Archicad::EnsureLayerCombination("Solvane - Vazia", {a}, {}, true); }), APIERR_BADPARS);
}

class ResultRemovalTest : public DrawingTestBase {};

TEST_F(ResultRemovalTest, ExactlyTheFiveTypesOnResultLayersOfTheStoreys) {
    Archicad::ResultLayers layers;
    Archicad::DocumentationLayers documentation;
    ASSERT_EQ(Step([&] {
                  GSErrCode err = Archicad::EnsureResultLayers(layers);
                  return err ? err : Archicad::EnsureDocumentationLayers(documentation);
              }),
              NoError);
    const API_AttributeIndex user = Fixture::AddLayer("Usuario");
    auto add = [](API_ElemTypeID type, API_AttributeIndex layer, short storey) {
        Fixture::ElementSpec spec;
        spec.type = type;
        spec.layer = layer;
        spec.storey = storey;
        return Fixture::AddElement(spec);
    };
    std::vector<API_Guid> doomed, kept;
    for (API_ElemTypeID type : {API_PolyLineID, API_TextID, API_LineID, API_HatchID, API_MorphID})
        doomed.push_back(add(type, layers.isolux, 0));
    doomed.push_back(add(API_MorphID, layers.falseColour3D, 0));
    doomed.push_back(add(API_TextID, layers.legend, 0));
    kept.push_back(add(API_ObjectID, layers.isolux, 0)); // another type
    kept.push_back(add(API_DimensionID, layers.isolux, 0));
    kept.push_back(add(API_ArcID, layers.isolux, 0));
    kept.push_back(add(API_TextID, layers.isolux, 1));          // another storey
    kept.push_back(add(API_LineID, user, 0));                   // the user's layer
    kept.push_back(add(API_LineID, documentation.circuits, 0)); // a documentation layer

    std::uint32_t count = 0;
    Archicad::RemovedCounts perType;
    Fixture::ClearReport();
    ASSERT_EQ(Step([&] { return Archicad::ClearResultLayers(layers, {0}, count, &perType); }), NoError);
    EXPECT_EQ(count, doomed.size());
    EXPECT_EQ(perType[API_TextID], 2u);
    EXPECT_EQ(perType[API_MorphID], 2u);
    // Nothing is reported inside the step, which a later failure would roll back: the caller reports the line.
    EXPECT_TRUE(Fixture::ReportLines().empty());
    EXPECT_EQ(Archicad::RemovedElementsLine(perType), "elementos anteriores removidos das camadas Solvane: 1 "
                                                      "polilinha(s), 2 texto(s), 1 linha(s), 1 preenchimento(s), 2 "
                                                      "Morph(s)");
    EXPECT_EQ(Archicad::RemovedElementsLine({}), "");
    for (const auto& g : doomed)
        EXPECT_EQ(Fixture::Element(g), nullptr);
    for (const auto& g : kept)
        EXPECT_NE(Fixture::Element(g), nullptr);

    ASSERT_TRUE(Fixture::Undo());
    for (const auto& g : doomed)
        EXPECT_NE(Fixture::Element(g), nullptr);

    // The documentation layer alone; then nothing left to remove calls nothing.
    ASSERT_EQ(Step([&] { return Archicad::ClearLayer(documentation.circuits, {}, count); }), NoError);
    EXPECT_EQ(count, 1u);
    EXPECT_NE(Fixture::Element(doomed[0]), nullptr);
    Fixture::SwitchOff("HostDeleteElements");
    ASSERT_EQ(Step([&] { return Archicad::ClearLayer(documentation.circuits, {}, count); }), NoError);
    EXPECT_EQ(count, 0u);
    // All storeys when none is given, and a refused deletion is the step's error.
    EXPECT_EQ(Step([&] { return Archicad::ClearResultLayers(layers, {}, count); }), APIERR_NOTOFFERED);
    EXPECT_EQ(count, doomed.size() + 1);
}

} // namespace

namespace {

using namespace Kandelor;
using namespace DrawingTest;

class DrawingStepTest : public DrawingTestBase {};

// An exception in the middle of drawing ends the step with APIERR_GENERAL and leaves the project as it was,
// the removal of the earlier results included.
TEST_F(DrawingStepTest, ExceptionEndsTheStepAndRollsItBack) {
    Archicad::ResultLayers layers;
    ASSERT_EQ(Step([&] { return Archicad::EnsureResultLayers(layers); }), NoError);
    Fixture::ElementSpec old;
    old.type = API_PolyLineID;
    old.layer = layers.isolux;
    const API_Guid earlier = Fixture::AddElement(old);
    const std::string before = Fixture::ProjectJson();
    const GSErrCode err = Step([&]() -> GSErrCode {
        std::uint32_t count = 0;
        Archicad::ClearResultLayers(layers, {}, count);
        API_Guid guid;
        Archicad::CreatePolyline({{0, 0}, {1, 1}}, 0, layers.isolux, guid);
        throw std::runtime_error("memoria");
    });
    EXPECT_EQ(err, APIERR_GENERAL);
    EXPECT_NE(Fixture::Element(earlier), nullptr);
    EXPECT_EQ(Fixture::ProjectJson(), before);
}

} // namespace
