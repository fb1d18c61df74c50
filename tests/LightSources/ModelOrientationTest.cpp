// Orientation and size of imported models, through the import command as a user runs it: one box of 0.3 x 0.5 x
// 0.1 m (width, depth, height), written in each format with its own axes and units, must come in as a Lamp part of
// A 0.3, B 0.5 and ZZYZX 0.1; a swapped axis or a wrong unit gives other numbers.

#include "LibraryParts/LibraryTestFixture.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LightSources/ImportFromModel.hpp"
#include "LightSources/ModelFixtures.hpp"
#include "LightSources/ModelUnits.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "api/Attributes.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <cstring>
#include <sstream>

namespace Kandelor::Testing {
namespace {

// Plain x, y, z triple used both for box extents and for corner points, always in the axes of the
// file being written, not of the imported part.
struct Size3 {
    double x, y, z;
};

// The 8 corners of a box 0..size and its 12 triangles, outward.
std::vector<Size3> Corners(const Size3& s) {
    // Corners 0 to 3 form the bottom face at z = 0, going round counterclockwise seen from above.
    // Corners 4 to 7 repeat them at z = s.z, so corner i + 4 sits straight above corner i.
    // BoxTriangles indexes this order.
    return {{0, 0, 0},   {s.x, 0, 0},   {s.x, s.y, 0},   {0, s.y, 0},
            {0, 0, s.z}, {s.x, 0, s.z}, {s.x, s.y, s.z}, {0, s.y, s.z}};
}
// Zero-based corner indices, each row ordered so its right-hand normal points out of the box. For
// example, {0, 2, 1} gives (x, y, 0) × (x, 0, 0) = (0, 0, -xy), pointing down out of the bottom
// face.
const int BoxTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

std::string Number(double v) {
    std::ostringstream out;
    // The classic locale keeps '.' as the decimal point whatever the process locale is, as these
    // file formats need. A comma locale, like the one the dialog texts use, would print 0,3.
    out.imbue(std::locale::classic());
    // Ten significant digits keep values such as 300 / 25.4 = 11.81102362 close enough that
    // converting back to metres stays well inside the tests' 1e-4 tolerance.
    out.precision(10);
    out << v;
    return out.str();
}

std::string ObjBox(const Size3& s) {
    std::string text;
    for (const auto& c : Corners(s))
        text += "v " + Number(c.x) + " " + Number(c.y) + " " + Number(c.z) + "\n";
    // OBJ face indices count from 1, hence the +1 on each zero-based index from BoxTriangles.
    for (const auto& t : BoxTriangles)
        text +=
            "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + " " + std::to_string(t[2] + 1) + "\n";
    return text;
}

std::string StlBox(const Size3& s) {
    const auto corners = Corners(s);
    std::string text = "solid caixa\n";
    // ASCII STL has no shared vertex list, so each facet repeats its three corners by value.
    for (const auto& t : BoxTriangles) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (int k = 0; k < 3; ++k)
            text += "vertex " + Number(corners[t[k]].x) + " " + Number(corners[t[k]].y) + " " +
                    Number(corners[t[k]].z) + "\n";
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid caixa\n";
}

// COLLADA carries its own unit and up axis: metresPerUnit goes into the meter attribute and upAxis
// into up_axis. This lets the same writer describe the box in millimetres with Z up or centimetres
// with Y up.
std::string ColladaBox(const Size3& s, double metresPerUnit, const char* upAxis) {
    std::string positions, indices;
    for (const auto& c : Corners(s))
        positions += Number(c.x) + " " + Number(c.y) + " " + Number(c.z) + " ";
    // COLLADA triangle indices stay zero-based, unlike OBJ.
    for (const auto& t : BoxTriangles)
        indices += std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " ";
    // The counts are fixed to this box: 24 floats for 8 corners of 3 coordinates, and 12
    // triangles.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter=")" +
           Number(metresPerUnit) + R"(" name="u"/><up_axis>)" + upAxis + R"(</up_axis></asset>
  <library_geometries><geometry id="g"><mesh>
    <source id="p"><float_array id="pa" count="24">)" +
           positions + R"(</float_array>
      <technique_common><accessor source="#pa" count="8" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="12"><input semantic="VERTEX" source="#v" offset="0"/><p>)" +
           indices + R"(</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s"><node id="n" name="n"><instance_geometry url="#g"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

// Base64 with '=' padding: each group of 3 input bytes becomes 4 digits. A last group of 1 byte
// ends in "==", and one of 2 bytes ends in "=".
std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        // Packs up to three bytes into a 24-bit value, with missing bytes as 0. The 6-bit digits
        // are then read from 18, 12, 6 and 0 bits down.
        const unsigned n = (a << 16) | (b << 8) | c;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// glTF: y up, metres, the buffer inline.
std::string GltfBox(const Size3& s) {
    // The buffer holds the corner coordinates as 4-byte floats first (8 × 3 × 4 = 96 bytes), then
    // the 36 indices as 2-byte values (72 bytes), for 168 in all. These sizes are the byteLength
    // and byteOffset figures written below, so they must change together.
    std::string buffer;
    for (const auto& c : Corners(s))
        for (const double v : {c.x, c.y, c.z}) {
            const float f = static_cast<float>(v);
            buffer.append(reinterpret_cast<const char*>(&f), sizeof f);
        }
    for (const auto& t : BoxTriangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t index = static_cast<std::uint16_t>(t[k]);
            buffer.append(reinterpret_cast<const char*>(&index), sizeof index);
        }
    // The max bound is printed from the float-rounded size so it matches the stored coordinates;
    // 0.3 becomes 0.3000000119 at ten digits.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 168, "uri": "data:application/octet-stream;base64,)" +
           Base64(buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 96}, {"buffer": 0, "byteOffset": 96, "byteLength": 72}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3", "min": [0, 0, 0], "max": [)" +
           Number(static_cast<float>(s.x)) + ", " + Number(static_cast<float>(s.y)) + ", " +
           Number(static_cast<float>(s.z)) + R"(]},
                {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}]}
)";
}

class ModelOrientationTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // After the base setup, points the host fixture at the built add-on module under
        // SOLVANE_BINARY_DIR.
        Host::Fixture::SetAddOnModuleFile(std::filesystem::path(SOLVANE_BINARY_DIR) / "Solvane.so");
    }

    // Imports with every triangle kept; units is the unit dialog's script (empty: not expected to be shown).
    void Import(const std::filesystem::path& model, const std::string& units) {
        // The dialog script is a JSON array: an optional unit dialog entry, then the 32610 entry.
        // The unit entry ends in ", " so the array stays valid when both are present; with empty
        // units only the second remains.
        std::string dialogs;
        if (!units.empty())
            dialogs = R"({"dialog": 32615, "actions": [)" + units + R"(]}, )";
        dialogs += R"({"dialog": 32610, "actions": [{"item": 6, "value": 100}, {"press": 17}]})";
        // The files list answers the model path first and then an IES file from the test data
        // folder.
        const std::string answers = R"({"files": [")" + model.string() + R"(", ")" + std::string(SOLVANE_TESTDATA_DIR) +
                                    R"(/ies-external/cu-1.ies"], "dialogs": [)" + dialogs + "]}";
        std::string error;
        // An ASSERT inside a void helper only leaves Import; the calling test goes on and fails on
        // its later checks.
        ASSERT_TRUE(Host::Fixture::SetAnswers(answers, error)) << error;
        Commands::ImportLuminaireFromSketchUp();
    }

    // Unit dialogs shown by the last import (new answers start a new record).
    std::vector<Host::DialogRecord> UnitDialogs() const {
        // Keeps only records of dialog 32615, the id Import scripts the units for, so the size is
        // the number of unit dialogs shown.
        std::vector<Host::DialogRecord> shown;
        for (const auto& d : Host::Fixture::User().dialogsShown)
            if (d.dialog == 32615)
                shown.push_back(d);
        return shown;
    }

    // A, B and ZZYZX of the part the Lamp tool was armed with.
    Size3 ArmedSize() const {
        // The Lamp tool's defaults hold the library index of the part the import armed. An index
        // below 1 or a failed lookup yields all zeros, so the size checks fail instead of reading
        // a missing part.
        const Host::Value defaults = Host::Fixture::ToolDefaults(API_LampID);
        const std::int32_t part = static_cast<std::int32_t>(defaults["fields"]["libInd"].AsInt());
        double a = 0, b = 0;
        API_AddParType** list = nullptr;
        if (part < 1 || HostGetLibraryPartParams(part, &a, &b, &list) != NoError)
            return {0, 0, 0};
        // ZZYZX is found by name in the part's extra parameter list; a missing one gives height 0.
        // The list is disposed once the value has been copied out.
        const API_AddParType* zzyzx = Archicad::FindAddParByName(list, "ZZYZX");
        const double height = zzyzx != nullptr ? zzyzx->value.real : 0.0;
        HostDisposeAddPars(&list);
        return {a, b, height};
    }

    std::vector<std::string> Alerts() const {
        std::vector<std::string> texts;
        // Only report lines flagged as alerts count; an empty result means the import raised none.
        for (const auto& line : Host::Fixture::ReportLines())
            if (line.alert)
                texts.push_back(line.text);
        return texts;
    }
};

// The expected size in metres: width A, depth B and height ZZYZX.
constexpr Size3 Box{0.3, 0.5, 0.1};

TEST_F(ModelOrientationTest, BoxesComeInWithTheirWidthDepthAndHeightInEveryFormat) {
    const auto folder = env.root / "modelos";
    // y-up files keep the height in y and the depth in z (towards the viewer).
    WriteText(folder / "caixa-zup-mm.dae", ColladaBox({300, 500, 100}, 0.001, "Z_UP"));
    // For example, {30, 10, 50} cm with Y up gives width 0.3, height 0.1 and depth 0.5 m.
    WriteText(folder / "caixa-yup-cm.dae", ColladaBox({30, 10, 50}, 0.01, "Y_UP"));
    WriteText(folder / "caixa.gltf", GltfBox({0.3, 0.1, 0.5}));
    WriteText(folder / "caixa-yup-mm.obj", ObjBox({300, 100, 500}));
    WriteText(folder / "caixa-zup-mm.obj", ObjBox({300, 500, 100}));
    WriteText(folder / "caixa-m.stl", StlBox({0.3, 0.5, 0.1}));
    // Inches: 300 / 25.4 × 0.0254 = 0.3 m.
    WriteText(folder / "caixa-pol.stl", StlBox({300 / 25.4, 500 / 25.4, 100 / 25.4}));
    WriteText(folder / "caixa-yup-m.stl", StlBox({0.3, 0.1, 0.5}));
    // caixa-pol.stl answers only item 7, so its item 9 is whatever the dialog opens with. As
    // choices are remembered per format, that follows from the STL case before it, and reordering
    // the cases can change the result.
    const struct {
        const char* file;
        std::string units; // the unit dialog's answers; empty for formats that carry their unit
    } cases[] = {
        {"caixa-zup-mm.dae", ""},
        {"caixa-yup-cm.dae", ""},
        {"caixa.gltf", ""},
        {"caixa-yup-mm.obj", R"({"item": 7, "select": 3}, {"item": 9, "select": 2}, {"press": 12})"},
        {"caixa-zup-mm.obj", R"({"item": 7, "select": 3}, {"item": 9, "select": 1}, {"press": 12})"},
        {"caixa-m.stl", R"({"item": 7, "select": 1}, {"item": 9, "select": 1}, {"press": 12})"},
        {"caixa-pol.stl", R"({"item": 7, "select": 4}, {"press": 12})"},
        {"caixa-yup-m.stl", R"({"item": 7, "select": 1}, {"item": 9, "select": 2}, {"press": 12})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The report is cleared so Alerts sees only this import's lines.
        Host::Fixture::ClearReport();
        Import(folder / c.file, c.units);
        // The streamed message is built only when the assertion fails, so front() is read only
        // when the list holds an alert.
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
        EXPECT_EQ(UnitDialogs().size(), c.units.empty() ? 0u : 1u);
        const Size3 size = ArmedSize();
        // A tolerance of 1e-4 m allows for float storage and decimal printing of the model
        // coordinates.
        EXPECT_NEAR(size.x, Box.x, 1e-4);
        EXPECT_NEAR(size.y, Box.y, 1e-4);
        EXPECT_NEAR(size.z, Box.z, 1e-4);
    }
}

TEST_F(ModelOrientationTest, UnitDialogShowsTheSizeReadAndRemembersTheChoicePerFormat) {
    const auto folder = env.root / "modelos";
    // a.obj and b.obj hold {300, 100, 500} in millimetres with Y up, which gives width 0.3, height
    // 0.1 and depth 0.5 m; c.stl is already in metres with Z up.
    WriteText(folder / "a.obj", ObjBox({300, 100, 500}));
    WriteText(folder / "b.obj", ObjBox({300, 100, 500}));
    WriteText(folder / "c.stl", StlBox({0.3, 0.5, 0.1}));
    Import(folder / "a.obj", R"({"item": 7, "select": 3}, {"item": 9, "select": 2}, {"press": 12})");
    ASSERT_EQ(UnitDialogs().size(), 1u);
    const auto shown = UnitDialogs().front();
    EXPECT_EQ(shown.title, "Unidade do modelo");
    // Items 2, 4 and 10 show the file with its format, the raw extents in file units, and the
    // converted size in metres with a comma as decimal separator.
    EXPECT_EQ(shown.items[2].text, "a.obj (Wavefront OBJ)");
    EXPECT_EQ(shown.items[4].text, "300 x 100 x 500 (X x Y x Z, unidades do arquivo)");
    EXPECT_EQ(shown.items[10].text, "0,300 x 0,500 x 0,100 m (largura x profundidade x altura)");
    bool said = false;
    // The choice is also written to the report; any line containing the sentence counts.
    for (const auto& line : Host::Fixture::ReportLines())
        said = said ||
               line.text.find("unidade do modelo: milimetros, Y para cima; luminaria de 0,300 x 0,500 x 0,100 m.") !=
                   std::string::npos;
    EXPECT_TRUE(said);

    // The next OBJ opens with millimetres and Y up; an STL keeps its own usual choice (metres, Z up).
    Import(folder / "b.obj", R"({"press": 12})");
    // b.obj only presses confirm, so a correct size shows that the dialog opened with the choice
    // made for a.obj.
    Size3 size = ArmedSize();
    EXPECT_NEAR(size.x, 0.3, 1e-4);
    EXPECT_NEAR(size.y, 0.5, 1e-4);
    EXPECT_NEAR(size.z, 0.1, 1e-4);
    Import(folder / "c.stl", R"({"press": 12})");
    size = ArmedSize();
    EXPECT_NEAR(size.x, 0.3, 1e-4);
    EXPECT_NEAR(size.y, 0.5, 1e-4);
    EXPECT_NEAR(size.z, 0.1, 1e-4);

    // Cancelling the unit dialog leaves the project as it was.
    const int parts = Host::Fixture::LoadedPartCount();
    std::vector<API_Attribute> before;
    HostGetAttributesByType(API_MaterialID, &before);
    Import(folder / "a.obj", R"({"press": 13})");
    EXPECT_EQ(Host::Fixture::LoadedPartCount(), parts);
    std::vector<API_Attribute> after;
    HostGetAttributesByType(API_MaterialID, &after);
    EXPECT_EQ(after.size(), before.size());
}

TEST(ModelUnitRules, FormatsAndTheTurnOfAYUpMesh) {
    // Extension matching ignores case, as x.OBJ shows; a name without an extension is treated like
    // the formats that carry their own unit.
    EXPECT_TRUE(Archicad::RulesForModelFile("x.OBJ").asksAxis);
    EXPECT_TRUE(Archicad::RulesForModelFile("x.obj").usual.yUp);
    EXPECT_FALSE(Archicad::RulesForModelFile("x.stl").usual.yUp);
    EXPECT_TRUE(Archicad::RulesForModelFile("x.3ds").asksUnit);
    EXPECT_FALSE(Archicad::RulesForModelFile("x.3ds").asksAxis);
    for (const char* carrying : {"x.dae", "x.gltf", "x.glb", "x"})
        EXPECT_FALSE(Archicad::RulesForModelFile(carrying).asksUnit) << carrying;
    // A textured triangle in millimetres, y up: the point and the texture coordinate it carries move together.
    Archicad::TriangleMesh mesh;
    mesh.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 200, 0}};
    mesh.triangles = {{0, 1, 2}};
    mesh.materials = {1};
    Archicad::TextureFrame frame;
    frame.valid = true;
    frame.origin = {0, 0, 0};
    frame.gradU = {0.01, 0, 0};  // one image per 100 mm along x
    frame.gradV = {0, 0.005, 0}; // one per 200 mm along y
    mesh.frames = {frame};
    Archicad::SketchUpModel model;
    Archicad::SketchUpMaterial material;
    material.textureWidth = 100;
    model.materials.Push(material);
    // Millimetres with Y up: each point is scaled by 0.001 and the file's y becomes z. So (0, 200,
    // 0) becomes (0, 0, 0.2) and (100, 0, 0) gets x = 0.1.
    Archicad::ApplyModelUnits(mesh, model, {Archicad::ModelUnit::Millimetres, true});
    EXPECT_NEAR(mesh.vertices[2].x, 0.0, 1e-12);
    EXPECT_NEAR(mesh.vertices[2].y, 0.0, 1e-12);
    EXPECT_NEAR(mesh.vertices[2].z, 0.2, 1e-12); // the file's y is up
    EXPECT_NEAR(mesh.vertices[1].x, 0.1, 1e-12);
    const auto& f = mesh.frames[0];
    // v at the top corner is still 1: gradV . (p - origin).
    EXPECT_NEAR(f.gradV.x * 0 + f.gradV.y * 0 + f.gradV.z * 0.2, 1.0, 1e-9);
    // Gradients are per unit length, so they scale the other way: 0.01 per mm becomes 10 per m,
    // and 10 × 0.1 = 1 image width at the far corner.
    EXPECT_NEAR(f.gradU.x * 0.1, 1.0, 1e-9);
    // The texture width is a length in file units too, so 100 mm becomes 0.1 m.
    EXPECT_NEAR(model.materials[0].textureWidth, 0.1, 1e-12);
}

} // namespace
} // namespace Kandelor::Testing
