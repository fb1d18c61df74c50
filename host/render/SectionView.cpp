/*
 * Builds what a section, elevation or interior elevation database shows of the 3D model: the
 * solids behind its section elements, cut by the view's plane and seen behind it. Each body
 * polygon is both cut at the plane into segments, which are chained into closed cut loops, and
 * clipped to the part between the plane and the view's reach, then projected into drawing
 * coordinates. Segments that close no loop go to cutEdges. Seen faces end up ordered farthest
 * first.
 */
#include "render/SectionView.hpp"

#include "api/ElementFields.hpp"
#include "model3d/ModelBuilder.hpp"
#include "model3d/SectionElements.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace Host::Render {

namespace {

using V3 = std::array<double, 3>;

V3 Minus(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The view's frame: how far a point lies behind the cut plane and where it falls in the drawing.
struct Frame {
    Model3D::ViewFrame plan;
    double offset = 0.0, sign = 1.0;
    // Horizontal signed distance from the anchor (ax, ay) along the plan normal; Clip keeps the
    // side where this is at least 0.
    double Behind(const V3& p) const { return (p[0] - plan.ax) * plan.nx + (p[1] - plan.ay) * plan.ny; }
    // Drawing x is the point's position along (dx, dy), flipped by sign and shifted by offset;
    // height z becomes drawing y. With p (2, 3, 5), d (1, 0), offset 10 and sign -1, the result is
    // (8, 5).
    SectionPoint Draw(const V3& p) const { return {offset + sign * (p[0] * plan.dx + p[1] * plan.dy), p[2]}; }
};

// The part of a loop on the side of a plane where `distance` is at least 0 (Sutherland-Hodgman).
std::vector<V3> Clip(const std::vector<V3>& loop, const std::function<double(const V3&)>& distance) {
    // Each edge p to q keeps p when inside and adds the crossing when the ends lie on different
    // sides. The loop may shrink below three points or vanish.
    std::vector<V3> out;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const V3& p = loop[i];
        const V3& q = loop[(i + 1) % loop.size()];
        const double dp = distance(p), dq = distance(q);
        if (dp >= 0)
            out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
            // The two distances differ in sign here, so dp - dq is never 0. With dp 2 and dq -2, t
            // is 0.5, the edge's midpoint.
            const double t = dp / (dp - dq);
            out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])});
        }
    }
    return out;
}

// The pieces of a planar face (outline and holes) that lie in the cut plane: the face's crossings of the plane,
// ordered along the line where the two planes meet, taken in pairs.
void CutFace(const std::vector<std::vector<V3>>& loops, const Frame& frame, std::vector<std::pair<V3, V3>>& pieces) {
    // The face normal comes from the outer loop by Newell's sums, which tolerate slightly
    // non-planar or concave outlines.
    const std::vector<V3>& outer = loops.front();
    V3 normal{0, 0, 0};
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const V3& a = outer[i];
        const V3& b = outer[(i + 1) % outer.size()];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    // The normal crossed with the horizontal plan normal points along the line where the face's
    // plane meets the cut plane.
    const V3 along = Cross(normal, {frame.plan.nx, frame.plan.ny, 0.0});
    if (Dot(along, along) < 1e-18)
        return; // parallel to the cut plane
    std::vector<V3> crossings;
    for (const auto& loop : loops)
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const V3& p = loop[i];
            const V3& q = loop[(i + 1) % loop.size()];
            const double sp = frame.Behind(p), sq = frame.Behind(q);
            // A vertex exactly on the plane counts as not behind, so an edge lying in the plane
            // adds no crossing.
            if ((sp > 0) == (sq > 0))
                continue;
            const double t = sp / (sp - sq);
            crossings.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])});
        }
    // After sorting along the meeting line, crossings alternate between entering and leaving the
    // face, holes included. Positions 0, 1, 3 and 4 give the pieces 0 to 1 and 3 to 4, with a hole
    // between 1 and 3.
    std::sort(crossings.begin(), crossings.end(),
              [&](const V3& a, const V3& b) { return Dot(a, along) < Dot(b, along); });
    // Pairs shorter than 1e-9 are dropped, and so is an odd last crossing.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        if (Dot(Minus(crossings[i + 1], crossings[i]), Minus(crossings[i + 1], crossings[i])) > 1e-18)
            pieces.emplace_back(crossings[i], crossings[i + 1]);
}

// Joins the pieces of a body's cut into closed loops; pieces that close none are handed back.
std::vector<SectionLoop> ChainLoops(const std::vector<std::pair<SectionPoint, SectionPoint>>& pieces,
                                    std::vector<std::pair<SectionPoint, SectionPoint>>& open) {
    auto key = [](const SectionPoint& p) {
        // Ends are matched on a 1e-6 grid, so endpoints computed from neighbouring faces that
        // differ only by rounding still meet.
        return std::pair<long long, long long>{std::llround(p.x * 1e6), std::llround(p.y * 1e6)};
    };
    std::multimap<std::pair<long long, long long>, std::size_t> ends;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ends.emplace(key(pieces[i].first), i);
        ends.emplace(key(pieces[i].second), i);
    }
    std::vector<bool> used(pieces.size(), false);
    std::vector<SectionLoop> loops;
    // A greedy walk starts from each unused piece and keeps appending the far end of any unused
    // piece touching the current last point.
    for (std::size_t start = 0; start < pieces.size(); ++start) {
        if (used[start])
            continue;
        used[start] = true;
        std::vector<std::size_t> taken{start};
        SectionLoop loop{pieces[start].first, pieces[start].second};
        bool closed = false;
        while (!closed) {
            const auto at = key(loop.back());
            // Returning to the first point closes the loop; that repeated point is dropped.
            if (at == key(loop.front()) && loop.size() > 2) {
                loop.pop_back();
                closed = true;
                break;
            }
            std::size_t next = pieces.size();
            auto [from, to] = ends.equal_range(at);
            for (auto it = from; it != to; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            // At a dead end, every piece taken on this walk goes back through open, including
            // those already chained.
            if (next == pieces.size())
                break;
            used[next] = true;
            taken.push_back(next);
            // The piece may be met from either end, so the end not at the current point is
            // appended.
            loop.push_back(key(pieces[next].first) == at ? pieces[next].second : pieces[next].first);
        }
        if (closed && loop.size() >= 3)
            loops.push_back(std::move(loop));
        else
            for (std::size_t i : taken)
                open.push_back(pieces[i]);
    }
    return loops;
}

} // namespace

SectionModel SectionModelOf(std::int32_t databaseId, const std::function<bool(const API_Guid&)>& shown) {
    SectionModel out;
    const DatabaseRecord* database = FindDatabase(databaseId);
    // Any other kind of database, or a missing one, gives an empty model.
    if (database == nullptr || (database->type != APIWind_SectionID && database->type != APIWind_ElevationID &&
                                database->type != APIWind_InteriorElevationID))
        return out;
    const std::optional<Model3D::ViewFrame> plan = Model3D::SectionViewFrame(*database);
    if (!plan)
        return out;
    // drawingSign is reduced to -1 or 1; any value at or above 0 keeps the direction.
    const Frame frame{*plan, database->drawingOffset, database->drawingSign < 0 ? -1.0 : 1.0};

    std::set<API_Guid> parents;
    for (const auto& [guid, record] : TheProject().model.elements) {
        // Only this database's section elements are read, each standing for the parent named in
        // its "parentGuid" field. Parents that the shown filter rejects are skipped.
        if (record.database != databaseId || record.head.typeID != API_SectElemID)
            continue;
        const API_Guid parent = GS::ParseGuid(record.fields["parentGuid"].AsString()).value_or(API_Guid{});
        const ElementRecord* element = FindElement(parent);
        if (element == nullptr || !shown(parent))
            continue;
        if (element->head.typeID == API_ZoneID)
            out.elements.insert(parent); // a room, not a solid: nothing of it is drawn
        else
            parents.insert(parent);
    }
    const std::shared_ptr<const Model3D::Model> model = Model3D::CurrentModel(true);
    // A reach of 0 or less leaves depth unlimited.
    const double reach = frame.plan.reach;
    for (const API_Guid& parent : parents) {
        auto range = model->ranges.find(parent);
        // Body numbers run from 1, from fbody to lbody, and stop at the last body in the model.
        if (range == model->ranges.end() || range->second.fbody < 1)
            continue;
        for (std::int32_t b = range->second.fbody; b <= range->second.lbody && std::size_t(b) <= model->bodies.size();
             ++b) {
            const Model3D::Body& body = model->bodies[std::size_t(b) - 1];
            // tranmat is a 3 by 4 row-major affine matrix; each world coordinate is one row
            // applied to (x, y, z, 1).
            const auto& t = body.head.tranmat;
            auto world = [&](std::int32_t vertex) {
                const API_VertType& v = body.vertices[std::size_t(vertex - 1)];
                return V3{t[0] * v.x + t[1] * v.y + t[2] * v.z + t[3], t[4] * v.x + t[5] * v.y + t[6] * v.z + t[7],
                          t[8] * v.x + t[9] * v.y + t[10] * v.z + t[11]};
            };
            std::vector<std::pair<V3, V3>> pieces;
            for (const auto& polygon : body.polygons) {
                std::vector<std::vector<V3>> loops(1);
                for (std::int32_t ref : polygon.edgeRefs) {
                    // An edge reference of 0 starts a new loop (a hole). A positive reference
                    // takes the edge's vert1 and a negative one its vert2, so each edge adds its
                    // start in the polygon's direction.
                    if (ref == 0) {
                        loops.emplace_back();
                        continue;
                    }
                    const std::size_t edge = std::size_t(std::abs(ref)) - 1;
                    // Edges and vertices with out-of-range numbers are skipped rather than
                    // stopping the face.
                    if (edge >= body.edges.size())
                        continue;
                    const std::int32_t v = ref > 0 ? body.edges[edge].vert1 : body.edges[edge].vert2;
                    if (v >= 1 && std::size_t(v) <= body.vertices.size())
                        loops.back().push_back(world(v));
                }
                std::erase_if(loops, [](const std::vector<V3>& loop) { return loop.size() < 3; });
                if (loops.empty())
                    continue;
                // The cut uses the whole face before clipping, since clipping at the plane would
                // leave only the face's boundary there.
                CutFace(loops, frame, pieces);
                SectionFace face;
                for (const auto& loop : loops) {
                    std::vector<V3> kept = Clip(loop, [&](const V3& p) { return frame.Behind(p); });
                    if (reach > 0)
                        kept = Clip(kept, [&](const V3& p) { return reach - frame.Behind(p); });
                    if (kept.size() < 3) {
                        // The first loop is the outline; if it clips away, the face is dropped,
                        // while a hole that clips away is only skipped.
                        if (face.loops.empty())
                            break; // the outline lies in front of the cut: nothing of the face is seen
                        continue;
                    }
                    SectionLoop drawn;
                    for (const V3& p : kept) {
                        drawn.push_back(frame.Draw(p));
                        // A face's depth is its farthest kept point behind the plane.
                        face.depth = std::max(face.depth, frame.Behind(p));
                    }
                    face.loops.push_back(std::move(drawn));
                }
                if (!face.loops.empty())
                    out.seen.push_back(std::move(face));
            }
            std::vector<std::pair<SectionPoint, SectionPoint>> drawnPieces;
            for (const auto& [p, q] : pieces)
                drawnPieces.emplace_back(frame.Draw(p), frame.Draw(q));
            // Cut loops are chained per body, so each body adds at most one entry to cuts.
            std::vector<SectionLoop> loops = ChainLoops(drawnPieces, out.cutEdges);
            if (!loops.empty())
                out.cuts.push_back(std::move(loops));
        }
        // Parents with a body range are listed even when none of their bodies reaches the plane.
        out.elements.insert(parent);
    }
    // Seen faces are ordered farthest first; stable sorting keeps build order among equal depths.
    std::stable_sort(out.seen.begin(), out.seen.end(),
                     [](const SectionFace& a, const SectionFace& b) { return a.depth > b.depth; });
    return out;
}

} // namespace Host::Render
