/*
 * Serves the host's 3D-model queries as a cursor over a shared, already built model.
 * HostGetElement3DInfo takes a fresh snapshot of the current model and returns an element's body
 * range. HostGet3DComponent then reads materials, lights and bodies by 1-based index, and reading
 * a body selects it for the vertex, edge, polygon and polygon-edge reads that follow. The snapshot
 * and the selected body live in one function-local static, so calls must come in that order, and a
 * new info call drops the selected body.
 */
#include "api/Model3D.hpp"

#include "model3d/ModelBuilder.hpp"
#include "project/Project.hpp"

#include <algorithm>

namespace {

struct Current {
    // Starts as an empty model, so component reads made before any info call fail their index
    // checks rather than touching a null pointer.
    std::shared_ptr<const Host::Model3D::Model> model = std::make_shared<const Host::Model3D::Model>();
    std::int32_t body = 0;               // 1-based index of the body read last
    // For polygons of 4, 3 and 5 edge refs it holds {1, 5, 8}; it is rebuilt each time a body is
    // read and cleared with every new snapshot.
    std::vector<std::int32_t> pedgStart; // per polygon of the current body: its first polygon-edge index
};

Current& TheCurrent() {
    static Current current;
    return current;
}

} // namespace

GSErrCode HostGetElement3DInfo(const API_Guid& guid, API_ElemInfo3D* info) {
    if (!info)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostGetElement3DInfo"))
        return APIERR_NOTOFFERED;
    // An unknown guid fails here, but a known element that built no bodies, or was left out of the
    // model, gets a zeroed range below.
    if (!Host::FindElement(guid))
        return APIERR_BADID;
    Current& current = TheCurrent();
    // The snapshot is held by shared pointer, so a later rebuild of the model leaves the one being
    // read intact. The body index is reset because it referred to the old snapshot.
    current.model = Host::Model3D::CurrentModel();
    current.body = 0;
    current.pedgStart.clear();
    auto it = current.model->ranges.find(guid);
    *info = it == current.model->ranges.end() ? API_ElemInfo3D{} : it->second;
    return NoError;
}

GSErrCode HostGet3DComponent(API_Component3D* component) {
    if (!component)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostGet3DComponent"))
        return APIERR_NOTOFFERED;
    Current& current = TheCurrent();
    const std::int32_t index = component->index;
    if (component->typeID == API_UmatID) {
        if (index < 1 || static_cast<size_t>(index) > current.model->materials.size())
            return APIERR_BADINDEX;
        component->umat = current.model->materials[static_cast<size_t>(index - 1)];
        return NoError;
    }
    if (component->typeID == API_LghtID) {
        if (index < 1 || static_cast<size_t>(index) > current.model->lights.size())
            return APIERR_BADINDEX;
        component->light = current.model->lights[static_cast<size_t>(index - 1)];
        return NoError;
    }
    if (component->typeID == API_BodyID) {
        if (index < 1 || static_cast<size_t>(index) > current.model->bodies.size())
            return APIERR_BADINDEX;
        const Host::Model3D::Body& body = current.model->bodies[static_cast<size_t>(index - 1)];
        component->body = body.head;
        current.body = index;
        current.pedgStart.clear();
        // Polygon edges are numbered through the whole body from 1, and each polygon takes a run
        // as long as its edgeRefs.
        std::int32_t next = 1;
        for (const auto& polygon : body.polygons) {
            current.pedgStart.push_back(next);
            next += static_cast<std::int32_t>(polygon.edgeRefs.size());
        }
        return NoError;
    }
    // Vertices, edges, polygons and polygon edges need a body read since the last snapshot; with
    // body 0, every one of them fails here.
    if (current.body < 1 || static_cast<size_t>(current.body) > current.model->bodies.size())
        return APIERR_BADINDEX;
    const Host::Model3D::Body& body = current.model->bodies[static_cast<size_t>(current.body - 1)];
    switch (component->typeID) {
    case API_VertID:
        if (index < 1 || index > static_cast<std::int32_t>(body.vertices.size()))
            return APIERR_BADINDEX;
        component->vert = body.vertices[static_cast<size_t>(index - 1)];
        return NoError;
    case API_EdgeID:
        if (index < 1 || index > static_cast<std::int32_t>(body.edges.size()))
            return APIERR_BADINDEX;
        component->edge = body.edges[static_cast<size_t>(index - 1)];
        return NoError;
    case API_PgonID: {
        if (index < 1 || index > static_cast<std::int32_t>(body.polygons.size()))
            return APIERR_BADINDEX;
        const auto& polygon = body.polygons[static_cast<size_t>(index - 1)];
        component->pgon.status = polygon.status;
        component->pgon.iumat = polygon.material;
        // With ref counts of 4, 3 and 5, polygon 2 gets fpedg 5 and lpedg 7.
        component->pgon.fpedg = current.pedgStart[static_cast<size_t>(index - 1)];
        component->pgon.lpedg = component->pgon.fpedg + static_cast<std::int32_t>(polygon.edgeRefs.size()) - 1;
        return NoError;
    }
    case API_PedgID: {
        // The polygon holding it: the last one starting at or before it (a body of a slab of many vertices has as
        // many polygons, and every one of its edges is asked for).
        const auto after = std::upper_bound(current.pedgStart.begin(), current.pedgStart.end(), index);
        if (index < 1 || after == current.pedgStart.begin())
            return APIERR_BADINDEX;
        const size_t p = static_cast<size_t>(after - current.pedgStart.begin()) - 1;
        const auto& refs = body.polygons[p].edgeRefs;
        const std::int32_t at = current.pedgStart[p];
        // An index past the end of the last polygon's run fails here; for example, 13 with a last
        // start of 8 and 5 refs gives 5, which is not below 5.
        if (index - at >= static_cast<std::int32_t>(refs.size()))
            return APIERR_BADINDEX;
        component->pedg.pedg = refs[static_cast<size_t>(index - at)];
        return NoError;
    }
    default:
        return APIERR_BADINDEX;
    }
}
