#include "api/BodyBuilding.hpp"

#include "project/Project.hpp"

#include <cmath>
#include <new>

struct API_Body {
    std::vector<API_Coord3D> vertices;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<API_Vector3D> normals;
    struct Polygon {
        std::vector<std::int32_t> edges;
        std::int32_t normal = 0;
        API_AttributeIndex surface = 0;
    };
    std::vector<Polygon> polygons;
};

namespace {

// A unit normal may be off by rounding, not more.
constexpr double UnitTolerance = 1e-6;

} // namespace

GSErrCode HostCreateBody(API_Body** body) {
    if (!body)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostCreateBody"))
        return APIERR_NOTOFFERED;
    *body = new (std::nothrow) API_Body;
    return *body ? NoError : APIERR_MEMFULL;
}

GSErrCode HostAddBodyVertex(API_Body* body, const API_Coord3D& point, std::uint32_t& index) {
    if (!body || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return APIERR_BADPARS;
    body->vertices.push_back(point);
    index = static_cast<std::uint32_t>(body->vertices.size() - 1);
    return NoError;
}

GSErrCode HostAddBodyEdge(API_Body* body, std::uint32_t vertex1, std::uint32_t vertex2, std::int32_t& index) {
    if (!body)
        return APIERR_BADPARS;
    if (vertex1 >= body->vertices.size() || vertex2 >= body->vertices.size() || vertex1 == vertex2)
        return APIERR_BADINDEX;
    body->edges.push_back({vertex1, vertex2});
    index = static_cast<std::int32_t>(body->edges.size());
    return NoError;
}

GSErrCode HostAddBodyPolyNormal(API_Body* body, const API_Vector3D& normal, std::int32_t& index) {
    if (!body)
        return APIERR_BADPARS;
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!(std::abs(length - 1.0) < UnitTolerance))
        return APIERR_BADPARS;
    body->normals.push_back(normal);
    index = static_cast<std::int32_t>(body->normals.size());
    return NoError;
}

GSErrCode HostAddBodyPolygon(API_Body* body, const std::vector<std::int32_t>& edges, std::int32_t normalIndex,
                             API_AttributeIndex surfaceOverride, std::uint32_t& index) {
    if (!body)
        return APIERR_BADPARS;
    if (normalIndex < 1 || static_cast<size_t>(normalIndex) > body->normals.size())
        return APIERR_BADINDEX;
    // Each loop must run edge to edge and come back to its start.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loop;
    auto closeLoop = [&]() {
        if (loop.size() < 3)
            return false;
        for (size_t i = 0; i < loop.size(); ++i)
            if (loop[i].second != loop[(i + 1) % loop.size()].first)
                return false;
        loop.clear();
        return true;
    };
    for (std::int32_t r : edges) {
        if (r == 0) {
            if (!closeLoop())
                return APIERR_BADPOLY;
            continue;
        }
        const std::int64_t k = std::abs(std::int64_t(r));
        if (k > static_cast<std::int64_t>(body->edges.size()))
            return APIERR_BADPOLY;
        const auto& e = body->edges[static_cast<size_t>(k - 1)];
        loop.push_back(r > 0 ? e : std::pair{e.second, e.first});
    }
    if (!closeLoop())
        return APIERR_BADPOLY;
    body->polygons.push_back({edges, normalIndex, surfaceOverride});
    index = static_cast<std::uint32_t>(body->polygons.size());
    return NoError;
}

GSErrCode HostFinishBody(API_Body* body, API_ElementMemo* memo) {
    if (!body || !memo)
        return APIERR_BADPARS;
    if (body->polygons.empty())
        return APIERR_BADPOLY;
    Host::Value stored = Host::Value::MakeObject();
    for (const API_Coord3D& v : body->vertices)
        stored["vertices"].Push(Host::Value(Host::Value::Array{v.x, v.y, v.z}));
    for (const auto& [a, b] : body->edges)
        stored["edges"].Push(Host::Value(Host::Value::Array{a, b}));
    for (const API_Body::Polygon& p : body->polygons) {
        Host::Value polygon = Host::Value::MakeObject();
        for (std::int32_t r : p.edges)
            polygon["edges"].Push(r);
        const API_Vector3D& n = body->normals[static_cast<size_t>(p.normal - 1)];
        polygon["normal"] = Host::Value(Host::Value::Array{n.x, n.y, n.z});
        polygon["surface"] = p.surface;
        stored["polygons"].Push(std::move(polygon));
    }
    memo->parts["body"] = std::move(stored);
    return NoError;
}

GSErrCode HostDisposeBody(API_Body** body) {
    if (!body)
        return APIERR_BADPARS;
    delete *body;
    *body = nullptr;
    return NoError;
}
