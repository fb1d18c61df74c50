#include "LibraryParts/ElementMeshReader.hpp"

#include "LibraryParts/TriangleMesh.hpp"

namespace Kandelor::Archicad {

Point3D TransformPoint(const double m[12], double x, double y, double z) {
    return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11]};
}

GSErrCode ReadBody(int32_t bodyIndex, ElementMesh& body) {
    API_Component3D component;
    component.typeID = API_BodyID;
    component.index = bodyIndex;
    if (const GSErrCode err = HostGet3DComponent(&component); err != NoError)
        return err;
    const API_BodyType head = component.body;
    for (int32_t i = 1; i <= head.nVert; ++i) {
        API_Component3D vertex;
        vertex.typeID = API_VertID;
        vertex.index = i;
        if (const GSErrCode err = HostGet3DComponent(&vertex); err != NoError)
            return err;
        body.points.push_back(TransformPoint(head.tranmat.data(), vertex.vert.x, vertex.vert.y, vertex.vert.z));
    }
    for (int32_t i = 1; i <= head.nEdge; ++i) {
        API_Component3D edge;
        edge.typeID = API_EdgeID;
        edge.index = i;
        if (const GSErrCode err = HostGet3DComponent(&edge); err != NoError)
            return err;
        body.edges.push_back({edge.edge.vert1 - 1, edge.edge.vert2 - 1, edge.edge.status & 3});
    }
    for (int32_t i = 1; i <= head.nPgon; ++i) {
        API_Component3D pgon;
        pgon.typeID = API_PgonID;
        pgon.index = i;
        if (const GSErrCode err = HostGet3DComponent(&pgon); err != NoError)
            return err;
        MeshPolygon polygon;
        polygon.status = pgon.pgon.status;
        polygon.material = pgon.pgon.iumat > 0 ? pgon.pgon.iumat : (head.iumat > 0 ? head.iumat : -1);
        for (int32_t k = pgon.pgon.fpedg; k <= pgon.pgon.lpedg; ++k) {
            API_Component3D pedg;
            pedg.typeID = API_PedgID;
            pedg.index = k;
            if (const GSErrCode err = HostGet3DComponent(&pedg); err != NoError)
                return err;
            polygon.edgeRefs.push_back(pedg.pedg.pedg);
        }
        if (!polygon.edgeRefs.empty())
            body.polygons.push_back(std::move(polygon));
    }
    return NoError;
}

int32_t ReadBodyMaterial(int32_t hostMaterialIndex, MeshMaterials* materials, int32_t& nextNumber) {
    if (hostMaterialIndex < 1)
        return -1;
    API_Component3D component;
    component.typeID = API_UmatID;
    component.index = hostMaterialIndex;
    if (HostGet3DComponent(&component) != NoError)
        return -1;
    if (component.umat.surfaceIndex > 0)
        return component.umat.surfaceIndex;
    if (!materials)
        return -1;
    const int32_t number = nextNumber++;
    (*materials)[number] = component.umat;
    return number;
}

GSErrCode ReadElementMesh(const API_Guid& element, ElementMesh& mesh, MeshMaterials* materials) {
    API_ElemInfo3D info;
    if (const GSErrCode err = HostGetElement3DInfo(element, &info); err != NoError)
        return err;
    mesh = {};
    for (int32_t b = info.fbody; b >= 1 && b <= info.lbody; ++b) {
        ElementMesh body;
        if (const GSErrCode err = ReadBody(b, body); err != NoError)
            return err;
        AppendElementMesh(mesh, body);
    }
    if (mesh.points.empty() || mesh.polygons.empty())
        return APIERR_NO3D;
    std::map<int32_t, int32_t> cache;
    int32_t next = FirstMeshMaterialKey;
    for (MeshPolygon& polygon : mesh.polygons) {
        if (polygon.material == -1)
            continue;
        auto it = cache.find(polygon.material);
        if (it == cache.end())
            it = cache.emplace(polygon.material, ReadBodyMaterial(polygon.material, materials, next)).first;
        polygon.material = it->second;
    }
    return NoError;
}

} // namespace Kandelor::Archicad
