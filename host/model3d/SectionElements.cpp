/*
 * Keeps the derived section elements of a section, elevation or interior elevation in line with
 * the model. SectionViewFrame reads the view's cut line and depth from the memo of its linked
 * marker element, and ViewRange turns that frame into a quadrilateral in plan. SyncSectionElements
 * tests each model element's 3D bounding box against that quadrilateral with Overlaps. It then
 * erases derived section elements that are no longer wanted and adds missing ones under GUIDs from
 * DerivedGuid.
 */
#include "model3d/SectionElements.hpp"

#include "api/ElementBounds.hpp"
#include "model3d/ModelBuilder.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace Host::Model3D {

namespace {

struct V2 {
    double x = 0, y = 0;
};

// The view's range in plan: the cut line swept towards the depth line (a line alone when it has none).
bool ViewRange(const DatabaseRecord& database, std::vector<V2>& range) {
    const std::optional<ViewFrame> frame = SectionViewFrame(database);
    if (!frame)
        return false;
    const V2 a{frame->ax, frame->ay}, b{frame->bx, frame->by};
    // A view without depth still gets a width of 1e-6, so the quadrilateral is never degenerate.
    const double reach = frame->reach > 1e-9 ? frame->reach : 1e-6;
    range = {
        a, b, {b.x + frame->nx * reach, b.y + frame->ny * reach}, {a.x + frame->nx * reach, a.y + frame->ny * reach}};
    // With no depth the strip runs 1e-6 to both sides of the cut line, and the corners keep the
    // order a, b, b+n, a+n, so the shape stays convex for Overlaps.
    if (frame->reach <= 1e-9)
        range = {{a.x - frame->nx * reach, a.y - frame->ny * reach},
                 {b.x - frame->nx * reach, b.y - frame->ny * reach},
                 range[2],
                 range[3]};
    return true;
}

// Separating axes of a convex quadrilateral and an axis-aligned box; touching counts as overlapping.
bool Overlaps(const std::vector<V2>& quad, const API_Box3D& box) {
    const V2 corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    // The box needs only the x and y axes. Each quad edge p to q adds its unnormalised
    // perpendicular: the edge (0,0) to (4,0) gives the axis (0,4). Only the order of the
    // projections matters, so lengths need no scaling.
    std::vector<V2> axes = {{1, 0}, {0, 1}};
    for (size_t i = 0; i < quad.size(); ++i) {
        const V2& p = quad[i];
        const V2& q = quad[(i + 1) % quad.size()];
        axes.push_back({-(q.y - p.y), q.x - p.x});
    }
    for (const V2& axis : axes) {
        double qMin = std::numeric_limits<double>::infinity(), qMax = -qMin, bMin = qMin, bMax = -qMin;
        for (const V2& p : quad) {
            const double d = p.x * axis.x + p.y * axis.y;
            qMin = std::min(qMin, d), qMax = std::max(qMax, d);
        }
        for (const V2& p : corners) {
            const double d = p.x * axis.x + p.y * axis.y;
            bMin = std::min(bMin, d), bMax = std::max(bMax, d);
        }
        // Disjoint projections on any one axis separate the shapes. The 1e-12 slack lets a box
        // that only touches the quad pass.
        if (qMax < bMin - 1e-12 || bMax < qMin - 1e-12)
            return false;
    }
    return true;
}

// The same model element in the same view always gets the same section element GUID.
API_Guid DerivedGuid(const API_Guid& parent, const DatabaseRecord& database) {
    API_Guid guid = parent;
    // The result depends only on the parent and the view, so each sync recomputes the GUID an
    // earlier sync stored; both passes of SyncSectionElements recognise existing elements by this.
    guid.Data1 ^= 0x5EC7E1E5u ^ std::uint32_t(database.id);
    guid.Data2 ^= std::uint16_t(database.guid.Data1);
    guid.Data3 ^= 0x29;
    for (size_t i = 0; i < 8; ++i)
        guid.Data4[i] ^= database.guid.Data4[i];
    return guid;
}

} // namespace

std::optional<ViewFrame> SectionViewFrame(const DatabaseRecord& database) {
    const ElementRecord* marker = FindElement(database.linkedElement);
    if (marker == nullptr)
        return std::nullopt;
    const Value& data = marker->memo["markerData"];
    std::size_t first = 0;
    // An interior elevation's marker keeps every segment's points in one line array. The point
    // counts of the segments before this view's own, each clamped to 0..2^20, give the index of
    // its first point.
    if (database.type == APIWind_InteriorElevationID) {
        bool found = false;
        for (const Value& segment : data["segments"].AsArray()) {
            if (segment["database"].AsInt() == database.id) {
                found = true;
                break;
            }
            first += std::size_t(std::clamp<std::int64_t>(segment["points"].AsInt(), 0, 1 << 20));
        }
        if (!found)
            return std::nullopt;
    }
    const Value& line = data["line"];
    // The view needs two points starting at first.
    if (line.Size() < first + 2)
        return std::nullopt;
    ViewFrame frame;
    frame.ax = line.At(first).At(0).AsNumber(), frame.ay = line.At(first).At(1).AsNumber();
    frame.bx = line.At(first + 1).At(0).AsNumber(), frame.by = line.At(first + 1).At(1).AsNumber();
    const double length = std::hypot(frame.bx - frame.ax, frame.by - frame.ay);
    // The negated test also rejects a NaN length, so a zero, NaN or infinite length gives no
    // frame.
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    frame.dx = (frame.bx - frame.ax) / length, frame.dy = (frame.by - frame.ay) / length;
    // The normal is the direction turned a quarter left: for a=(0,0) and b=(4,0), d=(1,0) and
    // n=(0,1).
    frame.nx = -frame.dy, frame.ny = frame.dx;
    // The depth point nearest the middle of the line gives how far, and to which side, the view reaches.
    double depth = 0;
    double nearest = std::numeric_limits<double>::infinity();
    const V2 middle{(frame.ax + frame.bx) / 2, (frame.ay + frame.by) / 2};
    for (const Value& p : data["depth"].AsArray()) {
        const V2 d{p.At(0).AsNumber(), p.At(1).AsNumber()};
        const double distance = std::hypot(d.x - middle.x, d.y - middle.y);
        if (distance < nearest) {
            nearest = distance;
            // This is the signed distance along n. With the line above, a depth point (2,-3) gives
            // -3, so n flips to (0,-1) and reach is 3. With no depth points, depth stays 0 and
            // reach is 0.
            depth = (d.x - frame.ax) * frame.nx + (d.y - frame.ay) * frame.ny;
        }
    }
    if (!std::isfinite(depth))
        depth = 0;
    if (depth < 0)
        frame.nx = -frame.nx, frame.ny = -frame.ny;
    frame.reach = std::abs(depth) > 1e-9 ? std::abs(depth) : 0.0;
    return frame;
}

void SyncSectionElements(std::int32_t databaseId) {
    const DatabaseRecord* database = FindDatabase(databaseId);
    if (database == nullptr || (database->type != APIWind_SectionID && database->type != APIWind_ElevationID &&
                                database->type != APIWind_InteriorElevationID))
        return;
    std::vector<V2> range;
    // Without a range, wanted stays empty, so the erase pass removes every derived element of this
    // view.
    const bool hasRange = ViewRange(*database, range);
    auto& elements = TheProject().model.elements;
    std::map<API_Guid, API_Guid> wanted; // section element -> model element
    if (hasRange) {
        const std::shared_ptr<const Model> model = CurrentModel(true);
        for (const auto& [guid, info] : model->ranges) {
            // Entries with fbody below 1 are skipped. An element whose bounds cannot be computed
            // is treated as out of range.
            if (info.fbody < 1)
                continue;
            API_Box3D box;
            if (HostCalcElementBounds(guid, &box) == NoError && Overlaps(range, box))
                wanted.emplace(DerivedGuid(guid, *database), guid);
        }
    }
    for (auto it = elements.begin(); it != elements.end();) {
        const ElementRecord& record = it->second;
        const bool derived =
            record.database == databaseId && record.head.typeID == API_SectElemID && record.fields["derived"].AsBool();
        // Only section elements of this view carrying the "derived" field are removed. The change
        // is noted before erase invalidates record.
        if (derived && !wanted.count(record.head.guid)) {
            NoteElementChange(record.head.guid);
            it = elements.erase(it);
        } else
            ++it;
    }
    for (const auto& [guid, parentGuid] : wanted) {
        // An element already present keeps its serial and fields; its floor and layer are not
        // refreshed from the parent.
        if (elements.count(guid))
            continue;
        const ElementRecord* parent = FindElement(parentGuid);
        if (parent == nullptr)
            continue;
        ElementRecord record;
        record.head.typeID = API_SectElemID;
        record.head.guid = guid;
        record.head.floorInd = parent->head.floorInd;
        record.head.layer = parent->head.layer;
        record.database = databaseId;
        // Each new element takes the project's next serial.
        record.serial = TheProject().model.nextSerial++;
        record.fields = Value::MakeObject();
        record.fields["parentGuid"] = parentGuid.ToString();
        record.fields["parentType"] = parent->head.typeID;
        // The erase pass above looks for this field.
        record.fields["derived"] = true;
        NoteElementChange(guid);
        elements.emplace(guid, std::move(record));
    }
}

} // namespace Host::Model3D
