#include "model3d/ElementBodies.hpp"

#include "api/GSGuid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Host::Model3D {

namespace {

// A project file is outside input: counts derived from its lengths stay bounded.
constexpr std::int64_t kMaxPieces = 2000;
constexpr double kPaneGap = 0.003; // half the distance between the two faces of a glass pane

bool Positive(double v) {
    return std::isfinite(v) && v > 0;
}

// A straight element's line in plan: start, unit direction, length.
struct Line {
    P2 a;
    double ux = 1, uy = 0, length = 0;
    P2 At(double s, double side = 0) const { return {a.x + ux * s - uy * side, a.y + uy * s + ux * side}; }
};

bool ReadLine(const Value& f, Line& line) {
    line.a = {f["begX"].AsNumber(), f["begY"].AsNumber()};
    const double dx = f["endX"].AsNumber() - line.a.x, dy = f["endY"].AsNumber() - line.a.y;
    line.length = std::hypot(dx, dy);
    if (!Positive(line.length))
        return false;
    line.ux = dx / line.length;
    line.uy = dy / line.length;
    return true;
}

P3 At3(const Line& line, double s, double side, double z) {
    const P2 p = line.At(s, side);
    return {p.x, p.y, z};
}

std::int32_t GlassMaterial(BuildContext& context, const Value& f) {
    const std::int64_t surface = f["glassSurface"].AsInt();
    if (surface > 0)
        return SurfaceMaterial(context, surface);
    const std::int64_t transparency = std::clamp<std::int64_t>(f["glassTransparency"].AsInt(80), 0, 100);
    auto it = context.glassByTransparency.find(transparency);
    if (it != context.glassByTransparency.end())
        return it->second;
    API_UmatType umat;
    umat.name = "Vidro";
    umat.surfaceRGB = {0.6, 0.75, 0.8};
    umat.diffusePercent = 20.0;
    umat.transparencyPercent = double(transparency);
    context.model.materials.push_back(umat);
    const std::int32_t index = static_cast<std::int32_t>(context.model.materials.size());
    context.glassByTransparency.emplace(transparency, index);
    return index;
}

// A glass pane: two faces a pane's thickness apart, so that light crossing it meets two surfaces, as in a real pane.
Body Pane(const std::vector<P3>& corners, const P3& normal, std::int32_t material) {
    BodyMaker maker;
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    const P3 n{normal.x / length, normal.y / length, normal.z / length};
    for (const double side : {1.0, -1.0}) {
        std::vector<P3> loop;
        for (const P3& p : corners)
            loop.push_back({p.x + side * kPaneGap * n.x, p.y + side * kPaneGap * n.y, p.z + side * kPaneGap * n.z});
        maker.Face({loop}, {side * n.x, side * n.y, side * n.z}, material);
    }
    return std::move(maker.body);
}

// A rectangle in a vertical plane along the line: s from s0 to s1, z from z0 to z1, at the given side offset.
std::vector<P3> VerticalRect(const Line& line, double s0, double s1, double z0, double z1, double side) {
    return {At3(line, s0, side, z0), At3(line, s1, side, z0), At3(line, s1, side, z1), At3(line, s0, side, z1)};
}

struct Opening {
    double s0 = 0, s1 = 0, z0 = 0, z1 = 0;
};

// Where the opening lies along its wall and in height (absolute z), from its own fields.
bool OpeningPlace(const Value& f, double wallBottom, Opening& opening) {
    const double position = f["position"].AsNumber(), width = f["width"].AsNumber(), height = f["height"].AsNumber();
    if (!Positive(width) || !Positive(height) || !std::isfinite(position))
        return false;
    opening.s0 = position - width / 2;
    opening.s1 = position + width / 2;
    opening.z0 = wallBottom + f["sill"].AsNumber();
    opening.z1 = opening.z0 + height;
    return std::isfinite(opening.z0) && std::isfinite(opening.z1);
}

const ElementRecord* WallOf(const ElementRecord& opening) {
    const std::string text = opening.fields["wall"].AsString();
    if (text.empty())
        return nullptr;
    const ElementRecord* wall = FindElement(APIGuidFromString(text));
    return wall && wall->head.typeID == API_WallID ? wall : nullptr;
}

double WallBottom(const ElementRecord& wall) {
    return StoreyLevel(wall.head.floorInd) + wall.fields["bottomOffset"].AsNumber();
}

} // namespace

double StoreyLevel(std::int16_t index) {
    const StoreyRecord* storey = FindStorey(index);
    return storey ? storey->level : 0.0;
}

std::int32_t SurfaceMaterial(BuildContext& context, std::int64_t surface) {
    if (surface <= 0)
        return 0;
    auto it = context.bySurface.find(surface);
    if (it != context.bySurface.end())
        return it->second;
    API_UmatType umat;
    umat.surfaceIndex = static_cast<std::int32_t>(std::min<std::int64_t>(surface, INT32_MAX));
    context.model.materials.push_back(umat);
    const std::int32_t index = static_cast<std::int32_t>(context.model.materials.size());
    context.bySurface.emplace(surface, index);
    return index;
}

void NoteOpenings(BuildContext& context, const std::vector<const ElementRecord*>& elements) {
    for (const ElementRecord* element : elements) {
        const API_ElemTypeID type = element->head.typeID;
        const char* owner = type == API_SkylightID ? "roof" : "wall";
        if (type != API_WindowID && type != API_DoorID && type != API_SkylightID)
            continue;
        const std::string text = element->fields[owner].AsString();
        if (!text.empty())
            context.openingsOf[APIGuidFromString(text).ToUniString().ToCStr()].push_back(element);
    }
}

std::vector<Body> WallBodies(BuildContext& context, const ElementRecord& wall) {
    const Value& f = wall.fields;
    Line line;
    const double half = f["thickness"].AsNumber() / 2, height = f["height"].AsNumber();
    if (!ReadLine(f, line) || !Positive(half) || !Positive(height))
        return {};
    const double z0 = WallBottom(wall), z1 = z0 + height;
    const std::int64_t common = f["surface"].AsInt();
    const std::int32_t left = SurfaceMaterial(context, f["surfaceLeft"].AsInt(common));
    const std::int32_t right = SurfaceMaterial(context, f["surfaceRight"].AsInt(common));
    const std::int32_t edges = SurfaceMaterial(context, f["surfaceEdges"].AsInt(common));

    std::vector<Opening> openings;
    const auto found = context.openingsOf.find(wall.head.guid.ToUniString().ToCStr());
    if (found != context.openingsOf.end())
        for (const ElementRecord* element : found->second) {
            Opening o;
            // Openings that leave the wall, or overlap one already cut, cut nothing.
            if (!OpeningPlace(element->fields, z0, o) || o.s0 <= 1e-6 || o.s1 >= line.length - 1e-6 || o.z0 < z0 ||
                o.z1 > z1 - 1e-6)
                continue;
            const bool overlaps = std::any_of(openings.begin(), openings.end(), [&](const Opening& other) {
                return o.s0 < other.s1 && other.s0 < o.s1 && o.z0 < other.z1 && other.z0 < o.z1;
            });
            if (!overlaps)
                openings.push_back(o);
        }

    // Openings standing on the wall's bottom (doors) notch the outline; the others are holes in it.
    std::sort(openings.begin(), openings.end(), [](const Opening& a, const Opening& b) { return a.s0 < b.s0; });
    auto standing = [&](const Opening& o) { return o.z0 <= z0 + 1e-6; };
    BodyMaker maker;
    const P3 leftNormal{-line.uy, line.ux, 0}, rightNormal{line.uy, -line.ux, 0};
    for (const double side : {half, -half}) {
        std::vector<P3> outline = {At3(line, 0, side, z0)};
        for (const Opening& o : openings)
            if (standing(o)) {
                outline.push_back(At3(line, o.s0, side, z0));
                outline.push_back(At3(line, o.s0, side, o.z1));
                outline.push_back(At3(line, o.s1, side, o.z1));
                outline.push_back(At3(line, o.s1, side, z0));
            }
        outline.push_back(At3(line, line.length, side, z0));
        outline.push_back(At3(line, line.length, side, z1));
        outline.push_back(At3(line, 0, side, z1));
        std::vector<std::vector<P3>> loops = {outline};
        for (const Opening& o : openings)
            if (!standing(o))
                loops.push_back(VerticalRect(line, o.s0, o.s1, o.z0, o.z1, side));
        maker.Face(loops, side > 0 ? leftNormal : rightNormal, side > 0 ? left : right);
    }
    const P3 along{line.ux, line.uy, 0}, back{-line.ux, -line.uy, 0};
    auto horizontal = [&](double s0, double s1, double z, double nz) {
        maker.Face({{At3(line, s0, -half, z), At3(line, s1, -half, z), At3(line, s1, half, z), At3(line, s0, half, z)}},
                   {0, 0, nz}, edges);
    };
    horizontal(0, line.length, z1, 1);
    double from = 0;
    for (const Opening& o : openings)
        if (standing(o)) {
            horizontal(from, o.s0, z0, -1);
            from = o.s1;
        }
    horizontal(from, line.length, z0, -1);
    auto vertical = [&](double s, double zb, double zt, const P3& normal) {
        maker.Face({{At3(line, s, -half, zb), At3(line, s, half, zb), At3(line, s, half, zt), At3(line, s, -half, zt)}},
                   normal, edges);
    };
    vertical(0, z0, z1, back);
    vertical(line.length, z0, z1, along);
    for (const Opening& o : openings) {
        vertical(o.s0, o.z0, o.z1, along);
        vertical(o.s1, o.z0, o.z1, back);
        if (!standing(o))
            horizontal(o.s0, o.s1, o.z0, 1);
        horizontal(o.s0, o.s1, o.z1, -1);
    }
    return {std::move(maker.body)};
}

std::vector<Body> OpeningBodies(BuildContext& context, const ElementRecord& opening) {
    const ElementRecord* wall = WallOf(opening);
    if (wall == nullptr)
        return {};
    Line line;
    if (!ReadLine(wall->fields, line))
        return {};
    const Value& f = opening.fields;
    Opening o;
    if (!OpeningPlace(f, WallBottom(*wall), o))
        return {};
    const double frame = std::clamp(f["frame"].AsNumber(0.05), 0.0, std::min(o.s1 - o.s0, o.z1 - o.z0) / 3);
    const double depth = std::min(f["frameDepth"].AsNumber(0.07), wall->fields["thickness"].AsNumber());
    if (!Positive(depth))
        return {};
    const std::int32_t frameMaterial = SurfaceMaterial(context, f["surface"].AsInt());
    const bool door = opening.head.typeID == API_DoorID;
    std::vector<Body> bodies;
    if (frame > 0) {
        const P2 a0 = line.At(o.s0), a1 = line.At(o.s1 - frame), a2 = line.At(o.s0 + frame);
        bodies.push_back(Box(a0, line.ux, line.uy, frame, depth, o.z0, o.z1, frameMaterial));
        bodies.push_back(Box(a1, line.ux, line.uy, frame, depth, o.z0, o.z1, frameMaterial));
        if (!door)
            bodies.push_back(
                Box(a2, line.ux, line.uy, o.s1 - o.s0 - 2 * frame, depth, o.z0, o.z0 + frame, frameMaterial));
        bodies.push_back(Box(a2, line.ux, line.uy, o.s1 - o.s0 - 2 * frame, depth, o.z1 - frame, o.z1, frameMaterial));
    }
    const double s0 = o.s0 + frame, s1 = o.s1 - frame, z0 = door ? o.z0 : o.z0 + frame, z1 = o.z1 - frame;
    if (!(s1 > s0) || !(z1 > z0))
        return bodies;
    if (door && !f["glass"].AsBool()) {
        bodies.push_back(Box(line.At(s0), line.ux, line.uy, s1 - s0, std::min(0.04, depth), z0, z1,
                             SurfaceMaterial(context, f["leafSurface"].AsInt(f["surface"].AsInt()))));
    } else {
        bodies.push_back(
            Pane(VerticalRect(line, s0, s1, z0, z1, 0), {-line.uy, line.ux, 0}, GlassMaterial(context, f)));
    }
    return bodies;
}

namespace {

// The skylight's opening in plan (centre, size, angle) and the z of the roof top it sits in.
struct SkylightPlace {
    P2 corners[4];
    double zBottom = 0, zTop = 0;
};

bool PlaceSkylight(const ElementRecord& skylight, SkylightPlace& place) {
    const Value& f = skylight.fields;
    const double width = f["width"].AsNumber(), length = f["length"].AsNumber(), angle = f["angle"].AsNumber();
    const double x = f["x"].AsNumber(), y = f["y"].AsNumber();
    if (!Positive(width) || !Positive(length) || !std::isfinite(angle))
        return false;
    const double c = std::cos(angle), s = std::sin(angle);
    const double hx[4] = {-width / 2, width / 2, width / 2, -width / 2};
    const double hy[4] = {-length / 2, -length / 2, length / 2, length / 2};
    for (int i = 0; i < 4; ++i)
        place.corners[i] = {x + hx[i] * c - hy[i] * s, y + hx[i] * s + hy[i] * c};
    const std::string text = f["roof"].AsString();
    const ElementRecord* roof = text.empty() ? nullptr : FindElement(APIGuidFromString(text));
    if (roof && (roof->head.typeID == API_RoofID || roof->head.typeID == API_SlabID)) {
        place.zBottom = StoreyLevel(roof->head.floorInd) + roof->fields["offset"].AsNumber();
        place.zTop = place.zBottom + roof->fields["thickness"].AsNumber();
    } else {
        place.zBottom = place.zTop = StoreyLevel(skylight.head.floorInd) + f["level"].AsNumber();
    }
    return true;
}

} // namespace

std::vector<std::vector<P2>> SkylightHoles(const BuildContext& context, const ElementRecord& roof) {
    std::vector<std::vector<P2>> holes;
    const auto found = context.openingsOf.find(roof.head.guid.ToUniString().ToCStr());
    if (found == context.openingsOf.end())
        return holes;
    for (const ElementRecord* skylight : found->second) {
        SkylightPlace place;
        if (skylight->head.typeID == API_SkylightID && PlaceSkylight(*skylight, place))
            holes.push_back({place.corners[0], place.corners[1], place.corners[2], place.corners[3]});
    }
    return holes;
}

std::vector<Body> SkylightBodies(BuildContext& context, const ElementRecord& skylight) {
    SkylightPlace place;
    if (!PlaceSkylight(skylight, place))
        return {};
    const Value& f = skylight.fields;
    const double kerb = 0.1;
    const double frame =
        std::clamp(f["frame"].AsNumber(0.05), 0.0, std::min(f["width"].AsNumber(), f["length"].AsNumber()) / 3);
    const std::int32_t frameMaterial = SurfaceMaterial(context, f["surface"].AsInt());
    std::vector<Body> bodies;
    const P2* c = place.corners;
    auto inset = [&](int i) {
        // Corner i moved inwards by the frame width on both sides.
        const P2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        const double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y, bx = c[3].x - c[0].x, by = c[3].y - c[0].y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        const double sx = c[i].x - centre.x, sy = c[i].y - centre.y;
        const double pa = (sx * ax + sy * ay) / la, pb = (sx * bx + sy * by) / lb;
        const double na = pa - std::copysign(frame, pa), nb = pb - std::copysign(frame, pb);
        return P2{centre.x + na * ax / la + nb * bx / lb, centre.y + na * ay / la + nb * by / lb};
    };
    if (frame > 0) {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double dx = c[j].x - c[i].x, dy = c[j].y - c[i].y, length = std::hypot(dx, dy);
            const double ux = dx / length, uy = dy / length;
            // The frame runs inside the opening, its outer face on the opening's edge.
            const P2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
            double nx = -uy, ny = ux;
            if ((centre.x - c[i].x) * nx + (centre.y - c[i].y) * ny < 0)
                nx = -nx, ny = -ny;
            const P2 start{c[i].x + nx * frame / 2, c[i].y + ny * frame / 2};
            bodies.push_back(Box(start, ux, uy, length, frame, place.zBottom, place.zTop + kerb, frameMaterial));
        }
    }
    const double z = place.zTop + kerb;
    bodies.push_back(Pane({{inset(0).x, inset(0).y, z},
                           {inset(1).x, inset(1).y, z},
                           {inset(2).x, inset(2).y, z},
                           {inset(3).x, inset(3).y, z}},
                          {0, 0, 1}, GlassMaterial(context, f)));
    return bodies;
}

std::vector<Body> ColumnBodies(BuildContext& context, const ElementRecord& column) {
    const Value& f = column.fields;
    const double x = f["x"].AsNumber(), y = f["y"].AsNumber(), width = f["width"].AsNumber(),
                 depth = f["depth"].AsNumber(width), angle = f["angle"].AsNumber(), height = f["height"].AsNumber();
    if (!Positive(width) || !Positive(depth) || !Positive(height) || !std::isfinite(angle))
        return {};
    const double z0 = StoreyLevel(column.head.floorInd) + f["bottomOffset"].AsNumber();
    std::vector<P2> ring;
    if (f["round"].AsBool()) {
        for (int i = 0; i < 16; ++i) {
            const double a = 2 * std::numbers::pi * i / 16;
            ring.push_back({x + width / 2 * std::cos(a), y + width / 2 * std::sin(a)});
        }
    } else {
        const double c = std::cos(angle), s = std::sin(angle);
        for (const auto& [hx, hy] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}})
            ring.push_back({x + hx * width / 2 * c - hy * depth / 2 * s, y + hx * width / 2 * s + hy * depth / 2 * c});
    }
    return {Prism({ring}, z0, z0 + height, SurfaceMaterial(context, f["surface"].AsInt()))};
}

std::vector<Body> BeamBodies(BuildContext& context, const ElementRecord& beam) {
    const Value& f = beam.fields;
    Line line;
    const double width = f["width"].AsNumber(), height = f["height"].AsNumber();
    if (!ReadLine(f, line) || !Positive(width) || !Positive(height))
        return {};
    const double z0 = StoreyLevel(beam.head.floorInd) + f["level"].AsNumber();
    return {Box(line.a, line.ux, line.uy, line.length, width, z0, z0 + height,
                SurfaceMaterial(context, f["surface"].AsInt()))};
}

std::vector<Body> ShellBodies(BuildContext& context, const ElementRecord& shell) {
    // A barrel vault over the line: half a cylinder of the given radius, springing at the level.
    const Value& f = shell.fields;
    Line line;
    const double radius = f["radius"].AsNumber(), thickness = f["thickness"].AsNumber(0.1);
    const std::int64_t segments = std::clamp<std::int64_t>(f["segments"].AsInt(12), 2, 64);
    if (!ReadLine(f, line) || !Positive(radius) || !Positive(thickness) || !(thickness < radius))
        return {};
    const double z0 = StoreyLevel(shell.head.floorInd) + f["level"].AsNumber();
    BodyMaker maker;
    const std::int32_t material = SurfaceMaterial(context, f["surface"].AsInt());
    for (std::int64_t i = 0; i < segments; ++i) {
        const double a0 = std::numbers::pi * double(i) / double(segments);
        const double a1 = std::numbers::pi * double(i + 1) / double(segments);
        auto point = [&](double s, double a, double r) { return At3(line, s, r * std::cos(a), z0 + r * std::sin(a)); };
        const double ri = radius - thickness;
        const P3 bottom[4] = {point(0, a0, ri), point(line.length, a0, ri), point(line.length, a1, ri),
                              point(0, a1, ri)};
        const P3 top[4] = {point(0, a0, radius), point(line.length, a0, radius), point(line.length, a1, radius),
                           point(0, a1, radius)};
        Hexahedron(maker, bottom, top, material);
    }
    return {std::move(maker.body)};
}

std::vector<Body> MeshBodies(BuildContext& context, const ElementRecord& mesh) {
    // A terrain: the memo polygon's outline with a height per point on top, a flat bottom thickness below.
    const Value& polygon = mesh.memo["polygon"];
    const Value& coords = polygon["coords"];
    const Value& pends = polygon["pends"];
    if (pends.Size() < 2)
        return {};
    const std::int64_t to = std::min<std::int64_t>(pends.At(1).AsInt(), std::int64_t(coords.Size()));
    const double base = StoreyLevel(mesh.head.floorInd) + mesh.fields["level"].AsNumber();
    const double thickness = mesh.fields["thickness"].AsNumber(0.2);
    std::vector<P3> top;
    for (std::int64_t i = pends.At(0).AsInt() + 1; i >= 1 && i <= to; ++i) {
        const Value& c = coords.At(size_t(i - 1));
        top.push_back({c.At(0).AsNumber(), c.At(1).AsNumber(), base + c.At(2).AsNumber()});
    }
    if (top.size() > 1 && top.front().x == top.back().x && top.front().y == top.back().y)
        top.pop_back();
    if (top.size() < 3 || !Positive(thickness))
        return {};
    std::vector<P2> plan;
    double lowest = top.front().z;
    for (const P3& p : top) {
        plan.push_back({p.x, p.y});
        lowest = std::min(lowest, p.z);
    }
    if (SignedArea(plan) < 0)
        std::reverse(top.begin(), top.end());
    const double bottomZ = lowest - thickness;
    BodyMaker maker;
    const std::int32_t material = SurfaceMaterial(context, mesh.fields["surface"].AsInt());
    std::vector<P3> bottom;
    for (const P3& p : top)
        bottom.push_back({p.x, p.y, bottomZ});
    maker.Face({top}, {0, 0, 1}, material);
    maker.Face({bottom}, {0, 0, -1}, material);
    for (size_t i = 0; i < top.size(); ++i) {
        const size_t j = (i + 1) % top.size();
        // Counter-clockwise outline: the outside lies to the right of each edge.
        maker.Face({{bottom[i], bottom[j], top[j], top[i]}}, {top[j].y - top[i].y, top[i].x - top[j].x, 0}, material);
    }
    return {std::move(maker.body)};
}

std::vector<Body> CurtainWallBodies(BuildContext& context, const ElementRecord& curtainWall) {
    const Value& f = curtainWall.fields;
    Line line;
    const double height = f["height"].AsNumber();
    if (!ReadLine(f, line) || !Positive(height))
        return {};
    const double panelWidth = f["panelWidth"].AsNumber(1.5), panelHeight = f["panelHeight"].AsNumber(height);
    const double frame = f["frame"].AsNumber(0.05), depth = f["frameDepth"].AsNumber(0.1);
    if (!Positive(panelWidth) || !Positive(panelHeight) || !Positive(depth) || !std::isfinite(frame) || frame < 0)
        return {};
    const double columnsExact = std::ceil(line.length / panelWidth - 1e-9),
                 rowsExact = std::ceil(height / panelHeight - 1e-9);
    if (!(columnsExact * rowsExact <= double(kMaxPieces)))
        return {};
    const std::int64_t columns = std::max<std::int64_t>(1, std::int64_t(columnsExact)),
                       rows = std::max<std::int64_t>(1, std::int64_t(rowsExact));
    const double cellWidth = line.length / double(columns), cellHeight = height / double(rows);
    if (!(frame < cellWidth / 2) || !(frame < cellHeight / 2))
        return {};
    const double z0 = StoreyLevel(curtainWall.head.floorInd) + f["bottomOffset"].AsNumber();
    const std::int32_t frameMaterial = SurfaceMaterial(context, f["surface"].AsInt());
    const std::int32_t glass = GlassMaterial(context, f);
    std::vector<Body> bodies;
    if (frame > 0) {
        for (std::int64_t i = 0; i <= columns; ++i) {
            const double s = std::clamp(cellWidth * double(i) - frame / 2, 0.0, line.length - frame);
            bodies.push_back(Box(line.At(s), line.ux, line.uy, frame, depth, z0, z0 + height, frameMaterial));
        }
        for (std::int64_t j = 0; j <= rows; ++j) {
            const double z = std::clamp(z0 + cellHeight * double(j) - frame / 2, z0, z0 + height - frame);
            bodies.push_back(Box(line.At(0), line.ux, line.uy, line.length, depth, z, z + frame, frameMaterial));
        }
    }
    for (std::int64_t i = 0; i < columns; ++i)
        for (std::int64_t j = 0; j < rows; ++j) {
            const double s0 = cellWidth * double(i) + (i == 0 ? frame : frame / 2);
            const double s1 = cellWidth * double(i + 1) - (i + 1 == columns ? frame : frame / 2);
            const double zb = z0 + cellHeight * double(j) + (j == 0 ? frame : frame / 2);
            const double zt = z0 + cellHeight * double(j + 1) - (j + 1 == rows ? frame : frame / 2);
            bodies.push_back(Pane(VerticalRect(line, s0, s1, zb, zt, 0), {-line.uy, line.ux, 0}, glass));
        }
    return bodies;
}

std::vector<Body> StairBodies(BuildContext& context, const ElementRecord& stair) {
    const Value& f = stair.fields;
    const double width = f["width"].AsNumber(1.0), riser = f["riser"].AsNumber(0.175),
                 tread = f["tread"].AsNumber(0.28), angle = f["angle"].AsNumber();
    const std::int64_t risers = f["risers"].AsInt();
    if (!Positive(width) || !Positive(riser) || !Positive(tread) || risers < 1 || risers > 200 || !std::isfinite(angle))
        return {};
    const double z0 = StoreyLevel(stair.head.floorInd) + f["bottomOffset"].AsNumber();
    const double ux = std::cos(angle), uy = std::sin(angle);
    const P2 start{f["x"].AsNumber(), f["y"].AsNumber()};
    const std::int32_t material = SurfaceMaterial(context, f["surface"].AsInt());
    std::vector<Body> bodies;
    for (std::int64_t i = 0; i < risers; ++i) {
        const double s = tread * double(i);
        bodies.push_back(
            Box({start.x + ux * s, start.y + uy * s}, ux, uy, tread, width, z0, z0 + riser * double(i + 1), material));
    }
    return bodies;
}

std::vector<Body> RailingBodies(BuildContext& context, const ElementRecord& railing) {
    const Value& f = railing.fields;
    Line line;
    const double height = f["height"].AsNumber(1.1), spacing = f["postSpacing"].AsNumber(1.2),
                 post = f["postSize"].AsNumber(0.05), rail = f["railSize"].AsNumber(0.05);
    if (!ReadLine(f, line) || !Positive(height) || !Positive(spacing) || !Positive(post) || !Positive(rail) ||
        !(rail < height) || !(post < line.length) || !(line.length / spacing < double(kMaxPieces)))
        return {};
    const double z0 = StoreyLevel(railing.head.floorInd) + f["bottomOffset"].AsNumber();
    const std::int32_t material = SurfaceMaterial(context, f["surface"].AsInt());
    const std::int64_t gaps = std::max<std::int64_t>(1, std::int64_t(std::ceil(line.length / spacing - 1e-9)));
    std::vector<Body> bodies;
    for (std::int64_t i = 0; i <= gaps; ++i) {
        const double s = std::clamp(line.length * double(i) / double(gaps) - post / 2, 0.0, line.length - post);
        bodies.push_back(Box(line.At(s), line.ux, line.uy, post, post, z0, z0 + height - rail, material));
    }
    bodies.push_back(Box(line.At(0), line.ux, line.uy, line.length, rail, z0 + height - rail, z0 + height, material));
    return bodies;
}

} // namespace Host::Model3D
