#include "LibraryParts/BodyMesh.hpp"

#include "LibraryParts/EarClipping.hpp"
#include "LibraryParts/PolygonLoops.hpp"
#include "LibraryParts/TriangleMesh.hpp"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace Kandelor::Archicad {

namespace {

struct EdgeSlot {
    int32_t reference = 0;
    bool forward = false;
    bool backward = false;
};

// The entries of one vertex pair, with the first entry whose forward and whose backward use may still be free: flags
// are only ever set, so the search goes on from there and a pair used many times costs no more per use.
struct EdgeSlotList {
    std::vector<EdgeSlot> entries;
    size_t firstFreeForward = 0;
    size_t firstFreeBackward = 0;
};

using EdgeSlots = std::map<std::pair<int32_t, int32_t>, EdgeSlotList>;

// Shares an edge between at most one forward and one backward use; new edges run from the smaller vertex index.
int32_t EdgeReferenceStep(ElementMesh& mesh, EdgeSlots& slots, int32_t start, int32_t end, int32_t status,
                          uint64_t& duplicates) {
    const std::pair<int32_t, int32_t> key{std::min(start, end), std::max(start, end)};
    const bool forward = start == key.first;
    EdgeSlotList& list = slots[key];
    size_t& cursor = forward ? list.firstFreeForward : list.firstFreeBackward;
    for (; cursor < list.entries.size(); ++cursor) {
        EdgeSlot& slot = list.entries[cursor];
        bool& flag = forward ? slot.forward : slot.backward;
        if (!flag) {
            flag = true;
            return forward ? slot.reference : -slot.reference;
        }
    }
    mesh.edges.push_back({key.first, key.second, status});
    const int32_t reference = static_cast<int32_t>(mesh.edges.size());
    list.entries.push_back({reference, forward, !forward});
    if (list.entries.size() > 1)
        ++duplicates;
    return forward ? reference : -reference;
}

int64_t RoundHalfAway(double v) {
    return static_cast<int64_t>(std::llround(v));
}

using FrameKey = std::array<int64_t, 11>;

FrameKey TextureFrameKey(const TextureFrame& f) {
    const double values[11] = {f.origin.x, f.origin.y, f.origin.z, f.originU, f.originV, f.gradU.x,
                               f.gradU.y,  f.gradU.z,  f.gradV.x,  f.gradV.y, f.gradV.z};
    FrameKey key{};
    for (int i = 0; i < 11; ++i)
        key[static_cast<size_t>(i)] = RoundHalfAway(values[i] * 1e9);
    return key;
}

} // namespace

ElementMesh BuildElementMesh(const TriangleMesh& mesh, uint64_t* duplicateEdges) {
    ElementMesh body;
    body.points = mesh.vertices;
    EdgeSlots slots;
    uint64_t duplicates = 0;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        const int32_t a = static_cast<int32_t>(tri.a), b = static_cast<int32_t>(tri.b), c = static_cast<int32_t>(tri.c);
        MeshPolygon polygon;
        polygon.material = TriangleMaterial(mesh, t);
        polygon.textureFrame = TriangleFrame(mesh, t);
        polygon.edgeRefs = {EdgeReferenceStep(body, slots, a, b, 0, duplicates),
                            EdgeReferenceStep(body, slots, b, c, 0, duplicates),
                            EdgeReferenceStep(body, slots, c, a, 0, duplicates)};
        body.polygons.push_back(std::move(polygon));
    }
    if (duplicateEdges)
        *duplicateEdges = duplicates;
    return body;
}

std::vector<int32_t> PolygonOuterLoop(const ElementMesh& mesh, const MeshPolygon& polygon, bool& hasHoles) {
    hasHoles = false;
    std::vector<int32_t> loop;
    for (int32_t r : polygon.edgeRefs) {
        if (r == 0) {
            hasHoles = true;
            break;
        }
        const int64_t edge = r > 0 ? int64_t(r) - 1 : -int64_t(r) - 1;
        if (edge >= static_cast<int64_t>(mesh.edges.size()))
            return {};
        const MeshEdge& e = mesh.edges[static_cast<size_t>(edge)];
        loop.push_back(r > 0 ? e.v1 : e.v2);
    }
    return loop;
}

TriangleMesh TriangulateElementMesh(const ElementMesh& mesh, TriangulationCounts* counts,
                                    std::vector<std::string>* warnings) {
    TriangleMesh result;
    result.vertices = mesh.points;
    const bool withFrames = HasTexturedPolygons(mesh);
    TriangulationCounts tally;
    for (const MeshPolygon& polygon : mesh.polygons) {
        const std::vector<VertexLoop> loops = PolygonVertexLoops(mesh, polygon);
        if (loops.empty() || loops[0].size() < 3)
            continue;
        std::vector<std::string> bridgeWarnings;
        const std::vector<int32_t> ring = BridgeLoopIndices(mesh.points, loops, &bridgeWarnings);
        if (ring.size() < 3)
            continue;
        ++tally.triangulated;
        for (size_t h = 1; h < loops.size(); ++h)
            if (loops[h].size() < 3) {
                ++tally.holesLeftOut;
                break;
            }
        tally.bridgeFallbacks += bridgeWarnings.size();
        if (warnings)
            warnings->insert(warnings->end(), bridgeWarnings.begin(), bridgeWarnings.end());

        std::vector<Point3D> ring3;
        ring3.reserve(loops[0].size());
        for (int32_t i : loops[0])
            ring3.push_back(mesh.points[static_cast<size_t>(i)]);
        const Point3D normal = BestFitPlane(ring3);
        std::vector<Point2D> ring2;
        ring2.reserve(ring.size());
        for (int32_t i : ring)
            ring2.push_back(ProjectToDominantPlane(mesh.points[static_cast<size_t>(i)], normal));
        for (const std::array<size_t, 3>& t : EarClipRing(ring2)) {
            result.triangles.push_back({static_cast<uint32_t>(ring[t[0]]), static_cast<uint32_t>(ring[t[1]]),
                                        static_cast<uint32_t>(ring[t[2]])});
            result.materials.push_back(polygon.material);
            if (withFrames)
                result.frames.push_back(polygon.textureFrame);
        }
    }
    if (counts)
        *counts = tally;
    return result;
}

TriangleMesh WeldTriangleMesh(const TriangleMesh& mesh, double tolerance) {
    if (!(tolerance > 0))
        return mesh;
    TriangleMesh result;
    std::map<std::array<int64_t, 3>, uint32_t> cells;
    std::vector<uint32_t> remap(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Point3D& p = mesh.vertices[i];
        const std::array<int64_t, 3> key{RoundHalfAway(p.x / tolerance), RoundHalfAway(p.y / tolerance),
                                         RoundHalfAway(p.z / tolerance)};
        auto [it, inserted] = cells.try_emplace(key, static_cast<uint32_t>(result.vertices.size()));
        if (inserted)
            result.vertices.push_back(p);
        remap[i] = it->second;
    }
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!TriangleIndicesValid(mesh, tri))
            continue;
        const MeshTriangle mapped{remap[tri.a], remap[tri.b], remap[tri.c]};
        if (mapped.a == mapped.b || mapped.b == mapped.c || mapped.a == mapped.c)
            continue;
        result.triangles.push_back(mapped);
        if (!mesh.materials.empty())
            result.materials.push_back(TriangleMaterial(mesh, t));
        if (!mesh.frames.empty())
            result.frames.push_back(TriangleFrame(mesh, t));
    }
    return result;
}

Box3D MeshBounds(const TriangleMesh& mesh) {
    return VertexBounds(mesh.vertices);
}

bool HasTexturedPolygons(const ElementMesh& mesh) {
    for (const MeshPolygon& p : mesh.polygons)
        if (p.textureFrame.valid)
            return true;
    return false;
}

TeveMesh BuildTeveMesh(const ElementMesh& mesh) {
    TeveMesh teve;
    teve.mesh.points.clear();
    std::map<FrameKey, int32_t> groups;
    std::map<std::pair<int32_t, int32_t>, int32_t> vertexMap;
    EdgeSlots slots;
    uint64_t duplicates = 0;
    const int32_t pointCount = static_cast<int32_t>(mesh.points.size());
    for (const MeshPolygon& polygon : mesh.polygons) {
        int32_t group = -1;
        if (polygon.textureFrame.valid)
            group = groups.try_emplace(TextureFrameKey(polygon.textureFrame), static_cast<int32_t>(groups.size()))
                        .first->second;
        auto mapVertex = [&](int32_t source) {
            auto [it, inserted] = vertexMap.try_emplace({source, group}, static_cast<int32_t>(teve.mesh.points.size()));
            if (inserted) {
                const Point3D& p = mesh.points[static_cast<size_t>(source)];
                teve.mesh.points.push_back(p);
                teve.uv.push_back(polygon.textureFrame.valid ? UvFromTextureFrame(polygon.textureFrame, p)
                                                             : std::pair<double, double>{0.0, 0.0});
            }
            return it->second;
        };
        MeshPolygon copy;
        copy.status = polygon.status;
        copy.material = polygon.material;
        copy.textureFrame = polygon.textureFrame;
        for (int32_t r : polygon.edgeRefs) {
            if (r == 0) {
                copy.edgeRefs.push_back(0);
                continue;
            }
            const int64_t k = std::abs(int64_t(r));
            if (k - 1 >= static_cast<int64_t>(mesh.edges.size()))
                continue;
            const MeshEdge& e = mesh.edges[static_cast<size_t>(k - 1)];
            if (e.v1 < 0 || e.v1 >= pointCount || e.v2 < 0 || e.v2 >= pointCount)
                continue;
            const int32_t start = r > 0 ? e.v1 : e.v2;
            const int32_t end = r > 0 ? e.v2 : e.v1;
            const int32_t newEnd = mapVertex(end);
            const int32_t newStart = mapVertex(start);
            copy.edgeRefs.push_back(EdgeReferenceStep(teve.mesh, slots, newStart, newEnd, e.status, duplicates));
        }
        teve.mesh.polygons.push_back(std::move(copy));
    }
    return teve;
}

std::vector<int32_t> UsedMaterialIndices(const TriangleMesh& mesh) {
    std::set<int32_t> used;
    for (size_t t = 0; t < mesh.triangles.size() && t < mesh.materials.size(); ++t)
        if (mesh.materials[t] != -1)
            used.insert(mesh.materials[t]);
    return {used.begin(), used.end()};
}

void RemapTriangleMaterials(TriangleMesh& mesh, const std::map<int32_t, int32_t>& map) {
    for (int32_t& m : mesh.materials)
        if (auto it = map.find(m); it != map.end())
            m = it->second;
}

} // namespace Kandelor::Archicad
