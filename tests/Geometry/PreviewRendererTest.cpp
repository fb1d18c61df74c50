#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/ImageFiles.hpp"
#include "LibraryParts/OrthographicView.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include "Geometry/ImageOutput.hpp"
#include "Geometry/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kandelor::Archicad;

namespace {

// Pixel (x, y) counted from the top of a preview result (rows stored from the bottom, B, G, R, A).
std::array<int, 4> PreviewPixel(const RgbaImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(img.height - 1 - y) * img.width + x) * 4];
    return {p[2], p[1], p[0], p[3]}; // as red, green, blue, alpha
}

RgbaImage PreviewAsRgba(const RgbaImage& preview) {
    RgbaImage out{preview.width, preview.height, std::vector<uint8_t>(preview.pixels.size())};
    for (int y = 0; y < preview.height; ++y)
        for (int x = 0; x < preview.width; ++x) {
            const auto p = PreviewPixel(preview, x, y);
            for (int k = 0; k < 4; ++k)
                out.pixels[(static_cast<size_t>(y) * out.width + x) * 4 + k] = static_cast<uint8_t>(p[k]);
        }
    return out;
}

TriangleMesh Quad(double z, int32_t material, bool flip = false) {
    TriangleMesh m;
    m.vertices = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    m.triangles =
        flip ? std::vector<MeshTriangle>{{0, 2, 1}, {0, 3, 2}} : std::vector<MeshTriangle>{{0, 1, 2}, {0, 2, 3}};
    m.materials = {material, material};
    return m;
}

void Append(TriangleMesh& to, const TriangleMesh& from) {
    const uint32_t base = static_cast<uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    for (const MeshTriangle& t : from.triangles)
        to.triangles.push_back({t.a + base, t.b + base, t.c + base});
    to.materials.insert(to.materials.end(), from.materials.begin(), from.materials.end());
}

PreviewView TopView(int size) {
    PreviewView v;
    v.width = v.height = size;
    v.margin = 0;
    v.yaw = 0;
    v.pitch = 90; // looking straight down
    v.supersampling = 1;
    v.materialColours = {{1, {255, 0, 0}}, {2, {0, 0, 255}}};
    return v;
}

} // namespace

TEST(RenderMeshPreview, EmptyMeshGivesBackgroundInNativeOrder) {
    PreviewView v;
    v.width = 7;
    v.height = 3;
    const RgbaImage img = RenderMeshPreview({}, {}, v);
    ASSERT_EQ(img.width, 7);
    ASSERT_EQ(img.height, 3);
    v.width = 0;
    EXPECT_EQ(RenderMeshPreview({}, {}, v).width, 1);
    v.width = 7;
    v.background = {10, 20, 30};
    const RgbaImage coloured = RenderMeshPreview({}, {}, v);
    EXPECT_EQ(coloured.pixels[0], 30); // blue first
    EXPECT_EQ(coloured.pixels[2], 10);
    EXPECT_EQ(coloured.pixels[3], 255);
}

TEST(RenderMeshPreview, DepthOrderFirstWinsTiesBackFacesLitAlike) {
    const Box3D box{0, 0, 0, 1, 1, 1};
    // Same plane: the first triangle drawn stays.
    TriangleMesh tie = Quad(0.5, 1);
    Append(tie, Quad(0.5, 2));
    EXPECT_GT(PreviewPixel(RenderMeshPreview(tie, box, TopView(20)), 10, 10)[0], 100);
    // Higher face is nearer from above.
    TriangleMesh stacked = Quad(0.2, 1);
    Append(stacked, Quad(0.8, 2));
    const auto top = PreviewPixel(RenderMeshPreview(stacked, box, TopView(20)), 10, 10);
    EXPECT_GT(top[2], 100);
    EXPECT_EQ(top[0], 0);
    // Back face: same pixel colour as the front face.
    EXPECT_EQ(PreviewPixel(RenderMeshPreview(Quad(0.5, 1), box, TopView(20)), 10, 10),
              PreviewPixel(RenderMeshPreview(Quad(0.5, 1, true), box, TopView(20)), 10, 10));
    // A triangle with an index equal to the vertex count is skipped.
    TriangleMesh bad = Quad(0.5, 1);
    bad.triangles[0].c = 4;
    bad.triangles[1].c = 4;
    EXPECT_EQ(PreviewPixel(RenderMeshPreview(bad, box, TopView(20)), 10, 10)[0], 250);
}

TEST(RenderMeshPreview, AlphaCutTextureShowsFacesBehind) {
    const Box3D box{0, 0, 0, 1, 1, 1};
    TriangleMesh mesh = Quad(0.8, 3);
    Append(mesh, Quad(0.2, 2));
    std::map<int32_t, SurfaceTexture> textures;
    textures[3] = {RgbaImage{2, 2, std::vector<uint8_t>(16, 0)}, 1.0, 1.0, true};
    PreviewView v = TopView(20);
    v.textures = &textures;
    const auto seen = PreviewPixel(RenderMeshPreview(mesh, box, v), 10, 10);
    EXPECT_GT(seen[2], 100); // the blue face below
    textures[3].alphaCut = false;
    const auto opaque = PreviewPixel(RenderMeshPreview(mesh, box, v), 10, 10);
    EXPECT_EQ(opaque[2], 0); // black texels of the face above
}

TEST(CornerNormals, CreaseTable) {
    struct Case {
        double angle, crease;
        bool smooth;
    };
    const Case cases[] = {{0, 40, false}, {30, 40, true}, {60, 40, false}, {150, 40, true}, {30, 0, false}};
    for (const Case& c : cases) {
        const double a = c.angle * 3.141592653589793 / 180;
        TriangleMesh m;
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -std::cos(a), std::sin(a)}};
        m.triangles = {{0, 1, 2}, {1, 0, 3}};
        const auto normals = CornerNormals(m, c.crease);
        const Point3D& n = normals[0][0];
        const bool smoothed = std::abs(n.z - 1.0) > 1e-9;
        EXPECT_EQ(smoothed, c.smooth && c.angle != 0) << c.angle << " crease " << c.crease;
    }
}

TEST(PreviewCamera, ProjectionRules) {
    const Box3D box{-1, -2, 0, 3, 2, 1};
    PreviewView v;
    v.fitToSphere = true;
    double x = 0, y = 0;
    ProjectPreviewPoint(box, v, {1, 0, 0.5}, x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
    PreviewView flat;
    flat.yaw = 0;
    flat.pitch = 0;
    double xl = 0, yl = 0, xh = 0, yh = 0;
    ProjectPreviewPoint(box, flat, {0, 0, 0}, xl, yl);
    ProjectPreviewPoint(box, flat, {1, 0, 1}, xh, yh);
    EXPECT_LT(yh, yl);
    EXPECT_LT(xh, xl);
}

TEST(RenderMeshPreview, ShadedSphereIsWrittenAsPng) {
    const TriangleMesh sphere = Kandelor::Archicad::Fixtures::Sphere(48, 24, 0.1);
    PreviewView v;
    v.width = 320;
    v.height = 210;
    v.margin = 12;
    const RgbaImage img = RenderMeshPreview(sphere, {-0.1, -0.1, -0.1, 0.1, 0.1, 0.1}, v);
    // Corners are background; the centre is the shaded body colour.
    EXPECT_EQ(PreviewPixel(img, 0, 0), (std::array<int, 4>{250, 250, 250, 255}));
    const auto centre = PreviewPixel(img, 160, 105);
    EXPECT_LT(centre[2], 200);
    EXPECT_GT(centre[0], centre[2]);
    const auto file = Kandelor::TestImages::OutputFolder() / "preview_sphere.png";
    ASSERT_EQ(WritePngFile(PreviewAsRgba(img), file), NoError);
    RgbaImage back;
    ASSERT_EQ(LoadImageFile(file, 1000, back), NoError);
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 210);
}

TEST(RenderOrthographicView, SizesAndEmptyCases) {
    const TriangleMesh cube = Kandelor::Archicad::Fixtures::Cube();
    struct Case {
        Box3D box;
        int32_t maxSize, w, h;
    };
    const Case cases[] = {
        {{0, 0, 0, 2, 1, 1}, 1024, 1024, 512}, {{0, 0, 0, 1, 3, 1}, 1024, 341, 1024}, {{0, 0, 0, 1, 1, 1}, 0, 8, 8}};
    for (const Case& c : cases) {
        OrthographicViewOptions o;
        o.maxSize = c.maxSize;
        o.supersampling = 1;
        const RgbaImage img = RenderOrthographicView(cube, c.box, o);
        EXPECT_EQ(img.width, c.w);
        EXPECT_EQ(img.height, c.h);
    }
    EXPECT_EQ(RenderOrthographicView(cube, {0, 0, 0, 0, 1, 1}, {}).width, 0);
    EXPECT_TRUE(RenderOrthographicView({}, {0, 0, 0, 1, 1, 1}, {}).pixels.empty());
}

TEST(RenderOrthographicView, MirrorOverlapAndPartialCoverage) {
    // A red quad on the +x half at z 0.8, a blue one over everything at z 0.2.
    TriangleMesh mesh;
    TriangleMesh right = Quad(0.8, 1);
    for (Point3D& p : right.vertices)
        p.x = 0.5 + p.x * 0.5;
    Append(mesh, right);
    Append(mesh, Quad(0.2, 2));
    OrthographicViewOptions o;
    o.maxSize = 8;
    o.supersampling = 1;
    o.materialColours = {{1, {255, 0, 0}}, {2, {0, 0, 255}}};
    const Box3D box{0, 0, 0, 1, 1, 1};
    auto at = [](const RgbaImage& img, int x, int y) {
        return &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    };
    const RgbaImage above = RenderOrthographicView(mesh, box, o);
    EXPECT_GT(at(above, 6, 4)[0], 100); // red on the right, seen from above
    EXPECT_EQ(at(above, 1, 4)[0], 0);
    o.bottomView = true;
    const RgbaImage below = RenderOrthographicView(mesh, box, o);
    EXPECT_EQ(at(below, 1, 4)[0], 0); // from below the lower blue face hides the red one
    EXPECT_GT(at(below, 1, 4)[2], 100);
    // Only the red quad from below: it lands on the left.
    o.materialColours = {{1, {255, 0, 0}}};
    const RgbaImage mirrored = RenderOrthographicView(right, box, o);
    EXPECT_GT(at(mirrored, 1, 4)[3], 0);
    EXPECT_EQ(at(mirrored, 6, 4)[3], 0);

    // Supersampling 2 with half of a pixel's samples covered: alpha 127, the covered colour.
    TriangleMesh half = Quad(0.5, 1);
    for (Point3D& p : half.vertices)
        p.x *= 0.0625 * 1.0; // covers x in [0, 1/16]: half of the first pixel column of 8
    o.bottomView = false;
    o.supersampling = 2;
    const RgbaImage partial = RenderOrthographicView(half, box, o);
    EXPECT_EQ(at(partial, 0, 3)[3], 127);
    EXPECT_GT(at(partial, 0, 3)[0], 100);
    EXPECT_EQ(at(partial, 5, 3)[3], 0);
    EXPECT_EQ(at(partial, 5, 3)[0], 0);
}

TEST(MeasureAlpha, Table) {
    struct Case {
        int transparent;
        uint8_t transparentAlpha, restAlpha;
        double share, pure;
        bool has, cut;
    };
    const Case cases[] = {{2, 0, 255, 0.02, 1.0, true, true},
                          {1, 0, 255, 0.01, 1.0, true, false},
                          {2, 100, 255, 0.02, 0.98, true, true},
                          {0, 0, 200, 0.0, 0.0, false, false}};
    for (const Case& c : cases) {
        RgbaImage img{10, 10, std::vector<uint8_t>(400, 0)};
        for (int i = 0; i < 100; ++i)
            img.pixels[static_cast<size_t>(i) * 4 + 3] = i < c.transparent ? c.transparentAlpha : c.restAlpha;
        const AlphaStatistics s = MeasureAlpha(img);
        EXPECT_DOUBLE_EQ(s.transparentShare, c.share);
        EXPECT_DOUBLE_EQ(s.pureAlphaShare, c.pure);
        EXPECT_EQ(s.hasTransparency, c.has);
        EXPECT_EQ(s.useAlphaCut, c.cut);
    }
    EXPECT_FALSE(MeasureAlpha(RgbaImage{10, 10, std::vector<uint8_t>(399)}).hasTransparency);
}

// Texture lookups: a two-texel texture (red | blue) along u on a quad; with a frame u follows the frame, without
// one u is the model x over the texture's size.
TEST(RenderMeshPreview, TextureCoordinatesFromFrameOrPlane) {
    const Box3D box{0, 0, 0, 1, 1, 1};
    std::map<int32_t, SurfaceTexture> textures;
    textures[1] = {RgbaImage{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}}, 2.0, 1.0, false};
    PreviewView v = TopView(40);
    v.textures = &textures;
    auto colourAt = [&](const TriangleMesh& mesh, double x, double y) {
        double sx = 0, sy = 0;
        ProjectPreviewPoint(box, v, {x, y, 0.5}, sx, sy);
        return PreviewPixel(RenderMeshPreview(mesh, box, v), static_cast<int>(sx), static_cast<int>(sy));
    };
    TriangleMesh plain = Quad(0.5, 1);
    // Without a frame: u = x / 2, so both halves of the quad read the red texel.
    EXPECT_GT(colourAt(plain, 0.75, 0.5)[0], 100);
    EXPECT_EQ(colourAt(plain, 0.75, 0.5)[2], 0);
    // With a frame u = x: the right half reads blue.
    TriangleMesh framed = plain;
    const TextureFrame frame = TextureFrameFromUv({0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, {0, 0}, {1, 0}, {0, 1});
    framed.frames = {frame, frame};
    EXPECT_GT(colourAt(framed, 0.75, 0.5)[2], 100);
    EXPECT_EQ(colourAt(framed, 0.75, 0.5)[0], 0);
    EXPECT_GT(colourAt(framed, 0.25, 0.5)[0], 100);

    // The view from above shows the same texture, and the view from below mirrors it.
    OrthographicViewOptions o;
    o.maxSize = 8;
    o.supersampling = 1;
    o.textures = textures;
    auto at = [](const RgbaImage& img, int x, int y) {
        return &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    };
    const RgbaImage above = RenderOrthographicView(framed, box, o);
    EXPECT_GT(at(above, 1, 4)[0], 100);
    EXPECT_GT(at(above, 6, 4)[2], 100);
    o.bottomView = true;
    const RgbaImage below = RenderOrthographicView(framed, box, o);
    EXPECT_GT(at(below, 1, 4)[2], 100);
    EXPECT_GT(at(below, 6, 4)[0], 100);
    // Without a frame the plan position gives u = x / 2: red on both halves; a cut-out texel leaves the pixel empty.
    o.bottomView = false;
    const RgbaImage plan = RenderOrthographicView(plain, box, o);
    EXPECT_GT(at(plan, 6, 4)[0], 100);
    EXPECT_EQ(at(plan, 6, 4)[2], 0);
    o.textures[1].image.pixels[3] = 0;
    o.textures[1].alphaCut = true;
    EXPECT_EQ(at(RenderOrthographicView(plain, box, o), 6, 4)[3], 0);
}

// A person can look at a textured, smooth-shaded body: a chequered cube beside a sphere.
TEST(RenderMeshPreview, TexturedBodyIsWrittenAsPng) {
    TriangleMesh mesh = Kandelor::Archicad::Fixtures::Cube(0.2);
    mesh.materials.assign(mesh.triangles.size(), 1);
    for (const MeshTriangle& t : mesh.triangles) {
        const Point3D &a = mesh.vertices[t.a], &b = mesh.vertices[t.b], &c = mesh.vertices[t.c];
        const Point3D n = Kandelor::Archicad::Fixtures::Normal(a, b, c);
        // u and v along the two axes in the face's plane, two repeats per face.
        auto uv = [&](const Point3D& p) {
            if (std::abs(n.x) > 0)
                return std::pair{p.y * 10, p.z * 10};
            if (std::abs(n.y) > 0)
                return std::pair{p.x * 10, p.z * 10};
            return std::pair{p.x * 10, p.y * 10};
        };
        mesh.frames.push_back(TextureFrameFromUv(a, b, c, uv(a), uv(b), uv(c)));
    }
    TriangleMesh sphere = Kandelor::Archicad::Fixtures::Sphere(32, 16, 0.1);
    for (Point3D& p : sphere.vertices)
        p.x += 0.35, p.y += 0.1, p.z += 0.1;
    sphere.materials.assign(sphere.triangles.size(), 2);
    Append(mesh, sphere);
    RgbaImage chequer{8, 8, std::vector<uint8_t>(256)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &chequer.pixels[static_cast<size_t>((y * 8 + x) * 4)];
            const bool dark = ((x / 4) + (y / 4)) % 2;
            p[0] = dark ? 40 : 230;
            p[1] = dark ? 90 : 200;
            p[2] = dark ? 160 : 120;
            p[3] = 255;
        }
    std::map<int32_t, SurfaceTexture> textures{{1, {chequer, 0.1, 0.1, false}}};
    PreviewView v;
    v.width = 390;
    v.height = 330;
    v.margin = 12;
    v.textures = &textures;
    v.materialColours = {{2, {200, 120, 60}}};
    const RgbaImage img = RenderMeshPreview(mesh, MeshBounds(mesh), v);
    const auto file = Kandelor::TestImages::OutputFolder() / "preview_textured.png";
    ASSERT_EQ(WritePngFile(PreviewAsRgba(img), file), NoError);
    RgbaImage back;
    ASSERT_EQ(LoadImageFile(file, 1000, back), NoError);
    EXPECT_EQ(back.width, 390);
    // Both chequer colours show.
    bool light = false, dark = false;
    for (size_t i = 0; i < back.pixels.size(); i += 4) {
        light = light || (back.pixels[i] > 150 && back.pixels[i + 2] < back.pixels[i] && back.pixels[i + 1] > 120);
        dark = dark || (back.pixels[i + 2] > back.pixels[i] + 60);
    }
    EXPECT_TRUE(light && dark);
}

TEST(PreviewProjections, EdgesThinnedAndTrianglesFarthestFirst) {
    const TriangleMesh cube = Kandelor::Archicad::Fixtures::Cube();
    const Box3D box{0, 0, 0, 1, 1, 1};
    PreviewView v;
    v.maxEdges = 0;
    EXPECT_EQ(ProjectMeshEdges(cube, box, v).size(), 18u); // 12 sides and 6 face diagonals
    v.maxEdges = 5;
    EXPECT_EQ(ProjectMeshEdges(cube, box, v).size(), 5u); // every 4th of 18
    const auto triangles = ProjectMeshTrianglesByDepth(cube, box, v);
    ASSERT_EQ(triangles.size(), 12u);
    for (size_t i = 1; i < triangles.size(); ++i)
        EXPECT_LE(triangles[i - 1].depth, triangles[i].depth);
    for (const auto& t : triangles)
        EXPECT_LE(t.shade, 1.0);
}

// Faces that reach far beyond the image (a close zoom, a box smaller than the body) are still drawn where they
// cover it, corners that are not numbers leave their triangle out, and absurd sample counts are held to what
// memory allows.
TEST(RenderMeshPreview, FacesFarBeyondTheViewAndAbsurdSizes) {
    TriangleMesh mesh = Quad(0, 1);
    mesh.vertices.push_back({NAN, 0, 0});
    mesh.triangles.push_back({0, 1, 4});
    mesh.materials.push_back(2);
    PreviewView v = TopView(20);
    v.zoom = 1e9;
    v.fitToSphere = true;
    const RgbaImage close = RenderMeshPreview(mesh, MeshBounds(Quad(0, 1)), v);
    ASSERT_EQ(close.width, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(PreviewPixel(close, x, y)[1], 0) << x << ", " << y; // the red face, not the background

    v.zoom = 1;
    v.supersampling = INT32_MAX;
    const RgbaImage sampled = RenderMeshPreview(mesh, MeshBounds(Quad(0, 1)), v);
    EXPECT_EQ(sampled.width, 20);
    EXPECT_EQ(sampled.height, 20);
    v.width = NAN;
    EXPECT_EQ(RenderMeshPreview(mesh, MeshBounds(Quad(0, 1)), v).width, 1);
}

TEST(RenderOrthographicView, BodyFarLargerThanTheBoxCoversIt) {
    TriangleMesh mesh = Quad(0, 1);
    mesh.vertices.push_back({NAN, 0, 0});
    mesh.triangles.push_back({0, 1, 4});
    mesh.materials.push_back(2);
    OrthographicViewOptions options;
    options.maxSize = 64;
    options.supersampling = INT32_MAX;
    options.materialColours = {{1, {255, 0, 0}}};
    const Box3D tiny{0.5, 0.5, 0, 0.5 + 1e-6, 0.5 + 1e-6, 0};
    const RgbaImage img = RenderOrthographicView(mesh, tiny, options);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        ASSERT_EQ(img.pixels[i + 3], 255) << i / 4;
        ASSERT_GT(img.pixels[i], 200) << i / 4;
    }
    const Box3D endless{0, 0, 0, INFINITY, 1, 0};
    EXPECT_TRUE(RenderOrthographicView(mesh, endless, options).pixels.empty());
}
