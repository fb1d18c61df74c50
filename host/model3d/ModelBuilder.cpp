/*
 * Turns the project's elements into one 3D model of bodies, materials and lights. BuildModel walks
 * the elements in serial order and hands each type to its body builder. Slabs, roofs and zones
 * become prisms of their memo polygon. Objects and lamps are read from a mesh on the element, then
 * a mesh in their library part, then their 3D script, and morphs from their stored body. Each
 * element's bodies are numbered into the model and its range is noted. CurrentModel keeps one
 * built model with hidden layers and one without, reusing each until the project's identity or
 * revision changes.
 */
#include "model3d/ModelBuilder.hpp"

#include "api/Attributes.hpp"
#include "model3d/ElementBodies.hpp"
#include "model3d/ScriptBodies.hpp"

#include "api/LibraryParts.hpp"
#include "project/Json.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <cmath>

namespace Host::Model3D {

namespace {

// The memo polygon: outline and holes, each ring without its closing repeat.
std::vector<std::vector<P2>> MemoRings(const Value& polygon) {
    // pends holds cumulative end indices into the 1-based coords, starting with 0: pends {0, 5, 9}
    // gives ring 1 from coords 1 to 5 and ring 2 from coords 6 to 9.
    std::vector<std::vector<P2>> rings;
    const Value::Array& coords = polygon["coords"].AsArray();
    const Value::Array& pends = polygon["pends"].AsArray();
    for (size_t k = 0; k + 1 < pends.size(); ++k) {
        const std::int64_t from = pends[k].AsInt() + 1, to = pends[k + 1].AsInt();
        std::vector<P2> ring;
        for (std::int64_t i = from; i <= to; ++i) {
            // An index outside coords ends the ring early; what was read so far still counts if it
            // keeps three points.
            if (i < 1 || static_cast<size_t>(i) > coords.size())
                break;
            const Value& c = coords[static_cast<size_t>(i - 1)];
            ring.push_back({c.At(0).AsNumber(), c.At(1).AsNumber()});
        }
        if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
            ring.pop_back();
        // A ring left with fewer than three points is dropped, and the other rings are kept.
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    return rings;
}

bool MeshBody(BuildContext& context, const ElementRecord& element, const Value& mesh, Body& body) {
    if (!mesh.IsObject())
        return false;
    BodyMaker maker;
    // Polygon loops below refer to these vertices as v + 1, by their 0-based place in this array.
    for (const Value& v : mesh["vertices"].AsArray())
        maker.Vertex({v.At(0).AsNumber(), v.At(1).AsNumber(), v.At(2).AsNumber()});
    std::vector<std::int32_t> materialIndex;
    // Each mesh material gets a model material index. A positive surface goes through
    // SurfaceMaterial; otherwise a new material is appended from its inline colour, diffuse and
    // transparency, with 0.7, 80 and 0 where they are missing, and its index is the 1-based size
    // after the append.
    for (const Value& m : mesh["materials"].AsArray()) {
        const std::int64_t surface = m["surface"].AsInt();
        if (surface > 0) {
            materialIndex.push_back(SurfaceMaterial(context, surface));
            continue;
        }
        API_UmatType umat;
        umat.name = m["name"].AsString();
        for (size_t k = 0; k < 3; ++k)
            umat.surfaceRGB[k] = m["color"].At(k).AsNumber(0.7);
        umat.diffusePercent = m["diffuse"].AsNumber(80.0);
        umat.transparencyPercent = m["transparency"].AsNumber(0.0);
        context.model.materials.push_back(umat);
        materialIndex.push_back(static_cast<std::int32_t>(context.model.materials.size()));
    }
    const std::int32_t vertexCount = static_cast<std::int32_t>(maker.body.vertices.size());
    for (const Value& p : mesh["polygons"].AsArray()) {
        std::vector<std::vector<std::int32_t>> loops;
        bool valid = true;
        for (const Value& loop : p["loops"].AsArray()) {
            std::vector<std::int32_t> indices;
            for (const Value& i : loop.AsArray()) {
                const std::int64_t v = i.AsInt(-1);
                // One bad vertex index drops the whole polygon, not just its loop; the other
                // polygons still go in.
                if (v < 0 || v >= vertexCount) {
                    valid = false; // a project file may hold any number here
                    break;
                }
                indices.push_back(static_cast<std::int32_t>(v + 1));
            }
            loops.push_back(std::move(indices));
        }
        if (!valid)
            continue;
        // A missing or out-of-range material index gives 0, meaning no material.
        const std::int64_t m = p["material"].AsInt(-1);
        const std::int32_t material =
            m >= 0 && static_cast<size_t>(m) < materialIndex.size() ? materialIndex[static_cast<size_t>(m)] : 0;
        maker.Polygon(loops, material, static_cast<std::int32_t>(p["status"].AsInt()));
    }
    body = std::move(maker.body);
    // bodyMaterial, like a polygon's material, indexes the mesh's own material list rather than
    // the model's.
    const std::int64_t own = mesh["bodyMaterial"].AsInt(-1);
    if (own >= 0 && static_cast<size_t>(own) < materialIndex.size())
        body.head.iumat = materialIndex[static_cast<size_t>(own)];
    // Placement: rotation about z, optional mirror in x, then the position with absolute z.
    const double angle = element.fields["angle"].AsNumber();
    const double mirror = element.fields["mirrored"].AsBool() ? -1.0 : 1.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // The absolute z is the storey level of the element's floor plus its own level.
    const double z = StoreyLevel(element.head.floorInd) + element.fields["level"].AsNumber();
    // Row by row, x' = c·m·x − s·y + x0 and y' = s·m·x + c·y + y0, where m is the mirror factor.
    // For angle 0 with mirroring, (1, 2, 0) goes to (x0 − 1, y0 + 2, z).
    body.head.tranmat = {c * mirror, -s, 0, element.fields["x"].AsNumber(),
                         s * mirror, c,  0, element.fields["y"].AsNumber(),
                         0,          0,  1, z};
    return true;
}

// The mesh a library part keeps in its "MESH" section (the JSON of a "mesh3d" field); null when it has none.
Value PartMesh(std::int32_t libIndex) {
    // No part, no MESH section, or text that is not JSON all yield a null Value, which sends the
    // element on to its 3D script.
    if (libIndex <= 0)
        return {};
    GSHandle data = nullptr;
    GS::UniString text;
    if (HostGetLibraryPartSection(libIndex, {API_SectionCode("MESH"), 0}, &data, &text) != NoError)
        return {};
    // Only the text form of the section is used, so the handle is freed at once.
    BMKillHandle(&data);
    Value mesh;
    std::string error;
    if (!Json::Read(GS::Utf16ToUtf8(text.ToUStr()), mesh, error))
        return {};
    return mesh;
}

// A Morph's body from its memo part "body" (z above the home storey), as HostFinishBody stores it.
bool MorphBody(BuildContext& context, const ElementRecord& element, Body& body) {
    const Value& stored = element.memo["body"];
    if (!stored.IsObject())
        return false;
    const double level = StoreyLevel(element.head.floorInd);
    // Stored z is relative to the home storey, so the storey level is added here; x and y stay as
    // stored, and no placement matrix is set.
    for (const Value& v : stored["vertices"].AsArray())
        body.vertices.push_back({v.At(0).AsNumber(), v.At(1).AsNumber(), v.At(2).AsNumber() + level});
    const std::int64_t vertexCount = static_cast<std::int64_t>(body.vertices.size());
    // Edges are stored 0-based and become 1-based. A single bad edge rejects the whole body, not
    // just that edge.
    for (const Value& e : stored["edges"].AsArray()) {
        const std::int64_t a = e.At(0).AsInt(-1), b = e.At(1).AsInt(-1);
        if (a < 0 || b < 0 || a >= vertexCount || b >= vertexCount)
            return false;
        body.edges.push_back({static_cast<std::int32_t>(a + 1), static_cast<std::int32_t>(b + 1), 0});
    }
    for (const Value& p : stored["polygons"].AsArray()) {
        Polygon polygon;
        for (const Value& r : p["edges"].AsArray()) {
            // The sign is stored as read, and the magnitude is checked against all the edges,
            // which were read before any polygon.
            const std::int64_t ref = r.AsInt();
            const std::int64_t edgeCount = static_cast<std::int64_t>(body.edges.size());
            if (ref < -edgeCount || ref > edgeCount) // not std::abs: the file may hold the most negative number
                return false;
            polygon.edgeRefs.push_back(static_cast<std::int32_t>(ref));
        }
        polygon.material = SurfaceMaterial(context, p["surface"].AsInt());
        body.polygons.push_back(std::move(polygon));
    }
    // A stored body with no polygons counts as no body.
    return !body.polygons.empty();
}

// Elements on a hidden layer are not in the host's 3D model.
bool OnHiddenLayer(const ElementRecord& element) {
    const AttributeRecord* layer = FindAttribute(API_LayerID, element.head.layer);
    // An element whose layer attribute is not found counts as visible.
    return layer && (layer->fields["flags"].AsInt() & LayerFlagHidden) != 0;
}

} // namespace

Model BuildModel(bool withHiddenLayers) {
    Model model;
    BuildContext context{model, {}, {}, {}};
    std::vector<const ElementRecord*> elements;
    // Elements are gathered by pointer and sorted by serial, so body numbering follows that order
    // whatever order the project's element map has.
    for (const auto& entry : TheProject().model.elements)
        elements.push_back(&entry.second);
    std::sort(elements.begin(), elements.end(),
              [](const ElementRecord* a, const ElementRecord* b) { return a->serial < b->serial; });
    // NoteOpenings sees the whole sorted list before any body is built, including elements the
    // loop later skips for their database or layer.
    NoteOpenings(context, elements);
    for (const ElementRecord* element : elements) {
        // Skipped elements get no range entry, so HostGetElement3DInfo gives them a zeroed one.
        if (element->database != 0 || (!withHiddenLayers && OnHiddenLayer(*element)))
            continue;
        const Value& f = element->fields;
        const double level = StoreyLevel(element->head.floorInd);
        std::vector<Body> bodies;
        switch (element->head.typeID) {
        case API_WallID:
            bodies = WallBodies(context, *element);
            break;
        case API_WindowID:
        case API_DoorID:
            bodies = OpeningBodies(context, *element);
            break;
        case API_SkylightID:
            bodies = SkylightBodies(context, *element);
            break;
        case API_ColumnID:
            bodies = ColumnBodies(context, *element);
            break;
        case API_BeamID:
            bodies = BeamBodies(context, *element);
            break;
        case API_ShellID:
            bodies = ShellBodies(context, *element);
            break;
        case API_MeshID:
            bodies = MeshBodies(context, *element);
            break;
        case API_CurtainWallID:
            bodies = CurtainWallBodies(context, *element);
            break;
        case API_StairID:
            bodies = StairBodies(context, *element);
            break;
        case API_RailingID:
            bodies = RailingBodies(context, *element);
            break;
        case API_SlabID:
        case API_RoofID:
        case API_ZoneID: {
            auto rings = MemoRings(element->memo["polygon"]);
            // Skylight holes are added only to slabs and roofs that have an outline; zones never
            // get them.
            if (!rings.empty() && element->head.typeID != API_ZoneID)
                for (auto& hole : SkylightHoles(context, *element))
                    rings.push_back(std::move(hole));
            const bool zone = element->head.typeID == API_ZoneID;
            // Zones rise from baseOffset by height, and slabs and roofs from offset by thickness,
            // all above the storey level. For example, level 3, offset −0.3 and thickness 0.3 make
            // a prism from 2.7 to 3.
            const double z0 = level + (zone ? f["baseOffset"].AsNumber() : f["offset"].AsNumber());
            const double h = zone ? f["height"].AsNumber() : f["thickness"].AsNumber();
            // No ring or no positive height leaves the element with no body, though it still gets
            // a range entry.
            if (rings.empty() || h <= 0)
                break;
            bodies.push_back(Prism(rings, z0, z0 + h, SurfaceMaterial(context, f["surface"].AsInt())));
            break;
        }
        case API_ObjectID:
        case API_LampID: {
            // One body per mesh; "mesh3d" may also hold a list of meshes. Without one on the element, the mesh
            // kept with its library part (section "MESH") stands in, and without that the part's 3D script runs.
            const Value partMesh = f.Has("mesh3d") ? Value() : PartMesh(static_cast<std::int32_t>(f["libInd"].AsInt()));
            // The script runs only when the element has no mesh3d and its part gives no mesh; a
            // mesh3d field wins even over a part mesh.
            if (!f.Has("mesh3d") && partMesh.IsNull()) {
                ScriptOutcome outcome = ScriptBodies(context, *element);
                // A script error is recorded per element, and the outcome's bodies are still
                // taken; they are empty when the script failed.
                if (!outcome.error.empty())
                    model.scriptErrors[element->head.guid] = outcome.error;
                bodies = std::move(outcome.bodies);
                break;
            }
            const Value& mesh = f.Has("mesh3d") ? f["mesh3d"] : partMesh;
            std::vector<const Value*> meshes;
            if (mesh.IsArray())
                for (const Value& m : mesh.AsArray())
                    meshes.push_back(&m);
            else
                meshes.push_back(&mesh);
            // A list entry that is not an object makes MeshBody return false and adds nothing, so
            // the other meshes in the list still become bodies.
            for (const Value* m : meshes) {
                Body body;
                if (MeshBody(context, *element, *m, body))
                    bodies.push_back(std::move(body));
            }
            break;
        }
        case API_MorphID: {
            Body body;
            if (MorphBody(context, *element, body))
                bodies.push_back(std::move(body));
            break;
        }
        default:
            break;
        }
        // fbody is set from the first body only, by testing it for 0, and lbody from every body.
        // An element adding three bodies to a model of ten gets 11 to 13.
        API_ElemInfo3D info;
        for (Body& body : bodies) {
            // The head counts are filled here for every builder, after the builder has finished
            // the body.
            body.head.nVert = static_cast<std::int32_t>(body.vertices.size());
            body.head.nEdge = static_cast<std::int32_t>(body.edges.size());
            body.head.nPgon = static_cast<std::int32_t>(body.polygons.size());
            model.bodies.push_back(std::move(body));
            const std::int32_t index = static_cast<std::int32_t>(model.bodies.size());
            if (info.fbody == 0)
                info.fbody = index;
            info.lbody = index;
        }
        // Written for every element the loop reaches, even one with no body, so its guid is known
        // to the range lookup.
        model.ranges[element->head.guid] = info;
    }
    // Lights are added after every element's bodies are in place.
    AddLights(model);
    return model;
}

std::shared_ptr<const Model> CurrentModel(bool withHiddenLayers) {
    struct Built {
        std::uint64_t identity = 0, revision = 0;
        std::shared_ptr<const Model> model;
    };
    // Slot 0 holds the model without hidden layers and slot 1 the one with them, each with the
    // project identity and revision it was built from.
    static Built built[2];
    Built& slot = built[withHiddenLayers ? 1 : 0];
    // A slot is reused only when both its identity and its revision match the project's current
    // ones.
    const std::uint64_t identity = TheProject().identity, revision = ProjectRevision();
    if (slot.model && slot.identity == identity && slot.revision == revision)
        return slot.model;
    // With no element on a hidden layer both models are one: a slab of many vertices is not built twice.
    const Built& other = built[withHiddenLayers ? 0 : 1];
    // When no element of the main database lies on a hidden layer, the two builds would be equal,
    // so the other slot's pointer is shared instead of building again.
    if (other.model && other.identity == identity && other.revision == revision &&
        std::none_of(TheProject().model.elements.begin(), TheProject().model.elements.end(),
                     [](const auto& entry) { return entry.second.database == 0 && OnHiddenLayer(entry.second); })) {
        slot = other;
        return slot.model;
    }
    // The revision before building: a library brought in step while building counts as a later change.
    slot.model = std::make_shared<const Model>(BuildModel(withHiddenLayers));
    slot.identity = identity;
    slot.revision = revision;
    // Callers hold the shared model, so a model replaced here stays alive while they still use it.
    return slot.model;
}

} // namespace Host::Model3D
