/*
 * Builds 3D false-colour maps of a zone as Morph elements. The two Draw functions turn isobands
 * and isolines into ColourPolygon3D lists through a PointMapping: either a flat work plane at one
 * height, or each wall, ceiling and floor panel offset along its normal. BandPolygons3D and
 * IsolineStrips3D turn each polygon so it faces the given normal. CreateColourMapMorphs then makes
 * one named surface per colour slot, builds a single host body of all the polygons, creates the
 * Morph from it and hides it in the floor plan. Failures on the Morph path are written to the log,
 * and the function still returns NoError.
 */
#include "Drawing/ColourMaps3D.hpp"

#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Drawing/DrawingPrimitives.hpp"

#include "api/BodyBuilding.hpp"
#include "api/DrawingFields.hpp"
#include "api/ToolDefaults.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Archicad {

namespace {

// Used both to test polygon orientation against a Newell normal and to get a normal's squared
// length.
double Dot(const API_Vector3D& a, const API_Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Keeps the Morph out of the floor plan while it stays visible in 3D.
void HideInPlan(API_Element& element) {
    // CreateColourMapMorphs applies this once to the element before creation and again to the
    // created element, then sends only the PlanDisplayFields.
    API_MorphType morph = ElementFields::GetMorph(element);
    morph.planDisplay = 2;
    morph.showCutFill = false;
    morph.showOutline = false;
    morph.cutFillInd = 0;
    morph.overheadLtypeInd = 0;
    ElementFields::SetMorph(element, morph);
}

// The five field names HideInPlan sets, passed to HostChangeElement so that only those fields of
// the created Morph are changed.
const std::vector<std::string> PlanDisplayFields = {"planDisplay", "showCutFill", "showOutline", "cutFillInd",
                                                    "overheadLtypeInd"};

} // namespace

// Slot n + 1, one past the last band, is the isoline slot. It gets one shared name on every
// storey, while band names carry their RangeLabel and, off storey 0, a storey suffix.
GS::UniString ColourSlotSurfaceName(const std::vector<double>& levels, std::int32_t slot, std::int16_t storey) {
    if (slot == std::int32_t(levels.size()) + 1)
        return U("Solvane curva isolux");
    // A band's surface is recoloured by the next calculation that uses its name; that calculation replaces only the
    // maps of its own storeys, so each storey has surfaces of its own and keeps the colours of its own legend.
    const GS::UniString name = U("Solvane ") + RangeLabel(levels, slot) + U(" lx");
    return storey == 0 ? name : name + U(" - pavimento " + std::to_string(storey));
}

// Maps each band polygon's outer ring and holes into 3D. When the Newell normal of the mapped
// outer ring points against normal, the outer ring and every hole are reversed together, so holes
// keep their winding opposite to the outer ring's.
void BandPolygons3D(const std::vector<Simulation::Isoband>& bands, const PointMapping& map, const API_Vector3D& normal,
                    std::vector<ColourPolygon3D>& out) {
    for (const auto& band : bands) {
        for (const auto& polygon : band.polygons) {
            ColourPolygon3D p;
            // The band number is cut to its low 32 bits to fit colourIndex.
            p.colourIndex = std::int32_t(band.band & 0xFFFFFFFFu);
            for (const auto& point : polygon.outer)
                p.outer.push_back(map(point));
            for (const auto& hole : polygon.holes) {
                p.holes.emplace_back();
                for (const auto& point : hole)
                    p.holes.back().push_back(map(point));
            }
            if (Dot(NewellNormal(p.outer), normal) < 0.0) {
                std::reverse(p.outer.begin(), p.outer.end());
                for (auto& hole : p.holes)
                    std::reverse(hole.begin(), hole.end());
            }
            out.push_back(std::move(p));
        }
    }
}

void IsolineStrips3D(const std::vector<Simulation::Isoline>& isolines, std::int32_t slot, const PointMapping& map,
                     const API_Vector3D& normal, std::vector<ColourPolygon3D>& out) {
    for (const auto& isoline : isolines) {
        if (isoline.points.size() < 2)
            continue;
        // Each consecutive pair of points becomes its own quad, so a line of k points gives at
        // most k - 1 quads.
        for (std::size_t i = 0; i + 1 < isoline.points.size(); ++i) {
            const Simulation::Point2D p1 = isoline.points[i], p2 = isoline.points[i + 1];
            const double dx = p2.x - p1.x, dy = p2.y - p1.y;
            const double length = std::hypot(dx, dy);
            // Segments shorter than 0.001 are skipped, which keeps the division by length below
            // away from zero.
            if (length < 0.001)
                continue;
            // The unit perpendicular is scaled to 0.01, so each strip is 0.02 wide and centred on
            // its segment. For example, the segment (0,0)-(2,0) gives ox 0 and oy 0.01, with
            // corners (0,0.01), (0,-0.01), (2,-0.01) and (2,0.01).
            const double ox = -dy / length * 0.01, oy = dx / length * 0.01;
            ColourPolygon3D quad;
            quad.colourIndex = slot;
            // Corners run along one side and back along the other, so the four points form a
            // simple ring rather than a crossed one.
            quad.outer = {map({p1.x + ox, p1.y + oy}), map({p1.x - ox, p1.y - oy}), map({p2.x - ox, p2.y - oy}),
                          map({p2.x + ox, p2.y + oy})};
            if (Dot(NewellNormal(quad.outer), normal) < 0.0)
                std::reverse(quad.outer.begin(), quad.outer.end());
            out.push_back(std::move(quad));
        }
    }
}

// Adds each ring point as a body vertex, with z lowered by the storey elevation, then one edge
// from each vertex to the next. The first host error is returned at once, leaving only part of the
// ring's edges in edges.
GSErrCode MorphBodyFromLoop(const MorphBodyContext& context, const std::vector<API_Coord3D>& ring,
                            std::vector<std::int32_t>& edges) {
    std::vector<std::uint32_t> vertices;
    for (const auto& p : ring) {
        std::uint32_t index = 0;
        if (GSErrCode err = HostAddBodyVertex(context.body, {p.x, p.y, p.z - context.storeyElevation}, index);
            err != NoError)
            return err;
        vertices.push_back(index);
    }
    // The modulo closes the ring: with 4 vertices, the last edge joins index 3 back to 0.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        std::int32_t edge = 0;
        if (GSErrCode err = HostAddBodyEdge(context.body, vertices[i], vertices[(i + 1) % vertices.size()], edge);
            err != NoError)
            return err;
        edges.push_back(edge);
    }
    return NoError;
}

GSErrCode CreateColourMapMorphs(const std::vector<ColourPolygon3D>& polygons, short storey, const std::string& name,
                                const ResultLayers& layers, const DrawingOptions& options,
                                std::vector<std::string>& log, bool workPlane) {
    if (polygons.empty())
        return NoError;
    const std::int32_t n = std::int32_t(options.levels.size());
    Log::Progress("morph " + name + ": " + std::to_string(polygons.size()) + " peca(s)");
    // One surface per distinct slot in use; the contains check stops later polygons with the same
    // slot from looking it up again.
    std::map<std::int32_t, API_AttributeIndex> surfaces;
    for (const auto& polygon : polygons) {
        const std::int32_t slot = polygon.colourIndex;
        // Slots outside 0..n+1 get no surface, and the body loop below skips them as well.
        if (slot < 0 || slot > n + 1 || surfaces.contains(slot))
            continue;
        // The isoline slot n + 1 keeps this dark grey. Band slots 0..n take palette colours drawn
        // from n + 1 entries.
        Simulation::RgbColour colour{0.08, 0.08, 0.08};
        if (slot <= n)
            colour = Simulation::PaletteColour(options.palette, slot, n + 1);
        API_AttributeIndex index = APIInvalidAttributeIndex;
        if (GSErrCode err = EnsureColourSurface(ColourSlotSurfaceName(options.levels, slot, storey), colour.r, colour.g,
                                                colour.b, index);
            err != NoError) {
            log.push_back("mapa 3D: nao foi possivel criar a Superficie de uma faixa (erro " + std::to_string(err) +
                          ")");
            // A single surface failure stops the whole map. The function still returns NoError, so
            // the failure is visible only in the log.
            return NoError;
        }
        surfaces[slot] = index;
    }

    MorphBodyContext context;
    // MorphBodyFromLoop subtracts this from every vertex, making the body's heights relative to
    // its storey.
    context.storeyElevation = StoreyElevation(storey);
    if (GSErrCode err = HostCreateBody(&context.body); err != NoError) {
        log.push_back("mapa 3D: o corpo do Morph " + name + " nao pode ser montado (erro " + std::to_string(err) +
                      ")");
        return NoError;
    }
    int added = 0, refused = 0;
    for (const auto& polygon : polygons) {
        // Out-of-range slots and outer rings of fewer than three points are skipped silently and
        // are not counted as refused.
        if (polygon.colourIndex < 0 || polygon.colourIndex > n + 1 || polygon.outer.size() < 3)
            continue;
        const API_Vector3D sum = NewellNormal(polygon.outer);
        const double length = std::sqrt(Dot(sum, sum));
        // A zero-length normal, from a collinear or degenerate ring, is refused. Writing the test
        // as a negation also refuses a NaN length.
        if (!(length > 1e-9)) {
            ++refused;
            continue;
        }
        std::int32_t normal = 0;
        if (HostAddBodyPolyNormal(context.body, {sum.x / length, sum.y / length, sum.z / length}, normal) != NoError) {
            ++refused;
            continue;
        }
        std::vector<std::int32_t> edges;
        GSErrCode err = MorphBodyFromLoop(context, polygon.outer, edges);
        for (const auto& hole : polygon.holes) {
            if (err != NoError)
                break;
            if (hole.size() < 3)
                continue;
            // A 0 entry in the edge list marks the start of each hole's loop after the outer ring.
            edges.push_back(0);
            err = MorphBodyFromLoop(context, hole, edges);
        }
        std::uint32_t index = 0;
        if (err == NoError)
            err = HostAddBodyPolygon(context.body, edges, normal, surfaces[polygon.colourIndex], index);
        if (err == NoError)
            ++added;
        else
            ++refused;
    }
    Log::Progress("morph " + name + ": corpo montado, " + std::to_string(added) + " poligono(s), " +
                  std::to_string(refused) + " recusado(s); ACAPI_Body_Finish");
    API_ElementMemo memo;
    // The body is disposed whatever the result; the memo now carries the geometry for
    // HostCreateElement.
    const GSErrCode finished = HostFinishBody(context.body, &memo);
    HostDisposeBody(&context.body);
    Log::Progress("morph " + name + ": Body_Finish erro " + std::to_string(finished) + "; ACAPI_Element_Create");
    if (finished != NoError) {
        HostDisposeElementMemo(&memo);
        log.push_back("mapa 3D: o corpo do Morph foi recusado (erro " + std::to_string(finished) + ")");
        return NoError;
    }

    API_Element morph;
    morph.header.typeID = API_MorphID;
    // typeID is set before the defaults lookup, which needs it, and set again afterwards.
    GSErrCode err = HostGetElementDefaults(&morph, nullptr);
    if (err == NoError) {
        morph.header.typeID = API_MorphID;
        morph.header.floorInd = storey;
        morph.header.layer = workPlane ? layers.falseColour3DWorkPlane : layers.falseColour3D;
        API_MorphType fields = ElementFields::GetMorph(morph);
        // An identity transform in 3x4 form, so the body's storey-relative coordinates are used
        // unchanged.
        fields.tmx = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        ElementFields::SetMorph(morph, fields);
        // The hiding fields are set before creation and then set again on the element re-read
        // after creation, through HostChangeElement.
        HideInPlan(morph);
        err = HostCreateElement(&morph, &memo);
        Log::Progress("morph " + name + ": Element_Create erro " + std::to_string(err) + "; esconder na planta");
        if (err == NoError) {
            API_Element created;
            created.header.guid = morph.header.guid;
            if (HostGetElement(&created) == NoError) {
                HideInPlan(created);
                if (GSErrCode hidden = HostChangeElement(created, PlanDisplayFields, nullptr, 0); hidden != NoError)
                    log.push_back("mapa 3D: nao foi possivel esconder o Morph na planta (erro " +
                                  std::to_string(hidden) + ")");
            }
        }
    }
    // Disposed exactly once, on every path after the body was finished.
    HostDisposeElementMemo(&memo);
    if (err != NoError)
        log.push_back("mapa 3D: o Morph " + name + " nao pode ser criado (erro " + std::to_string(err) + ")");
    // The total is added plus refused; polygons skipped for a bad slot or too few points are in
    // neither count.
    if (refused >= 1)
        log.push_back("mapa 3D: " + std::to_string(refused) + " de " + std::to_string(added + refused) +
                      " poligono(s) recusado(s)");
    return NoError;
}

GSErrCode DrawZoneColorMap3D(const ZoneDrawing& d, const ResultLayers& layers, const DrawingOptions& options,
                             std::vector<std::string>& log) {
    // All work-plane polygons lie flat at this height and are turned to face straight up.
    const double z = d.zone->floorLevel + d.workPlaneHeight;
    const API_Vector3D up{0.0, 0.0, 1.0};
    std::vector<ColourPolygon3D> polygons;
    BandPolygons3D(
        d.bands,
        [z](const Simulation::Point2D& p) {
            return API_Coord3D{p.x, p.y, z};
        },
        up, polygons);
    if (options.isolines)
        IsolineStrips3D(
            d.isolines, std::int32_t(options.levels.size()) + 1,
            [z](const Simulation::Point2D& p) {
                // The isoline strips sit 0.003 above the bands, so they lie over them rather than
                // in the same plane.
                return API_Coord3D{p.x, p.y, z + 0.003};
            },
            up, polygons);
    return CreateColourMapMorphs(polygons, d.zone->storey,
                                 "do plano da zona " + Commands::Utf8FromUniString(d.zone->name), layers, options, log,
                                 true);
}

GSErrCode DrawZoneSurfacesColorMap3D(const ZoneDrawing& d, const ResultLayers& layers, const DrawingOptions& options,
                                     std::vector<std::string>& log) {
    std::vector<ColourPolygon3D> polygons;
    for (const auto& surface : d.surfaces) {
        const Simulation::Point3D n = Simulation::PanelNormal(surface.panel);
        const API_Vector3D normal{n.x, n.y, n.z};
        // offset(distance) returns a mapping that places a panel point in world coordinates and
        // moves it along the panel normal. Bands sit 0.01 off the panel and isolines 0.013, so the
        // strips lie 0.003 in front of the bands. The mappings hold references to surface and are
        // used only within this iteration.
        auto offset = [&surface, n](double distance) {
            return [&surface, n, distance](const Simulation::Point2D& p) {
                const Simulation::Point3D w = Simulation::PanelToWorld(surface.panel, p);
                return API_Coord3D{w.x + distance * n.x, w.y + distance * n.y, w.z + distance * n.z};
            };
        };
        BandPolygons3D(surface.bands, offset(0.01), normal, polygons);
        if (options.isolines)
            IsolineStrips3D(surface.isolines, std::int32_t(options.levels.size()) + 1, offset(0.013), normal, polygons);
    }
    return CreateColourMapMorphs(polygons, d.zone->storey,
                                 "das paredes, teto e piso da zona " + Commands::Utf8FromUniString(d.zone->name),
                                 layers, options, log, false);
}

} // namespace Kandelor::Archicad
