/*
 * Collects the host model's elements near the given zones into a simulation scene. Each mesh face
 * becomes a polygon with a reflectance row, and columns and closed volumes add footprints and
 * solid bodies that keep calculation points out of solid matter. CollectSceneGeometry walks
 * SceneElementTypes, skips excluded, own-layer, unreadable, distant, non-finite and out-of-bound
 * elements, and reads each remaining mesh. SceneMaterialFor turns a face's mesh material into a
 * row of the materials list through RegisterSceneMaterial, caching per key; faces without one get
 * a row chosen by their orientation. Counts of what was kept and left out end as log lines.
 */
#include "Simulation/SceneGeometry.hpp"

#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PolygonLoops.hpp"
#include "LibraryParts/UnreadableParts.hpp"
#include "LightSources/OutlineIndex.hpp"
#include "Simulation/SolidBodies.hpp"

#include "AddOn/GuidText.hpp"

#include "api/Attributes.hpp"
#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Archicad {

namespace {

// The box an element's bounds must meet, built from the zones and then padded.
struct SceneBox {
    double minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

// Touching counts as meeting: every comparison is inclusive.
bool BoxesMeet(const SceneBox& a, const API_Box3D& b) {
    return b.xMax >= a.minX && b.xMin <= a.maxX && b.yMax >= a.minY && b.yMin <= a.maxY && b.zMax >= a.minZ &&
           b.zMin <= a.maxZ;
}

// Percentages become fractions: 75 diffuse gives 0.75.
Simulation::SurfaceColour ColourOf(const std::array<double, 3>& rgb, double diffusePercent,
                                   double transparencyPercent) {
    Simulation::SurfaceColour colour;
    colour.red = rgb[0];
    colour.green = rgb[1];
    colour.blue = rgb[2];
    colour.diffuse = diffusePercent / 100.0;
    colour.transparency = transparencyPercent / 100.0;
    return colour;
}

// Every face of the model asks up to twenty probes of every Zone: the outlines are indexed once.
bool InsideSomeZone(const std::vector<ProjectZone>& zones, const std::vector<Simulation::OutlineIndex>& outlines,
                    const Point3D& p) {
    // outlines[i] must index zones[i]; the height test, with 0.01 of slack, rejects a zone before
    // the polygon test.
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const ProjectZone& zone = zones[i];
        if (p.z < zone.floorLevel - 0.01 || p.z > zone.floorLevel + zone.height + 0.01)
            continue;
        if (Simulation::PointInPolygon(outlines[i], {p.x, p.y}))
            return true;
    }
    return false;
}

// False if any coordinate is NaN or infinite.
bool AllFinite(const std::vector<Point3D>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); });
}

// The element types placed from a library part.
bool HasLibraryPart(API_ElemTypeID type) {
    return type == API_ObjectID || type == API_LampID || type == API_WindowID || type == API_DoorID ||
           type == API_SkylightID;
}

// True only when every coordinate on all three axes lies within kMaxModelCoordinate in absolute
// value.
bool WithinModelBound(const std::vector<Point3D>& points) {
    return std::all_of(points.begin(), points.end(), [](const Point3D& p) {
        return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) <= Simulation::kMaxModelCoordinate;
    });
}

// Counter-clockwise convex hull of the points' plan positions (monotone chain); fewer than three points give none.
std::vector<Simulation::Point2D> PlanHull(const std::vector<Point3D>& points) {
    std::vector<Simulation::Point2D> p;
    p.reserve(points.size());
    for (const Point3D& q : points)
        p.push_back({q.x, q.y});
    // Sorted by x, then by y, as the monotone chain needs.
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3)
        return {};
    auto cross = [](const Simulation::Point2D& o, const Simulation::Point2D& a, const Simulation::Point2D& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Simulation::Point2D> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // A cross product at or below 1e-12 pops the last point, dropping collinear points and
        // clockwise turns.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 1e-12)
            --k;
        hull[k++] = p[i];
    }
    // The upper chain walks back from the second-to-last point; lower = k + 1 keeps it from
    // popping points of the lower chain.
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 1e-12)
            --k;
        hull[k++] = p[i];
    }
    // The last point repeats the first and is dropped.
    hull.resize(k - 1);
    // All-collinear points collapse below three and return empty: (0,0), (1,0), (2,0) leave two
    // points.
    return hull.size() >= 3 ? hull : std::vector<Simulation::Point2D>{};
}

// Tallies for the closing log lines; withOpenings counts faces, not elements.
struct Counts {
    int elements = 0;
    int faces = 0;
    int withOpenings = 0;
    int own = 0;
    int withoutSurface = 0;
    int hidden = 0;
};

} // namespace

// The element types read, in this order, which is also the order their polygons reach the scene.
const std::vector<API_ElemTypeID>& SceneElementTypes() {
    static const std::vector<API_ElemTypeID> types = {API_WallID,    API_ColumnID, API_BeamID,        API_SlabID,
                                                      API_RoofID,    API_ShellID,  API_MeshID,        API_MorphID,
                                                      API_ObjectID,  API_LampID,   API_CurtainWallID, API_StairID,
                                                      API_RailingID, API_WindowID, API_DoorID,        API_SkylightID};
    return types;
}

// Prefix match against the two fixed prefixes; a name shorter than the prefix does not match.
bool IsOwnLayerName(const std::string& name) {
    return name.compare(0, 10, "Solvane - ") == 0 || name.compare(0, 11, "Kandelor - ") == 0;
}

// Deduplicates by key: a key already registered returns its first index, and the new row is
// dropped without replacing that row's values.
int RegisterSceneMaterial(SceneMaterialRegistry& registry, const Simulation::SurfaceReflectance& row) {
    const auto it = registry.indexOf.find(row.key);
    if (it != registry.indexOf.end())
        return it->second;
    const int index = static_cast<int>(registry.rows.size());
    registry.rows.push_back(row);
    registry.indexOf.emplace(row.key, index);
    return index;
}

// -1 stays -1. Keys from FirstMeshMaterialKey up are the element's own materials, cached in
// scriptRows, which is cleared for each element because a key can mean another material in the
// next one. Smaller keys are model surfaces, cached in surfaceRows for the whole run.
int SceneMaterialFor(SceneMaterialContext& context, int meshMaterial) {
    if (meshMaterial == -1)
        return -1;
    if (meshMaterial >= FirstMeshMaterialKey) {
        if (const auto cached = context.scriptRows.find(meshMaterial); cached != context.scriptRows.end())
            return cached->second;
        // A key missing from elementMaterials, or no map given at all, caches -1, so the face
        // falls back to a row by orientation.
        int row = -1;
        if (context.elementMaterials) {
            const auto found = context.elementMaterials->find(meshMaterial);
            if (found != context.elementMaterials->end()) {
                const API_UmatType& umat = found->second;
                // Keyed "gdl:" plus the name, so materials of one name in different elements share
                // a row.
                row = RegisterSceneMaterial(
                    context.registry, Simulation::SurfaceReflectanceFromColour(
                                          "gdl:" + umat.name, umat.name + " (GDL)",
                                          ColourOf(umat.surfaceRGB, umat.diffusePercent, umat.transparencyPercent)));
            }
        }
        context.scriptRows.emplace(meshMaterial, row);
        return row;
    }
    if (const auto cached = context.surfaceRows.find(meshMaterial); cached != context.surfaceRows.end())
        return cached->second;
    int row = -1;
    API_Attribute surface;
    surface.header.typeID = API_MaterialID;
    surface.header.index = meshMaterial;
    // Keys of zero or below and failed reads give -1. Missing fields default to grey 0.8, 100%
    // diffuse and no transparency.
    if (meshMaterial > 0 && HostGetAttribute(&surface) == NoError) {
        const Host::Value& f = surface.fields;
        const std::array<double, 3> rgb = {f["surfaceRGB"].At(0).AsNumber(0.8), f["surfaceRGB"].At(1).AsNumber(0.8),
                                           f["surfaceRGB"].At(2).AsNumber(0.8)};
        row = RegisterSceneMaterial(context.registry,
                                    Simulation::SurfaceReflectanceFromColour(
                                        "sup:" + surface.header.name, surface.header.name,
                                        ColourOf(rgb, f["diffuse"].AsNumber(100.0), f["transparency"].AsNumber(0.0))));
    }
    context.surfaceRows.emplace(meshMaterial, row);
    return row;
}

void CollectSceneGeometry(const std::vector<ProjectZone>& zones, const std::set<API_Guid>& excludedGuids,
                          double workPlaneHeight, Simulation::Scene& scene,
                          std::vector<Simulation::SurfaceReflectance>& materials, std::vector<std::string>& log) {
    // With no zones nothing is read and no log line is written.
    if (zones.empty())
        return;
    // The union box of every zone, from its floor to its top.
    SceneBox box{zones.front().minX, zones.front().minY, zones.front().floorLevel,
                 zones.front().maxX, zones.front().maxY, zones.front().floorLevel + zones.front().height};
    double lowestFloor = zones.front().floorLevel;
    for (const ProjectZone& zone : zones) {
        box.minX = std::min(box.minX, zone.minX), box.maxX = std::max(box.maxX, zone.maxX);
        box.minY = std::min(box.minY, zone.minY), box.maxY = std::max(box.maxY, zone.maxY);
        box.minZ = std::min(box.minZ, zone.floorLevel);
        box.maxZ = std::max(box.maxZ, zone.floorLevel + zone.height);
        lowestFloor = std::min(lowestFloor, zone.floorLevel);
    }
    // Padded by 1 sideways, 0.6 below and 1.5 above, so elements a little outside the zones still
    // meet the box.
    box.minX -= 1.0, box.maxX += 1.0, box.minY -= 1.0, box.maxY += 1.0;
    box.minZ -= 0.6, box.maxZ += 1.5;
    // Faces without a surface whose centroid lies below this level count as floor; above it, as
    // ceiling.
    const double splitLevel = lowestFloor + workPlaneHeight;
    // One outline index per zone, in zone order, as InsideSomeZone expects.
    std::vector<Simulation::OutlineIndex> zoneOutlines;
    for (const ProjectZone& zone : zones)
        zoneOutlines.push_back(Simulation::OutlineIndexFor(zone.outline));

    std::set<API_AttributeIndex> ownLayers;
    std::vector<API_Attribute> layers;
    // If the layers cannot be read, no element is kept out by its layer.
    if (HostGetAttributesByType(API_LayerID, &layers) == NoError)
        for (const API_Attribute& layer : layers)
            if (IsOwnLayerName(layer.header.name))
                ownLayers.insert(layer.header.index);

    // The registry's rows are the caller's materials list, seeded with its existing keys so
    // earlier rows are reused.
    SceneMaterialRegistry registry{{}, materials};
    for (size_t i = 0; i < materials.size(); ++i)
        registry.indexOf.emplace(materials[i].key, static_cast<int>(i));
    // Holds no element materials until a mesh is read.
    SceneMaterialContext context{registry, nullptr, {}, {}};
    Counts counts;
    UnreadableParts unreadableParts;

    auto orientationRow = [&](const char* key, const char* name, double reflectance) {
        return RegisterSceneMaterial(registry, Simulation::SurfaceReflectanceByOrientation(key, name, reflectance));
    };

    for (const API_ElemTypeID type : SceneElementTypes()) {
        std::vector<API_Guid> guids;
        if (HostGetElementList(type, &guids, APIFilt_InRenovationFilter) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            try {
                if (excludedGuids.count(guid))
                    continue;
                API_Element element;
                element.header.guid = guid;
                if (HostGetElement(&element) != NoError)
                    continue;
                if (ownLayers.count(element.header.layer)) {
                    ++counts.own;
                    continue;
                }
                // Without its part's file an object has no body, hence no box: that, not its layer, keeps it out.
                const bool unreadablePart =
                    HasLibraryPart(type) &&
                    NoteUnreadablePart(ElementFields::GetObject(element).libInd, unreadableParts);
                API_Box3D bounds;
                // Elements whose bounds cannot be computed or that miss the padded box are skipped
                // without being counted.
                if (unreadablePart || HostCalcElementBounds(guid, &bounds) != NoError || !BoxesMeet(box, bounds))
                    continue;
                ElementMesh mesh;
                MeshMaterials elementMaterials;
                // A mesh that cannot be read counts toward the hidden-layer log line.
                if (ReadElementMesh(guid, mesh, &elementMaterials) != NoError) {
                    ++counts.hidden;
                    continue;
                }
                if (!AllFinite(mesh.points)) {
                    log.push_back("elemento " + GuidToUtf8(guid) +
                                  " fora da cena: coordenadas nao finitas no modelo 3D");
                    continue;
                }
                if (!WithinModelBound(mesh.points)) {
                    log.push_back("elemento " + GuidToUtf8(guid) +
                                  " fora da cena: coordenadas a mais de 10000 km da origem do projeto no modelo 3D");
                    continue;
                }
                // Counted only after every check has passed, before any face is read.
                ++counts.elements;
                // A column stands in the room: no calculation point belongs inside it.
                if (type == API_ColumnID && !mesh.points.empty()) {
                    Simulation::SolidFootprint solid;
                    // Plan hull of all the points and height from the lowest to the highest z; a
                    // column whose plan collapses to a line adds no footprint.
                    solid.outline = PlanHull(mesh.points);
                    const auto [low, high] =
                        std::minmax_element(mesh.points.begin(), mesh.points.end(),
                                            [](const Point3D& a, const Point3D& b) { return a.z < b.z; });
                    solid.bottom = low->z, solid.top = high->z;
                    if (!solid.outline.empty())
                        scene.solids.push_back(std::move(solid));
                }
                // Points the context at this element's materials and clears their cache, since
                // keys repeat across elements.
                context.elementMaterials = &elementMaterials;
                context.scriptRows.clear();
                // Walls, slabs, furniture, beams... that close a volume: no calculation point belongs inside them.
                // Windows, doors and skylights fill the openings whose reveals are calculated; a column is its
                // footprint.
                const bool solidMatter =
                    type != API_ColumnID && type != API_WindowID && type != API_DoorID && type != API_SkylightID;
                std::vector<std::vector<Simulation::Point3D>> faces;
                for (const MeshPolygon& polygon : mesh.polygons) {
                    const std::vector<VertexLoop> loops = PolygonVertexLoops(mesh, polygon);
                    if (loops.empty())
                        continue;
                    // Holes are joined into one ring; rings of fewer than three points are
                    // dropped.
                    const std::vector<Point3D> ring = BridgePolygonHoles(mesh.points, loops);
                    if (ring.size() < 3)
                        continue;
                    // Two or more loops mean the face has holes.
                    if (loops.size() >= 2)
                        ++counts.withOpenings;
                    if (solidMatter) {
                        faces.emplace_back();
                        for (const Point3D& p : ring)
                            faces.back().push_back({p.x, p.y, p.z});
                    }
                    // The normal's length, halved, is the face's area; near-zero faces are skipped
                    // here, though they were already added to faces for the body.
                    const Point3D n = BestFitPlane(ring);
                    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    if (length < 1e-12)
                        continue;
                    const double area = length / 2;
                    const Point3D unit{n.x / length, n.y / length, n.z / length};
                    Point3D centroid;
                    size_t outerCount = 0;
                    // The centroid averages only the valid vertices of the outer loop, so holes do
                    // not shift it.
                    for (const int32_t index : loops.front()) {
                        if (index < 0 || size_t(index) >= mesh.points.size())
                            continue;
                        centroid.x += mesh.points[size_t(index)].x;
                        centroid.y += mesh.points[size_t(index)].y;
                        centroid.z += mesh.points[size_t(index)].z;
                        ++outerCount;
                    }
                    if (outerCount > 0)
                        centroid = {centroid.x / outerCount, centroid.y / outerCount, centroid.z / outerCount};
                    int row = SceneMaterialFor(context, polygon.material);
                    if (row < 0) {
                        ++counts.withoutSurface;
                        // |nz| <= 0.7 means the normal lies at least about 45.6 degrees from
                        // vertical: a wall. Flatter faces are floor or ceiling by their centroid
                        // against splitLevel.
                        if (std::abs(unit.z) <= 0.7)
                            row = orientationRow("orientacao:parede", "(sem Superficie) parede",
                                                 Simulation::kWallReflectance);
                        else if (centroid.z < splitLevel)
                            row = orientationRow("orientacao:piso", "(sem Superficie) piso",
                                                 Simulation::kFloorReflectance);
                        else
                            row = orientationRow("orientacao:teto", "(sem Superficie) teto",
                                                 Simulation::kCeilingReflectance);
                    }
                    // Areas are summed per row over all faces, fallback rows included.
                    materials[size_t(row)].area += area;
                    bool interior = false;
                    // Probes from 0.05 to 1.0 along the normal from the centroid; the face is
                    // interior as soon as one probe lies inside a zone.
                    for (int step = 1; step <= 20 && !interior; ++step) {
                        const double t = 0.05 * step;
                        interior =
                            InsideSomeZone(zones, zoneOutlines,
                                           {centroid.x + t * unit.x, centroid.y + t * unit.y, centroid.z + t * unit.z});
                    }
                    Simulation::ScenePolygon scenePolygon;
                    scenePolygon.material = row;
                    // Exterior faces of one-sided glass later take the back reflectance.
                    scenePolygon.exteriorFace = !interior;
                    scenePolygon.vertices.reserve(ring.size());
                    for (const Point3D& p : ring)
                        scenePolygon.vertices.push_back({p.x, p.y, p.z});
                    scene.polygons.push_back(std::move(scenePolygon));
                    ++counts.faces;
                }
                // Only solid matter gives a body, and MakeClosedSolidBody may return none.
                if (solidMatter)
                    if (std::optional<Simulation::SolidBody> body = Simulation::MakeClosedSolidBody(std::move(faces)))
                        scene.bodies.push_back(std::move(*body));
                // Cleared so that no later call reads this element's materials map after it goes
                // out of scope.
                context.elementMaterials = nullptr;
            } catch (...) {
                context.elementMaterials = nullptr;
                // Any exception leaves the element out with a log line.
                log.push_back("elemento " + GuidToUtf8(guid) + " fora da cena: erro interno na leitura");
            }
        }
    }

    log.push_back("geometria: " + std::to_string(counts.elements) + " elemento(s), " + std::to_string(counts.faces) +
                  " face(s) (" + std::to_string(counts.withOpenings) + " com aberturas), " +
                  std::to_string(materials.size()) + " superficie(s)");
    if (counts.own > 0)
        log.push_back(std::to_string(counts.own) +
                      " elemento(s) do proprio Solvane (camadas \"Solvane - ...\") fora da cena");
    // The percentages in this line are written literally, not read from the reflectance constants.
    if (counts.withoutSurface > 0)
        log.push_back(std::to_string(counts.withoutSurface) +
                      " face(s) sem Superficie: refletancia pela orientacao (piso 20%, parede 50%, teto 70%)");
    if (counts.hidden > 0)
        log.push_back(std::to_string(counts.hidden) + " elemento(s) em camada oculta ou travada ficaram fora da cena");
    // One line per group of unreadable parts, under the given text.
    for (std::string& line : UnreadablePartLines(unreadableParts, "elemento(s) sem corpo 3D fora da cena"))
        log.push_back(std::move(line));
}

} // namespace Kandelor::Archicad
