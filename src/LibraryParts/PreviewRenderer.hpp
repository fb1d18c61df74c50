#pragma once

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "Photometry/RgbaImage.hpp"

#include <array>
#include <map>

namespace Kandelor::Archicad {

struct PreviewColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct PreviewView {
    double width = 200;
    double height = 200;
    double margin = 8;
    double yaw = 45;   // degrees
    double pitch = 30; // degrees
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    bool fitToSphere = false;
    size_t maxEdges = 30000;
    std::map<int32_t, PreviewColour> materialColours;
    PreviewColour defaultColour{214, 198, 170};
    const std::map<int32_t, SurfaceTexture>* textures = nullptr;
    double creaseAngle = 40; // degrees
    int32_t supersampling = 2;
    PreviewColour background{250, 250, 250};
};

struct PreviewProjection {
    double cosYaw = 1, sinYaw = 0, cosPitch = 1, sinPitch = 0;
    double originU = 0, originV = 0;
    double scale = 1;
    double offsetX = 0, offsetY = 0;
};

using CornerNormalSet = std::array<Point3D, 3>;

struct ScreenSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct DepthSortedTriangle {
    double x[3] = {0, 0, 0};
    double y[3] = {0, 0, 0};
    double shade = 0;
    PreviewColour colour;
    double depth = 0;
};

// The result's pixels are blue, green, red, alpha with rows from the bottom, as the host's native image takes them.
RgbaImage RenderMeshPreview(const TriangleMesh& mesh, const Box3D& box, const PreviewView& view);
void ProjectPreviewPoint(const Box3D& box, const PreviewView& view, const Point3D& point, double& screenX,
                         double& screenY);
PreviewProjection PreviewCamera(const Box3D& box, const PreviewView& view);
std::vector<CornerNormalSet> CornerNormals(const TriangleMesh& mesh, double creaseDegrees);
bool IsTriangleMeshVertex(const TriangleMesh& mesh, int32_t index);
double CornerShade(const Point3D& normal);
std::vector<ScreenSegment> ProjectMeshEdges(const TriangleMesh& mesh, const Box3D& box, const PreviewView& view);
std::vector<DepthSortedTriangle> ProjectMeshTrianglesByDepth(const TriangleMesh& mesh, const Box3D& box,
                                                             const PreviewView& view);

// The texture of a material when present and usable.
const SurfaceTexture* UsableTexture(const std::map<int32_t, SurfaceTexture>* textures, int32_t material);
// Texel (red, green, blue, alpha) at (u, v); v grows upwards in the image.
const uint8_t* TexelAt(const RgbaImage& image, double u, double v);
// The colour of a textured face at model point `m`: (u, v) from the face's texture frame, else the fallback
// coordinates (a, b) divided by the texture's size. False where an alpha-cut texture is transparent.
bool TexturedColour(const SurfaceTexture& texture, const TextureFrame& frame, const Point3D& m, double a, double b,
                    uint8_t rgb[3]);

} // namespace Kandelor::Archicad
