// The stand-in host runs the 3D scripts the add-on writes, so luminaires have the bodies the add-on means them to
// have: their bounds, their sections and their 3D pictures see them.

#include "CommandFixture.hpp"

#include "Commands/PlacedObjects.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/ModelBodyScript.hpp"
#include "LibraryParts/UgrObserver.hpp"
#include "LightSources/LinearParameters.hpp"

#include "api/ElementBounds.hpp"
#include "api/Model3D.hpp"
#include "api/ShapePrimitives.hpp"
#include "api/Undo.hpp"
#include "model3d/ModelBuilder.hpp"
#include "project/ProjectFile.hpp"

#include <cmath>
#include <numbers>

namespace NewLightSourcesTest {
namespace {

namespace A = Kandelor::Archicad;
namespace P = Kandelor::Photometry;

// A box of six quadrilaterals, centred on the origin in plan and standing on z = 0, as the model import gives it.
A::ElementMesh QuadBox(double sx, double sy, double sz) {
    A::ElementMesh body;
    for (int i = 0; i < 8; ++i)
        body.points.push_back({(i & 1) ? sx / 2 : -sx / 2, ((i >> 1) & 1) ? sy / 2 : -sy / 2, (i >> 2) & 1 ? sz : 0.0});
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::map<std::pair<int, int>, int> edgeOf;
    for (const auto& f : faces) {
        A::MeshPolygon p;
        for (int k = 0; k < 4; ++k) {
            const int a = f[k], b = f[(k + 1) % 4];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto [it, inserted] = edgeOf.try_emplace(key, static_cast<int>(body.edges.size()) + 1);
            if (inserted)
                body.edges.push_back({key.first, key.second, 0});
            p.edgeRefs.push_back(a < b ? it->second : -it->second);
        }
        body.polygons.push_back(p);
    }
    return body;
}

void ExpectBox(const API_Box3D& box, const API_Box3D& expected, const char* what) {
    EXPECT_NEAR(box.xMin, expected.xMin, 1e-9) << what;
    EXPECT_NEAR(box.yMin, expected.yMin, 1e-9) << what;
    EXPECT_NEAR(box.zMin, expected.zMin, 1e-9) << what;
    EXPECT_NEAR(box.xMax, expected.xMax, 1e-9) << what;
    EXPECT_NEAR(box.yMax, expected.yMax, 1e-9) << what;
    EXPECT_NEAR(box.zMax, expected.zMax, 1e-9) << what;
}

class LuminaireBodiesTest : public CommandTest {
protected:
    std::int32_t Part(const std::string& script3D, double zzyzx = 1.0,
                      const std::vector<P::ContractParameter>& parameters = {}) {
        A::LibraryPartDefinition definition;
        definition.name = GS::UniString(("Peca " + std::to_string(++parts)).c_str());
        definition.script3D = script3D;
        definition.zzyzx = zzyzx;
        definition.parameters = parameters;
        std::int32_t index = 0;
        EXPECT_EQ(A::CreateLibraryPart(definition, index), NoError);
        return index;
    }
    API_Guid Place(std::int32_t part, API_ObjectType object, API_ElemTypeID type = API_LampID,
                   std::int16_t storey = 0) {
        Host::Fixture::ElementSpec spec;
        spec.type = type;
        spec.storey = storey;
        object.libInd = part;
        API_Element element;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        return Host::Fixture::AddElement(spec);
    }
    static std::string ScriptError(const API_Guid& guid) {
        const auto model = Host::Model3D::CurrentModel(true);
        auto it = model->scriptErrors.find(guid);
        return it == model->scriptErrors.end() ? std::string() : it->second;
    }
    int parts = 0;
};

// A body from a model, scaled with the placed A, B and the part's ZZYZX: an A x B box at the placed level, turned
// by the placed angle; the luminaire part made from it hangs its flange below the ceiling face.
TEST_F(LuminaireBodiesTest, ModelBodyTakesThePlacedSizeLevelAndAngle) {
    A::GdlScriptOptions options;
    options.scaleWithSize = true;
    options.referenceA = 0.2, options.referenceB = 0.2, options.referenceZZYZX = 0.1;
    const std::int32_t part = Part(A::BuildBody3DScript(QuadBox(0.2, 0.2, 0.1), options), 0.1);
    API_ObjectType object;
    object.x = 4.0, object.y = 1.0, object.level = 2.5, object.angle = std::numbers::pi / 2;
    object.a = 0.6, object.b = 0.3;
    const API_Guid turned = Place(part, object, API_ObjectID, 1);
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(turned, &box), NoError) << ScriptError(turned);
    // A runs along the element's x axis, which the quarter turn lays along the project's y axis.
    ExpectBox(box, {3.85, 0.7, 5.5, 4.15, 1.3, 5.6}, "turned");

    // The luminaire part made of it: the whole block moves down by the flange depth.
    A::LuminairePartRequest request;
    request.sourceIndex = Part(A::BuildBody3DScript(QuadBox(0.2, 0.2, 0.06), {}));
    request.photometry = ReadTestIes("pv95-rectangular_opening.ies");
    request.settings.iesFileName = "pv95-rectangular_opening.ies";
    request.settings.flangeDepth = 0.02;
    A::LuminairePartResult result;
    ASSERT_EQ(A::CreateLuminairePart(request, result), NoError);
    API_ObjectType lamp;
    lamp.x = 1.0, lamp.y = 2.0, lamp.level = 2.8, lamp.lightOn = true;
    const API_Guid placed = Place(result.libraryIndex, lamp);
    ASSERT_EQ(HostCalcElementBounds(placed, &box), NoError) << ScriptError(placed);
    ExpectBox(box, {0.9, 1.9, 2.78, 1.1, 2.1, 2.84}, "luminaire");

    // What the placement dialog reads of a placed object: the body, in the luminaire's frame.
    API_Element element;
    element.header.guid = placed;
    ASSERT_EQ(HostGetElement(&element), NoError);
    Kandelor::Commands::PreviewMesh preview;
    Kandelor::Commands::ReadObjectPreviewMesh(element, preview);
    EXPECT_EQ(preview.mesh.triangles.size(), 12u);
}

// Primitives of GDL: a cylinder along the turned z axis with its radius, a block at its corner, a sphere.
TEST_F(LuminaireBodiesTest, PrimitivesAndTransformations) {
    const std::int32_t part = Part("ADD 1, 2, 0.5\nROTy 90\nCYLIND 2, 0.25\nDEL 2\n"
                                   "MULz 2\nADDx -1\nBLOCK 0.1, 0.2, 0.3\nDEL 2\nADDz 3\nSPHERE 0.5\n");
    API_ObjectType object;
    object.x = 10.0;
    const API_Guid guid = Place(part, object);
    const auto model = Host::Model3D::CurrentModel();
    const API_ElemInfo3D info = model->ranges.at(guid);
    ASSERT_EQ(info.lbody - info.fbody, 2) << ScriptError(guid);
    auto extent = [&](std::int32_t index) {
        const Host::Model3D::Body& body = model->bodies[static_cast<std::size_t>(index - 1)];
        API_Box3D b{1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
        for (const API_VertType& v : body.vertices) {
            const auto& m = body.head.tranmat;
            const double x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
                         y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
                         z = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11];
            b = {std::min(b.xMin, x), std::min(b.yMin, y), std::min(b.zMin, z),
                 std::max(b.xMax, x), std::max(b.yMax, y), std::max(b.zMax, z)};
        }
        return b;
    };
    // The cylinder's axis, turned from z to x, runs 2 m from (11, 2, 0.5); its radius is 0.25.
    ExpectBox(extent(info.fbody), {11.0, 1.75, 0.25, 13.0, 2.25, 0.75}, "cylinder");
    EXPECT_EQ(model->bodies[static_cast<std::size_t>(info.fbody - 1)].polygons.size(), 38u); // 36 sides, 2 caps
    // The block is scaled in z by two, then moved by -1 in the scaled frame's x.
    ExpectBox(extent(info.fbody + 1), {9.0, 0.0, 0.0, 9.1, 0.2, 0.6}, "block");
    ExpectBox(extent(info.lbody), {9.5, -0.5, 2.5, 10.5, 0.5, 3.5}, "sphere");
}

// The LED strip's fixed script: one profile box per segment of the path, pw wide across it and ph high.
TEST_F(LuminaireBodiesTest, StripFollowsItsPath) {
    P::LinearParameters strip;
    strip.path = {{0, 0}, {2, 0}, {2, 1}};
    strip.profileWidth = 0.05, strip.profileHeight = 0.03;
    P::LuminaireSettings settings;
    settings.iesFileName = "pv95-rectangular_opening.ies";
    const std::int32_t part = Part(P::LinearScript3D(), 0.03,
                                   P::LinearContractParameters(ReadTestIes(settings.iesFileName), settings, strip));
    API_ObjectType object;
    object.x = 1.0, object.y = 1.0, object.level = 2.7;
    const API_Guid guid = Place(part, object, API_ObjectID);
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError) << ScriptError(guid);
    ExpectBox(box, {1.0, 0.975, 2.7, 3.025, 2.0, 2.73}, "strip");
    // Two profile boxes; the rest are the arrows of the light's direction, lines without faces.
    const auto model = Host::Model3D::CurrentModel();
    int solids = 0;
    for (std::int32_t b = model->ranges.at(guid).fbody; b <= model->ranges.at(guid).lbody; ++b)
        solids += model->bodies[static_cast<std::size_t>(b - 1)].polygons.empty() ? 0 : 1;
    EXPECT_EQ(solids, 2);
}

// The UGR observer: an eye sphere of 4 cm at the eye height, and a sight line of 0.5 m along the element's x axis
// that is drawn but has no volume.
TEST_F(LuminaireBodiesTest, ObserverShowsItsEyeAndSightLine) {
    std::int32_t part = 0;
    ASSERT_EQ(Kandelor::Commands::CreateUgrObserverPart(part), NoError);
    API_ObjectType object;
    object.x = 2.0, object.y = 3.0, object.angle = std::numbers::pi / 2;
    const API_Guid guid = Place(part, object, API_ObjectID);
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError) << ScriptError(guid);
    const double eye = 1.2; // the part's default eye height
    ExpectBox(box, {1.96, 2.96, eye - 0.04, 2.04, 3.04, eye + 0.04}, "observer");
    const auto model = Host::Model3D::CurrentModel();
    const API_ElemInfo3D info = model->ranges.at(guid);
    ASSERT_EQ(info.lbody - info.fbody, 1);
    const Host::Model3D::Body& line = model->bodies[static_cast<std::size_t>(info.lbody - 1)];
    ASSERT_EQ(line.vertices.size(), 2u);
    const auto& m = line.head.tranmat;
    const API_VertType& end = line.vertices[1];
    EXPECT_NEAR(m[0] * end.x + m[1] * end.y + m[3], 2.0, 1e-9); // turned a quarter: the line looks along +y
    EXPECT_NEAR(m[4] * end.x + m[5] * end.y + m[7], 3.5, 1e-9);
}

std::vector<API_Primitive> drawnLines;
GSErrCode KeepLine(const API_Primitive& primitive, const std::vector<API_Coord>*, const std::vector<std::int32_t>*,
                   const std::vector<API_PolyArc>*) {
    if (primitive.typeID == API_PrimLine)
        drawnLines.push_back(primitive);
    return NoError;
}

// Angle parameters, kept in radians by the host, reach both scripts in degrees, as GDL's ROT2 and ROTZ take them.
TEST_F(LuminaireBodiesTest, AngleParametersReachTheScriptsInDegrees) {
    A::LibraryPartDefinition definition;
    definition.name = GS::UniString("Girada");
    definition.script2D = "ROT2 kdTiltDirection\r\nLINE2 0, 0, 1, 0\r\n";
    definition.script3D = "ROTz kdTiltDirection\r\nBLOCK 1, 0.1, 0.1\r\n";
    definition.parameters = {P::MakeParameter("kdTiltDirection", P::ContractParameterType::Angle, 90.0, "", false)};
    std::int32_t part = 0;
    ASSERT_EQ(A::CreateLibraryPart(definition, part), NoError);
    const API_Guid guid = Place(part, {});
    drawnLines.clear();
    ASSERT_EQ(HostGetShapePrimitives(part, guid, 0, KeepLine), NoError);
    ASSERT_EQ(drawnLines.size(), 1u);
    EXPECT_NEAR(drawnLines[0].c2.x, 0.0, 1e-9);
    EXPECT_NEAR(drawnLines[0].c2.y, 1.0, 1e-9);
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError) << ScriptError(guid);
    ExpectBox(box, {-0.1, 0.0, 0.0, 0.0, 1.0, 0.1}, "turned block");
}

// Scripts that ask for too much, or for what is not there, stop with a message and leave no body; the host never
// hangs or runs out of memory on them.
TEST_F(LuminaireBodiesTest, HostileScriptsStopWithoutABody) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"WHILE 1 DO\nENDWHILE\n", "passos"},
        {"FOR i = 1 TO 1E9\n BLOCK 1, 1, 1\nNEXT i\n", "vertices"},
        {"BLOCK 1, 1, 1\nDEL 1\n", "DEL remove mais"},
        {"BASE\nVERT 0, 0, 0\nEDGE 1, 7, -1, -1, 0\nBODY -1\n", "EDGE com vertice inexistente"},
        {"BASE\nVERT 0, 0, 0\nVERT 1, 0, 0\nEDGE 1, 2, -1, -1, 0\nPGON 3, 0, 0, 1, 2, 3\n", "aresta inexistente"},
        {"PGON 1000000, 0, 0, 1\n", "menos arestas"},
        {"PRISM_ 100000, 1, 0, 0, 0\n", "menos pontos"},
        {"x = kdNada[3]\n", "nao e uma matriz"},
        {"CALL 1\n", "nao suportada pelo interpretador 3D: CALL"},
        {"BLOCK \"a\", 1, 1\n", "texto encontrado"},
        {"MATERIAL\n", "argumentos insuficientes"},
    };
    API_ObjectType object;
    for (const Case& c : cases) {
        const API_Guid guid = Place(Part(c.script), object);
        API_Box3D box;
        EXPECT_EQ(HostCalcElementBounds(guid, &box), APIERR_NO3D) << c.script;
        EXPECT_NE(ScriptError(guid).find(c.message), std::string::npos) << c.script << ": " << ScriptError(guid);
        EXPECT_EQ(ScriptError(guid).rfind("GDL 3D: ", 0), 0u) << ScriptError(guid);
        // Each case alone: a model built again runs every script of the project.
        Host::TheProject().model.elements.erase(guid);
        Host::NoteProjectChange();
    }
    // A resolution asked beyond reason is held to what a body needs.
    const API_Guid sphere = Place(Part("RESOL 1E9\nSPHERE 1\n"), object);
    API_Box3D box;
    EXPECT_EQ(HostCalcElementBounds(sphere, &box), NoError) << ScriptError(sphere);
}

// The sample project's luminaires, made by the add-on from a model file, have their 0.2 x 0.2 x 0.06 m bodies
// where they hang, so the placement dialog can show them.
TEST(SampleLuminaires, HaveTheirBodies) {
    Host::Fixture::ResetHost();
    Host::Fixture::ResetLibrary();
    std::string error;
    ASSERT_TRUE(Host::ProjectFile::Open(SOLVANE_SOURCE_DIR "/samples/projeto-luminotecnico.json", error)) << error;
    std::vector<API_Guid> lamps;
    ASSERT_EQ(HostGetElementList(API_LampID, &lamps), NoError);
    ASSERT_EQ(lamps.size(), 10u);
    for (const API_Guid& guid : lamps) {
        API_Element element;
        element.header.guid = guid;
        ASSERT_EQ(HostGetElement(&element), NoError);
        const API_ObjectType lamp = ElementFields::GetObject(element);
        API_Box3D box;
        ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
        EXPECT_NEAR(box.xMax - box.xMin, 0.2, 1e-6);
        EXPECT_NEAR(box.yMax - box.yMin, 0.2, 1e-6);
        EXPECT_NEAR(box.zMax - box.zMin, 0.06, 1e-6);
        EXPECT_NEAR((box.xMin + box.xMax) / 2, lamp.x, 1e-6);
        EXPECT_NEAR((box.yMin + box.yMax) / 2, lamp.y, 1e-6);
        Kandelor::Commands::PreviewMesh preview;
        Kandelor::Commands::ReadObjectPreviewMesh(element, preview);
        EXPECT_FALSE(preview.mesh.triangles.empty());
    }
    Host::Fixture::ResetLibrary();
}

// The model is built once per change of the project: asked again unchanged, the same model comes back; a moved
// luminaire, an undo and a new part each give a model that shows them.
TEST_F(LuminaireBodiesTest, ModelIsBuiltOncePerChange) {
    const std::int32_t part = Part("BLOCK 0.2, 0.2, 0.1\n");
    API_ObjectType object;
    const API_Guid guid = Place(part, object);
    const auto first = Host::Model3D::CurrentModel();
    API_ElemInfo3D info;
    ASSERT_EQ(HostGetElement3DInfo(guid, &info), NoError);
    API_Box3D box;
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
    EXPECT_EQ(Host::Model3D::CurrentModel(), first);

    ASSERT_EQ(HostCallUndoableCommand("Mover",
                                      [&]() {
                                          API_Element element;
                                          element.header.guid = guid;
                                          if (const GSErrCode err = HostGetElement(&element); err != NoError)
                                              return err;
                                          element.fields["x"] = 5.0;
                                          return HostChangeElement(element, {"x"}, nullptr, 0);
                                      }),
              NoError);
    EXPECT_NE(Host::Model3D::CurrentModel(), first);
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
    EXPECT_NEAR(box.xMin, 5.0, 1e-12);
    ASSERT_TRUE(Host::Fixture::Undo());
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
    EXPECT_NEAR(box.xMin, 0.0, 1e-12);

    // The same element pointing at another part: a part written after the model was built counts too.
    const std::int32_t taller = Part("BLOCK 0.2, 0.2, 0.5\n");
    ASSERT_EQ(HostCallUndoableCommand("Trocar",
                                      [&]() {
                                          API_Element element;
                                          element.header.guid = guid;
                                          if (const GSErrCode err = HostGetElement(&element); err != NoError)
                                              return err;
                                          element.fields["libInd"] = taller;
                                          return HostChangeElement(element, {"libInd"}, nullptr, 0);
                                      }),
              NoError);
    ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
    EXPECT_NEAR(box.zMax, 0.5, 1e-12);

    // Another project opened in its place is never taken for this one.
    std::string error;
    ASSERT_TRUE(Host::Fixture::LoadProjectJson(Host::Fixture::ProjectJson(), error)) << error;
    EXPECT_NE(Host::Model3D::CurrentModel(), first);
}

} // namespace
} // namespace NewLightSourcesTest
