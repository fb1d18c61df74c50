#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/GdlText.hpp"
#include "LibraryParts/ModelBodyScript.hpp"
#include "LibraryParts/ModelPlanScript.hpp"
#include "LibraryParts/OutlineContours.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include "Geometry/Golden.hpp"
#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace Kandelor::Archicad;
using Kandelor::TestGolden::ExpectGolden;

namespace {

// A cube of six four-sided polygons, as GDL bodies and the host give them.
ElementMesh QuadCube(double size, double height) {
    ElementMesh body;
    for (int i = 0; i < 8; ++i)
        body.points.push_back({size * (i & 1) - size / 2, size * ((i >> 1) & 1) - size / 2, height * ((i >> 2) & 1)});
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::map<std::pair<int32_t, int32_t>, int32_t> edgeOf;
    for (const auto& f : faces) {
        MeshPolygon p;
        for (int k = 0; k < 4; ++k) {
            const int32_t a = f[k], b = f[(k + 1) % 4];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto [it, inserted] = edgeOf.try_emplace(key, static_cast<int32_t>(body.edges.size()) + 1);
            if (inserted)
                body.edges.push_back({key.first, key.second, 0});
            p.edgeRefs.push_back(a < b ? it->second : -it->second);
        }
        body.polygons.push_back(p);
    }
    return body;
}

// The cube as the model import leaves it: textured faces, two materials, edges marked.
ElementMesh TexturedCube() {
    ElementMesh cube = QuadCube(0.2, 0.1);
    for (size_t f = 0; f < cube.polygons.size(); ++f) {
        MeshPolygon& p = cube.polygons[f];
        p.material = f < 2 ? 10 : 11;
        bool holes = false;
        const std::vector<int32_t> loop = PolygonOuterLoop(cube, p, holes);
        const Point3D &p0 = cube.points[loop[0]], &p1 = cube.points[loop[1]], &p2 = cube.points[loop[2]];
        p.textureFrame = TextureFrameFromUv(p0, p1, p2, {0, 0}, {1, 0}, {1, 1});
    }
    MarkVisibleEdges(cube, 20, {});
    return cube;
}

GdlScriptOptions ImportOptions() {
    GdlScriptOptions o;
    o.header = "Luminaria importada: Pendente Cubo\nmodelo: cubo.skp";
    o.defaultSurface = "mat";
    o.embedSurfaces = true;
    o.useTextures = true;
    o.referenceA = 0.2;
    o.referenceB = 0.2;
    o.referenceZZYZX = 0.1;
    GdlSurface wood;
    wood.surfaceIndex = 10;
    wood.expression = "mat1";
    wood.embeddedName = "tsrMat1";
    wood.red = 160;
    wood.green = 110;
    wood.blue = 60;
    wood.texturePicture = 3;
    wood.textureWidth = 0.5;
    GdlSurface glass;
    glass.surfaceIndex = 11;
    glass.expression = "mat2";
    glass.embeddedName = "tsrMat2";
    glass.transparency = 0.3;
    o.surfaces = {wood, glass};
    return o;
}

} // namespace

TEST(ModelScripts, TexturedCubeScriptsMatchGoldenFiles) {
    const ElementMesh cube = TexturedCube();
    ExpectGolden("textured-cube-3d.gdl", BuildBody3DScript(cube, ImportOptions()));

    PlanRepresentation plan;
    plan.outlines = PlanOutlineFromMesh(cube, {600, 0.75});
    plan.pictureId = 1;
    plan.pictureX = -0.1;
    plan.pictureY = -0.1;
    plan.pictureWidth = 0.2;
    plan.pictureHeight = 0.2;
    plan.mirrorOutlineX = true;
    ExpectGolden("textured-cube-2d.gdl", BuildPlan2DScript(plan));
    ExpectGolden("symrep-parameters.gdl", BuildSymRepParameterScript());
}

TEST(ModelScripts, SlabOperatorBlockMatchesGoldenFile) {
    // A slab of 1.2 x 0.6 m, 0.2 m thick, 2.8 m up, with a square opening, as the host's 3D model gives it.
    ElementMesh slab = QuadCube(1.0, 0.2);
    for (Point3D& p : slab.points) {
        p.x *= 1.2;
        p.y *= 0.6;
        p.z += 2.8;
    }
    // The top face gets a hole loop.
    const int32_t base = static_cast<int32_t>(slab.points.size());
    for (auto [x, y] : {std::pair{-0.1, -0.1}, std::pair{-0.1, 0.1}, std::pair{0.1, 0.1}, std::pair{0.1, -0.1}})
        slab.points.push_back({x, y, 3.0});
    MeshPolygon& top = slab.polygons[1];
    top.edgeRefs.push_back(0);
    for (int k = 0; k < 4; ++k) {
        slab.edges.push_back({base + k, base + (k + 1) % 4, 0});
        top.edgeRefs.push_back(static_cast<int32_t>(slab.edges.size()));
    }
    for (MeshPolygon& p : slab.polygons)
        p.material = 5;
    GdlScriptOptions o;
    o.useTextures = true;
    const std::string block = BuildSolidOperatorBlock(slab, o);
    ExpectGolden("slab-operator-block.gdl", block);
    EXPECT_EQ(BuildSolidOperatorBlock(ElementMesh{}, o), "");
}

TEST(ModelScripts, FormatGdlNumber) {
    EXPECT_EQ(FormatGdlNumber(0.5), "0.500000");
    EXPECT_EQ(FormatGdlNumber(-4e-7), "0.000000");
    EXPECT_EQ(FormatGdlNumber(-0.0), "0.000000");
    EXPECT_EQ(FormatGdlNumber(-1.25), "-1.250000");
    EXPECT_EQ(FormatGdlNumber(1234567.0000004), "1234567.000000");
}

TEST(ModelScripts, StretchExpression) {
    const StretchInterval band{true, 0.0, 0.2, false};
    EXPECT_EQ(StretchCoordinateExpression(0.05, band, 0.3, "A"),
              "0.000000 + (0.300000 - A) / 2 + 0.050000 * (A - 0.300000 + 0.200000) / 0.200000");
    EXPECT_EQ(StretchCoordinateExpression(-0.1, band, 0.3, "A"), "-0.100000 + (0.300000 - A) / 2");
    EXPECT_EQ(StretchCoordinateExpression(0.25, band, 0.3, "B"), "0.250000 + (B - 0.300000) / 2");
    EXPECT_EQ(StretchCoordinateExpression(0.05, band, 0.0, "A"), "0.050000");
    EXPECT_EQ(StretchCoordinateExpression(0.05, StretchInterval{false, 0, 0.2, false}, 0.3, "A"), "0.050000");
}

TEST(ModelScripts, PlanScriptCases) {
    PlanRepresentation plan;
    plan.showAxis = false;
    EXPECT_EQ(BuildPlan2DScript(plan), "PROJECT2 -3, 270, 2\n\naxHX = A * 0.500000\naxHY = B * 0.500000\n"
                                       "HOTSPOT2 -axHX, -axHY\nHOTSPOT2  axHX, -axHY\nHOTSPOT2  axHX,  axHY\n"
                                       "HOTSPOT2 -axHX,  axHY\n");
    plan.bottomView = false;
    plan.outlineFromAlpha = true; // but no usable ring
    EXPECT_EQ(BuildPlan2DScript(plan).substr(0, 20), "PROJECT2 3, 270, 2\n\n");

    const PlanOutlineRing square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false};
    const PlanOutlineRing hole{{{0.2, 0.2}, {0.2, 0.4}, {0.4, 0.2}}, true};
    plan.outlines = {square};
    const std::string alpha = BuildPlan2DScript(plan);
    EXPECT_EQ(alpha.substr(0, alpha.find("axHX")),
              "SET FILL symFill\nPOLY2_B 4, 7, symFillPen, symBackPen,\n\t0.000000, 0.000000, 1,\n"
              "\t1.000000, 0.000000, 1,\n\t1.000000, 1.000000, 1,\n\t0.000000, 1.000000, 1\n\n"
              "! contorno do alfa: a projecao da geometria desenharia os cartoes\n\n");

    std::ostringstream holed;
    plan.outlines = {square, hole};
    WritePlanPolygons(holed, plan, 7, "");
    EXPECT_EQ(holed.str(), "POLY2_B 9, 7, symFillPen, symBackPen,\n\t0.000000, 0.000000, 1,\n"
                           "\t1.000000, 0.000000, 1,\n\t1.000000, 1.000000, 1,\n\t0.000000, 1.000000, 1,\n"
                           "\t0.000000, 0.000000, -1,\n\t0.200000, 0.200000, 1,\n\t0.200000, 0.400000, 1,\n"
                           "\t0.400000, 0.200000, 1,\n\t0.200000, 0.200000, -1\n");

    // Nested outers: the hole goes to the smaller; a hole outside all and a two-point hole are dropped.
    const PlanOutlineRing big{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, false};
    const PlanOutlineRing outside{{{20, 20}, {20, 21}, {21, 20}}, true};
    const PlanOutlineRing twoPoints{{{0.5, 0.5}, {0.6, 0.6}}, true};
    plan.outlines = {big, square, hole, outside, twoPoints};
    std::ostringstream nested;
    WritePlanPolygons(nested, plan, 7, "");
    EXPECT_NE(nested.str().find("POLY2_B 4, 7"), std::string::npos);
    EXPECT_NE(nested.str().find("POLY2_B 9, 7"), std::string::npos);
    EXPECT_EQ(nested.str().find("20.000000"), std::string::npos);

    // Mirrored zero stays unsigned.
    plan.outlines = {square};
    plan.mirrorOutlineX = true;
    std::ostringstream mirrored;
    WritePlanPolygons(mirrored, plan, 5, "\t");
    EXPECT_EQ(mirrored.str().find("-0.000000"), std::string::npos);
    EXPECT_NE(mirrored.str().find("\t\t-1.000000, 0.000000, 1"), std::string::npos);

    PlanRepresentation picture;
    picture.pictureId = 1;
    picture.pictureFollowsAB = true;
    const std::string withPicture = BuildPlan2DScript(picture);
    EXPECT_NE(withPicture.find("\tADD2 -A / 2, -B / 2\n\tPICTURE2{2} 1, A, B, 1\n"), std::string::npos);
}

TEST(ModelScripts, BodyScriptCases) {
    GdlScriptOptions o;
    o.header = "linha 1\nlinha 2\n";
    EXPECT_EQ(BuildBody3DScript(ElementMesh{}, o),
              "! linha 1\n! linha 2\n\n! Nenhuma geometria foi extraida do elemento de origem.\n");
    o.header.clear();
    EXPECT_EQ(BuildBody3DScript(ElementMesh{}, o), "! Nenhuma geometria foi extraida do elemento de origem.\n");

    // Surface types and texture sizes.
    struct Case {
        int32_t type;
        double transparency;
        int32_t written;
    };
    const Case cases[] = {{0, 0.3, 5}, {0, 0.05, 2}, {7, 0.0, 7}, {8, 0.0, 2}, {8, 0.5, 5}};
    for (const Case& c : cases) {
        GdlScriptOptions s;
        s.embedSurfaces = true;
        GdlSurface surface;
        surface.embeddedName = "x";
        surface.materialType = c.type;
        surface.transparency = c.transparency;
        s.surfaces = {surface};
        std::ostringstream out;
        WriteEmbeddedSurfaces(out, s, false);
        EXPECT_NE(out.str().find("DEFINE MATERIAL \"x\" " + std::to_string(c.written) + ","), std::string::npos)
            << c.type << " " << c.transparency;
    }
    GdlScriptOptions t;
    t.embedSurfaces = true;
    GdlSurface textured;
    textured.embeddedName = "tsrMat1";
    textured.texturePicture = 3;
    textured.textureWidth = 0.5;
    textured.fillPen = 0;
    t.surfaces = {textured};
    std::ostringstream plain, teve;
    WriteEmbeddedSurfaces(plain, t, false);
    WriteEmbeddedSurfaces(teve, t, true);
    EXPECT_NE(plain.str().find("DEFINE TEXTURE \"tsrMat1_tex\" 3, 0.500000, 1.000000, 0, 0.000000\n"),
              std::string::npos);
    EXPECT_NE(teve.str().find("DEFINE TEXTURE \"tsrMat1_tex\" 3, 1.000000, 1.000000,"), std::string::npos);
    EXPECT_NE(plain.str().find("DEFINE MATERIAL \"tsrMat1\" 22, 0.784314, 0.784314, 0.784314, 0, 1, IND (TEXTURE"),
              std::string::npos);
    t.surfaces[0].embeddedName.clear();
    std::ostringstream none;
    WriteEmbeddedSurfaces(none, t, false);
    EXPECT_EQ(none.str(), "! ---- superficies embutidas no proprio objeto ----\n\n");
    t.embedSurfaces = false;
    std::ostringstream off;
    WriteEmbeddedSurfaces(off, t, false);
    EXPECT_EQ(off.str(), "");
}

TEST(ModelScripts, PgonLinesAndScaling) {
    ElementMesh body;
    body.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    body.edges = {{0, 1, 0}};
    MeshPolygon p;
    for (int i = 1; i <= 20; ++i)
        p.edgeRefs.push_back(1);
    body.polygons = {p};
    GdlScriptOptions o;
    o.scaleWithSize = true;
    o.referenceA = 0.3;
    o.referenceZZYZX = 0.12;
    std::ostringstream out;
    WriteBody(out, body, o, "", "", {});
    const std::string s = out.str();
    EXPECT_EQ(s.substr(0, s.find('\n')), "MUL A / 0.300000, 1.0, ZZYZX / 0.120000");
    EXPECT_NE(s.find("PGON 20, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,\n\t1, 1, 1, 1, 1, 1, 1, 1,\n\t1, 1, 1, 1\n"),
              std::string::npos);
    EXPECT_NE(s.find("BODY -1\nDEL 1\n"), std::string::npos);
}

TEST(ModelScripts, SurfacesGroupPolygonsAndDefaultComesLast) {
    ElementMesh body = QuadCube(1, 1);
    const int32_t materials[6] = {2, 1, 9, 2, 1, 9};
    for (size_t i = 0; i < 6; ++i)
        body.polygons[i].material = materials[i];
    GdlScriptOptions o;
    o.defaultSurface = "mat";
    GdlSurface a, b;
    a.surfaceIndex = 1;
    a.expression = "mat1";
    b.surfaceIndex = 2;
    b.expression = "mat2";
    o.surfaces = {a, b};
    const std::string s = BuildBody3DScript(body, o);
    const size_t m1 = s.find("MATERIAL mat1\n"), m2 = s.find("MATERIAL mat2\n"), md = s.find("MATERIAL mat\n");
    ASSERT_TRUE(m1 != std::string::npos && m2 != std::string::npos && md != std::string::npos);
    EXPECT_LT(m1, m2);
    EXPECT_LT(m2, md);
    EXPECT_EQ(s.find("DEFINE"), std::string::npos);
}

// A header or name with line ends or control characters cannot end its comment or string and run as script.
TEST(ModelScripts, TextsWrittenIntoGdlLoseLineEndsAndControlCharacters) {
    GdlScriptOptions o;
    o.header = "nome\r\nPRINT \"x\"\rEND\x01";
    o.embedSurfaces = true;
    GdlSurface s;
    s.embeddedName = "a\"\nEND \"b";
    s.expression = "mat1\r";
    o.surfaces = {s};
    ElementMesh body = QuadCube(1, 1);
    const std::string script = BuildBody3DScript(body, o);
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_NE(line.substr(0, 3), "END") << line;
        EXPECT_NE(line.substr(0, 5), "PRINT") << line;
    }
    EXPECT_NE(script.find("! nome\n! PRINT \"x\"END\n"), std::string::npos);
    EXPECT_NE(script.find("DEFINE MATERIAL \"a'END 'b\" 2,"), std::string::npos);
}
