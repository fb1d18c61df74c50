#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kandelor::Archicad {

// A model point in metres.
struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Box3D {
    double minX = 0.0;
    double minY = 0.0;
    double minZ = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;
};

// Linear map from model space to texture space of one face. Because it maps positions, not corners, it stays right
// when a face is cut or its corners slide within its plane, so mesh operations copy frames unchanged.
struct TextureFrame {
    bool valid = false;
    Point3D origin;
    double originU = 0.0;
    double originV = 0.0;
    Point3D gradU;
    Point3D gradV;
};

struct MeshTriangle {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
};

// Independent triangles; materials and frames are parallel to triangles but may be shorter (read defensively).
struct TriangleMesh {
    std::vector<Point3D> vertices;
    std::vector<MeshTriangle> triangles;
    std::vector<int32_t> materials;
    std::vector<TextureFrame> frames;
};

// Edge status bits.
constexpr int32_t EdgeHidden = 1;
constexpr int32_t EdgeCurved = 2;
// Polygon status bit.
constexpr int32_t PolygonCurved = 2;

struct MeshEdge {
    int32_t v1 = 0;
    int32_t v2 = 0;
    int32_t status = 0;
};

// Edge references: +k runs edge k-1 forwards, -k backwards; 0 ends the outer loop, later loops are holes.
struct MeshPolygon {
    int32_t status = 0;
    int32_t material = -1;
    TextureFrame textureFrame;
    std::vector<int32_t> edgeRefs;
};

// A body model in the form of host and GDL bodies.
struct ElementMesh {
    std::vector<Point3D> points;
    std::vector<MeshEdge> edges;
    std::vector<MeshPolygon> polygons;
};

struct StretchInterval {
    bool active = false;
    double low = 0.0;
    double high = 0.0;
    bool fromGap = false;
};

} // namespace Kandelor::Archicad
