/*
 * Computes the world-space bounding box and the plan or drawing hotspots of an element from the
 * current built 3D model. BoxOf finds the element's run of bodies in the model, puts each solid
 * body's vertices through that body's transformation and keeps the running minimum and maximum.
 * HostCalcElementBounds returns that box. HostGetElementHotspots returns the box's four plan
 * corners for ordinary elements. For a section element, it projects the eight corners of its
 * parent element's box onto the view's cut line, which ViewLine reads from the marker element
 * linked to the section's database.
 */
#include "api/ElementBounds.hpp"

#include "api/ElementFields.hpp"
#include "model3d/ModelBuilder.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Host;

namespace {

bool BoxOf(const API_Guid& guid, API_Box3D& box) {
    const std::shared_ptr<const Model3D::Model> built = Model3D::CurrentModel(true);
    const Model3D::Model& model = *built;
    auto range = model.ranges.find(guid);
    // Body indices are 1-based and inclusive (fbody..lbody), so an fbody below 1 or an lbody
    // before fbody means the element has no bodies.
    if (range == model.ranges.end() || range->second.fbody < 1 || range->second.lbody < range->second.fbody)
        return false;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The box starts inverted at infinity so that the first vertex seen sets every bound.
    box = {inf, inf, inf, -inf, -inf, -inf};
    bool any = false;
    for (std::int32_t b = range->second.fbody; b <= range->second.lbody; ++b) {
        const Model3D::Body& body = model.bodies[std::size_t(b) - 1];
        // Lines a script draws (axes, arrows, sight lines) mark the element; its box is that of its solids.
        if (body.polygons.empty())
            continue;
        // tranmat is read as a 3×4 row-major matrix: each row gives one world coordinate, and its
        // last entry is the translation. With an identity rotation and m[3] = 5, a vertex at x = 1
        // lands at x = 6.
        const auto& m = body.head.tranmat;
        for (const API_VertType& v : body.vertices) {
            const double x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
            const double y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
            const double z = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11];
            box.xMin = std::min(box.xMin, x), box.xMax = std::max(box.xMax, x);
            box.yMin = std::min(box.yMin, y), box.yMax = std::max(box.yMax, y);
            box.zMin = std::min(box.zMin, z), box.zMax = std::max(box.zMax, z);
            any = true;
        }
    }
    // This is false when every body in the range is line-only, which callers report as
    // APIERR_NO3D.
    return any;
}

// The cut line of a section-type database: start point and unit direction.
bool ViewLine(const DatabaseRecord& database, API_Coord& start, API_Coord& direction) {
    const ElementRecord* marker = FindElement(database.linkedElement);
    if (marker == nullptr)
        return false;
    const Value& data = marker->memo["markerData"];
    std::size_t first = 0;
    // An interior elevation's marker stores the points of all its segments one after another in
    // "line". first becomes the offset of this database's segment. For example, with segments of 3
    // and 2 points before it, first = 5. A negative count adds nothing.
    if (database.type == APIWind_InteriorElevationID && data["segments"].IsArray()) {
        bool found = false;
        for (const Value& segment : data["segments"].AsArray()) {
            if (segment["database"].AsInt() == database.id) {
                found = true;
                break;
            }
            first += std::size_t(std::max<std::int64_t>(0, segment["points"].AsInt()));
        }
        if (!found)
            return false;
    }
    const Value& line = data["line"];
    if (line.Size() < first + 2)
        return false;
    start = {line.At(first).At(0).AsNumber(), line.At(first).At(1).AsNumber()};
    const double dx = line.At(first + 1).At(0).AsNumber() - start.x;
    const double dy = line.At(first + 1).At(1).AsNumber() - start.y;
    const double length = std::hypot(dx, dy);
    // Written as !(length > 0.0) so that a NaN length is rejected as well as a zero one.
    if (!(length > 0.0))
        return false;
    direction = {dx / length, dy / length};
    return true;
}

} // namespace

GSErrCode HostCalcElementBounds(const API_Guid& guid, API_Box3D* box) {
    if (SwitchedOff("HostCalcElementBounds"))
        return APIERR_NOTOFFERED;
    if (box == nullptr)
        return APIERR_BADPARS;
    if (FindElement(guid) == nullptr)
        return APIERR_BADID;
    return BoxOf(guid, *box) ? NoError : APIERR_NO3D;
}

GSErrCode HostGetElementHotspots(const API_Guid& guid, std::vector<API_Coord>* hotspots) {
    if (SwitchedOff("HostGetElementHotspots"))
        return APIERR_NOTOFFERED;
    if (hotspots == nullptr)
        return APIERR_BADPARS;
    hotspots->clear();
    const ElementRecord* element = FindElement(guid);
    if (element == nullptr)
        return APIERR_BADID;
    if (element->head.typeID != API_SectElemID) {
        API_Box3D box;
        if (!BoxOf(guid, box))
            return APIERR_NO3D;
        *hotspots = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
        return NoError;
    }
    const DatabaseRecord* database = FindDatabase(element->database);
    API_Coord start, direction;
    if (database == nullptr || !ViewLine(*database, start, direction))
        return APIERR_BADPARS;
    // An unparsable parentGuid falls back to a default-constructed guid, which is then looked up
    // like any other.
    const API_Guid parent = GS::ParseGuid(element->fields["parentGuid"].AsString()).value_or(API_Guid{});
    API_Box3D box;
    if (!BoxOf(parent, box))
        return APIERR_NO3D;
    for (double x : {box.xMin, box.xMax})
        for (double y : {box.yMin, box.yMax})
            for (double z : {box.zMin, box.zMax}) {
                // along is the corner's dot product with the unit direction, measured from the
                // origin, not from start. For example, with direction (1,0), x = 2, drawingOffset
                // 10 and drawingSign -1, the drawing x is 8. z becomes the drawing's vertical
                // coordinate, and all eight corners are pushed even where they coincide.
                const double along = x * direction.x + y * direction.y;
                hotspots->push_back({database->drawingOffset + database->drawingSign * along, z});
            }
    return NoError;
}
