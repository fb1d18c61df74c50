#include "model3d/BodyShapes.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Host::Model3D {

namespace {

P3 LoopNormal(const std::vector<P3>& loop) {
    P3 n;
    for (size_t i = 0; i < loop.size(); ++i) {
        const P3& a = loop[i];
        const P3& b = loop[(i + 1) % loop.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double Dot(const P3& a, const P3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

std::int32_t BodyMaker::Vertex(const P3& p) {
    body.vertices.push_back({p.x, p.y, p.z});
    return static_cast<std::int32_t>(body.vertices.size()); // 1-based
}

std::int32_t BodyMaker::SharedVertex(const P3& p) {
    const auto key = std::make_tuple(p.x, p.y, p.z);
    auto it = vertexAt.find(key);
    if (it == vertexAt.end())
        it = vertexAt.emplace(key, Vertex(p)).first;
    return it->second;
}

void BodyMaker::Polygon(const std::vector<std::vector<std::int32_t>>& loops, std::int32_t material,
                        std::int32_t status) {
    Model3D::Polygon polygon;
    polygon.material = material;
    polygon.status = status;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (l > 0)
            polygon.edgeRefs.push_back(0);
        const auto& loop = loops[l];
        for (size_t i = 0; i < loop.size(); ++i)
            polygon.edgeRefs.push_back(EdgeRef(loop[i], loop[(i + 1) % loop.size()]));
    }
    body.polygons.push_back(std::move(polygon));
}

void BodyMaker::Quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t material) {
    Model3D::Polygon polygon;
    polygon.material = material;
    polygon.edgeRefs = {EdgeRef(a, b), EdgeRef(b, c), EdgeRef(c, d), EdgeRef(d, a)};
    body.polygons.push_back(std::move(polygon));
}

void BodyMaker::Reserve(std::size_t vertices, std::size_t edges, std::size_t polygons) {
    body.vertices.reserve(vertices);
    body.edges.reserve(edges);
    body.polygons.reserve(polygons);
    edgeOf.reserve(edges);
}

void BodyMaker::Face(std::vector<std::vector<P3>> loops, const P3& normal, std::int32_t material) {
    std::vector<std::vector<std::int32_t>> indices;
    for (size_t l = 0; l < loops.size(); ++l) {
        std::vector<P3>& loop = loops[l];
        if (loop.size() < 3)
            continue;
        const bool facing = Dot(LoopNormal(loop), normal) > 0;
        if (facing != (l == 0))
            std::reverse(loop.begin(), loop.end());
        std::vector<std::int32_t> ring;
        for (const P3& p : loop)
            ring.push_back(SharedVertex(p));
        indices.push_back(std::move(ring));
    }
    if (!indices.empty())
        Polygon(indices, material);
}

std::int32_t BodyMaker::EdgeRef(std::int32_t a, std::int32_t b) {
    const std::int32_t first = std::min(a, b), second = std::max(a, b);
    const std::uint64_t key = (std::uint64_t(std::uint32_t(first)) << 32) | std::uint32_t(second);
    auto it = edgeOf.find(key);
    if (it == edgeOf.end()) {
        body.edges.push_back({first, second, 0});
        it = edgeOf.emplace(key, static_cast<std::int32_t>(body.edges.size())).first;
    }
    return a == first ? it->second : -it->second;
}

double SignedArea(const std::vector<P2>& ring) {
    double s = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const P2& a = ring[i];
        const P2& b = ring[(i + 1) % ring.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s / 2;
}

Body Prism(std::vector<std::vector<P2>> rings, double z0, double z1, std::int32_t material) {
    BodyMaker maker;
    std::size_t points = 0;
    for (const std::vector<P2>& ring : rings)
        points += ring.size();
    maker.Reserve(2 * points, 3 * points, points + 2);
    std::vector<std::vector<std::int32_t>> bottom, top;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<P2>& ring = rings[r];
        const double area = SignedArea(ring);
        if ((r == 0) != (area > 0))
            std::reverse(ring.begin(), ring.end());
        std::vector<std::int32_t> lo, hi;
        for (const P2& p : ring) {
            lo.push_back(maker.Vertex({p.x, p.y, z0}));
            hi.push_back(maker.Vertex({p.x, p.y, z1}));
        }
        top.push_back(hi);
        std::reverse(lo.begin(), lo.end());
        bottom.push_back(lo);
        std::reverse(lo.begin(), lo.end());
        for (size_t i = 0; i < ring.size(); ++i) {
            const size_t j = (i + 1) % ring.size();
            maker.Quad(lo[i], lo[j], hi[j], hi[i], material);
        }
    }
    maker.Polygon(bottom, material);
    maker.Polygon(top, material);
    return std::move(maker.body);
}

Body Box(P2 a, double ux, double uy, double length, double width, double z0, double z1, std::int32_t material) {
    const double nx = -uy * width / 2, ny = ux * width / 2;
    const P2 b{a.x + ux * length, a.y + uy * length};
    return Prism({{{a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}, {b.x + nx, b.y + ny}, {a.x + nx, a.y + ny}}}, z0, z1,
                 material);
}

void Hexahedron(BodyMaker& maker, const P3 (&bottom)[4], const P3 (&top)[4], std::int32_t material) {
    P3 centre;
    for (int i = 0; i < 4; ++i) {
        centre.x += (bottom[i].x + top[i].x) / 8;
        centre.y += (bottom[i].y + top[i].y) / 8;
        centre.z += (bottom[i].z + top[i].z) / 8;
    }
    // Each face turned outwards: its normal points away from the solid's centre.
    auto face = [&](std::vector<P3> loop) {
        P3 mid;
        for (const P3& p : loop)
            mid.x += p.x / loop.size(), mid.y += p.y / loop.size(), mid.z += p.z / loop.size();
        maker.Face({loop}, {mid.x - centre.x, mid.y - centre.y, mid.z - centre.z}, material);
    };
    face({bottom[0], bottom[1], bottom[2], bottom[3]});
    face({top[0], top[1], top[2], top[3]});
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        face({bottom[i], bottom[j], top[j], top[i]});
    }
}

} // namespace Host::Model3D
