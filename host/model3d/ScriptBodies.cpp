/*
 * Runs a library part's 3D script and turns what it draws into model bodies. ScriptBodies loads
 * the part's 3DSC text and the element's parameters, sets a few global variables, and interprets
 * the script with a BodySink that receives each 3D statement by name with its arguments. The sink
 * keeps a stack of 3×4 transforms, the current material, the resolution and the pending vertices,
 * edges and polygons. It builds a body for each solid, each line and each BODY, and returns a
 * non-empty message on error. Bodies carry the script's transforms in their vertices; ScriptBodies
 * then places each at the element's position, angle and mirror.
 */
#include "model3d/ScriptBodies.hpp"

#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"
#include "gdl2d/GdlInterpreter.hpp"
#include "gdl2d/PartParameters.hpp"
#include "gs/Utf8.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

namespace Host::Model3D {

namespace {

// x' = m[0] x + m[1] y + m[2] z + m[3], and so on row by row.
using Matrix = std::array<double, 12>;
constexpr Matrix Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Composes two affine maps so that applying the result equals applying b first and then a: the
// linear parts multiply, and the translation is a's translation plus a's linear part applied to
// b's.
Matrix Times(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = j == 3 ? a[i * 4 + 3] : 0.0;
            for (int k = 0; k < 3; ++k)
                v += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = v;
        }
    }
    return r;
}

P3 Apply(const Matrix& m, double x, double y, double z) {
    return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11]};
}

// Axis 0 and 1 rotate about x and y, and any other value about z, by degrees in the right-handed
// sense.
Matrix Rotation(int axis, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    switch (axis) {
    case 0:
        return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0};
    case 1:
        return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0};
    default:
        return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
    }
}

class BodySink : public Gdl2D::Sink3D {
public:
    explicit BodySink(BuildContext& context) : context(context) {}

    std::vector<Body> bodies;

    // Returns an empty string when the statement is taken and a message otherwise. numbers is
    // refilled for each statement. MATERIAL and DEFINE MATERIAL are handled first because they
    // take text; any other statement with a text argument fails.
    std::string Statement(const std::string& name, const std::vector<Gdl2D::Value>& args) override {
        numbers.clear();
        if (name == "MATERIAL")
            return Material(args);
        if (name == "DEFINE MATERIAL") {
            if (args.size() < 5)
                return "argumentos insuficientes em DEFINE MATERIAL";
            // args[0] names the material and args[2] to args[4] give its colour, while args[1] is
            // not read. The colour only takes effect for a name first used by MATERIAL after this.
            defined[args[0].text] = {args[2].number, args[3].number, args[4].number};
            return {};
        }
        for (const Gdl2D::Value& v : args) {
            if (v.isText)
                return "numero esperado, texto encontrado em " + name;
            numbers.push_back(v.number);
        }
        // Each transform pushes one matrix, and DEL n removes the last n pushed.
        if (name == "ADD" || name == "ADDX" || name == "ADDY" || name == "ADDZ")
            return Push(name, Translation(name));
        if (name == "MUL" || name == "MULX" || name == "MULY" || name == "MULZ")
            return Push(name, Scaling(name));
        if (name == "ROTX" || name == "ROTY" || name == "ROTZ") {
            if (numbers.empty())
                return "argumentos insuficientes em " + name;
            // name[3] − 'X' maps ROTX, ROTY and ROTZ to axis 0, 1 and 2.
            return Push(name, Rotation(name[3] - 'X', numbers[0]));
        }
        if (name == "XFORM") {
            if (numbers.size() < 12)
                return "argumentos insuficientes em XFORM";
            Matrix m;
            std::copy_n(numbers.begin(), 12, m.begin());
            return Push(name, m);
        }
        if (name == "DEL") {
            if (numbers.empty())
                return "argumentos insuficientes em DEL";
            // DEL 0 is accepted and removes nothing.
            const long n = std::lround(numbers[0]);
            if (n < 0 || static_cast<std::size_t>(n) > stack.size())
                return "DEL remove mais transformacoes do que existem";
            stack.resize(stack.size() - static_cast<std::size_t>(n));
            return {};
        }
        if (name == "BLOCK" || name == "BRICK")
            return Block();
        if (name == "CYLIND")
            return Cylinder();
        if (name == "SPHERE")
            return Sphere();
        if (name == "PRISM" || name == "PRISM_")
            return Prism(name == "PRISM_");
        if (name == "LIN_")
            return Line();
        if (name == "BASE") {
            // BASE drops the pending vertices, edges and polygons but keeps the vertex budget
            // already used.
            primitives = {};
            return {};
        }
        if (name == "VERT" || name == "TEVE")
            return Vertex(name);
        if (name == "EDGE")
            return Edge();
        if (name == "PGON")
            return Pgon();
        if (name == "BODY")
            return FinishBody();
        if (name == "RESOL") {
            if (numbers.empty())
                return "argumentos insuficientes em RESOL";
            // RESOL 2 gives 3 points around a circle, and RESOL 1000 gives 360.
            resolution = static_cast<int>(std::clamp(std::lround(numbers[0]), 3L, 360L));
            return {};
        }
        // What only a renderer or the plan sees: lights (placed from the parameters), hot spots, shadows.
        if (name == "LIGHT" || name == "HOTSPOT" || name == "SHADOW" || name == "TOLER" || name == "RADIUS")
            return {};
        return "instrucao nao suportada pelo interpretador 3D: " + name;
    }

private:
    // The vertices, edges and polygons given since the last BASE or BODY.
    struct Primitives {
        std::vector<P3> vertices;
        std::vector<std::array<std::int32_t, 2>> edges;                           // 1-based vertex indices
        // Each polygon's signed edge refs and its status; polygonMaterials runs beside it with the
        // material current at each PGON.
        std::vector<std::pair<std::vector<std::int32_t>, std::int32_t>> polygons; // edge refs, status
        std::vector<std::int32_t> polygonMaterials;
    };

    BuildContext& context;
    std::vector<double> numbers;
    // Transforms in push order; Current composes them so that the last one pushed acts on a point
    // first.
    std::vector<Matrix> stack;
    std::map<std::string, std::array<double, 3>> defined;
    // Model material index per material name, so one name makes only one model material in a
    // script run.
    std::map<std::string, std::int32_t> definedIndex;
    // Model material index for the next geometry, 1-based, with 0 for none.
    std::int32_t material = 0;
    int resolution = 36;
    Primitives primitives;
    // Vertices counted across the whole run, through BASE and BODY, and checked against
    // MaxScriptVertices.
    std::size_t vertexCount = 0;

    // ADDX 1 followed by ROTZ 90 sends (1, 0, 0) first to (0, 1, 0) and then to (1, 1, 0).
    Matrix Current() const {
        Matrix m = Identity;
        for (const Matrix& t : stack)
            m = Times(m, t);
        return m;
    }
    // A missing matrix means too few numbers, and the message carries the statement's name.
    std::string Push(const std::string& name, const std::optional<Matrix>& m) {
        if (!m)
            return "argumentos insuficientes em " + name;
        stack.push_back(*m);
        return {};
    }
    std::optional<Matrix> Translation(const std::string& name) const {
        const std::size_t need = name == "ADD" ? 3 : 1;
        if (numbers.size() < need)
            return std::nullopt;
        Matrix m = Identity;
        // ADD sets all three offsets at 3, 7 and 11; ADDX, ADDY and ADDZ set one of them, at 3 + 4
        // × axis.
        if (name == "ADD")
            m[3] = numbers[0], m[7] = numbers[1], m[11] = numbers[2];
        else
            m[3 + 4 * (name[3] - 'X')] = numbers[0];
        return m;
    }
    std::optional<Matrix> Scaling(const std::string& name) const {
        const std::size_t need = name == "MUL" ? 3 : 1;
        if (numbers.size() < need)
            return std::nullopt;
        Matrix m = Identity;
        // MUL sets the whole diagonal at 0, 5 and 10; MULX, MULY and MULZ set one entry, at 5 ×
        // axis.
        if (name == "MUL")
            m[0] = numbers[0], m[5] = numbers[1], m[10] = numbers[2];
        else
            m[5 * (name[3] - 'X')] = numbers[0];
        return m;
    }

    std::string Material(const std::vector<Gdl2D::Value>& args) {
        if (args.empty())
            return "argumentos insuficientes em MATERIAL";
        if (!args[0].isText) {
            // A number is a surface index; zero or a negative value means no material.
            const long surface = std::lround(args[0].number);
            material = surface > 0 ? SurfaceMaterial(context, surface) : 0;
            return {};
        }
        // A known name reuses its model material. A new name is appended, taking the DEFINE
        // MATERIAL colour if one was given and otherwise the colour the type is constructed with.
        auto known = definedIndex.find(args[0].text);
        if (known != definedIndex.end()) {
            material = known->second;
            return {};
        }
        auto colour = defined.find(args[0].text);
        API_UmatType umat;
        umat.name = args[0].text;
        if (colour != defined.end())
            umat.surfaceRGB = colour->second;
        context.model.materials.push_back(umat);
        material = static_cast<std::int32_t>(context.model.materials.size());
        definedIndex[args[0].text] = material;
        return {};
    }

    // Counts every vertex a script makes, so that a loop cannot fill the memory.
    bool Allow(std::size_t more) {
        // The count never goes down, so once it passes the limit every later Allow fails,
        // including the call that passed it.
        vertexCount += more;
        return vertexCount <= MaxScriptVertices;
    }
    static std::string TooMany() { return "o script passou de " + std::to_string(MaxScriptVertices) + " vertices"; }

    void Keep(BodyMaker& maker) {
        if (!maker.body.vertices.empty())
            bodies.push_back(std::move(maker.body));
    }

    // Faces of a solid given in local coordinates, each turned outwards from the centre of its corners.
    void Solid(const std::vector<std::vector<P3>>& faces, const P3& centre) {
        // The transform is taken once, so every face of the solid uses the stack as it was at this
        // statement.
        const Matrix m = Current();
        const P3 c = Apply(m, centre.x, centre.y, centre.z);
        BodyMaker maker;
        for (const auto& local : faces) {
            std::vector<P3> loop;
            P3 mid;
            for (const P3& p : local) {
                loop.push_back(Apply(m, p.x, p.y, p.z));
                mid.x += loop.back().x / local.size(), mid.y += loop.back().y / local.size();
                mid.z += loop.back().z / local.size();
            }
            // The direction from the solid's centre to the face's centroid decides which way the
            // face points, which is outwards for a convex solid.
            maker.Face({loop}, {mid.x - c.x, mid.y - c.y, mid.z - c.z}, material);
        }
        Keep(maker);
    }

    std::string Block() {
        if (numbers.size() < 3)
            return "argumentos insuficientes em BLOCK";
        if (!Allow(8))
            return TooMany();
        const double a = numbers[0], b = numbers[1], c = numbers[2];
        // BLOCK a b c spans from the local origin to (a, b, c); corners 0 to 3 form the bottom and
        // corners 4 to 7 the top above them.
        const P3 p[8] = {{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}, {0, 0, c}, {a, 0, c}, {a, b, c}, {0, b, c}};
        Solid({{p[0], p[1], p[2], p[3]},
               {p[4], p[5], p[6], p[7]},
               {p[0], p[1], p[5], p[4]},
               {p[1], p[2], p[6], p[5]},
               {p[2], p[3], p[7], p[6]},
               {p[3], p[0], p[4], p[7]}},
              {a / 2, b / 2, c / 2});
        return {};
    }

    // A prism of a plan ring from z = 0 to z = h, in local coordinates.
    void RingPrism(const std::vector<std::pair<double, double>>& ring, double h) {
        std::vector<std::vector<P3>> faces;
        std::vector<P3> bottom, top;
        double cx = 0, cy = 0;
        for (const auto& [x, y] : ring) {
            bottom.push_back({x, y, 0});
            top.push_back({x, y, h});
            // The centre is the mean of the ring's points, taken at half height.
            cx += x / ring.size(), cy += y / ring.size();
        }
        faces.push_back(bottom);
        faces.push_back(top);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // j wraps to 0, so the last side joins the last point back to the first.
            const std::size_t j = (i + 1) % ring.size();
            faces.push_back({bottom[i], bottom[j], top[j], top[i]});
        }
        Solid(faces, {cx, cy, h / 2});
    }

    std::string Cylinder() {
        if (numbers.size() < 2)
            return "argumentos insuficientes em CYLIND";
        if (!Allow(2 * static_cast<std::size_t>(resolution)))
            return TooMany();
        std::vector<std::pair<double, double>> ring;
        // numbers[0] is the height and numbers[1] the radius. With resolution 36 the points lie 10
        // degrees apart, and 72 vertices were counted.
        for (int k = 0; k < resolution; ++k) {
            const double a = 2 * std::numbers::pi * k / resolution;
            ring.push_back({numbers[1] * std::cos(a), numbers[1] * std::sin(a)});
        }
        RingPrism(ring, numbers[0]);
        return {};
    }

    std::string Prism(bool withStatus) {
        if (numbers.size() < 2)
            return "argumentos insuficientes em PRISM";
        // PRISM n h takes n points of x and y after the height, and PRISM_ takes x, y and status,
        // with the status skipped. PRISM_ 4, 1 with 12 more numbers has size 14, and (14 − 2) / 3
        // gives the 4 points needed.
        const long n = std::lround(numbers[0]);
        const std::size_t per = withStatus ? 3 : 2;
        if (n < 3 || static_cast<std::size_t>(n) > (numbers.size() - 2) / per)
            return "PRISM com menos pontos do que anuncia";
        if (!Allow(2 * static_cast<std::size_t>(n)))
            return TooMany();
        std::vector<std::pair<double, double>> ring;
        for (long k = 0; k < n; ++k)
            ring.push_back({numbers[2 + per * k], numbers[3 + per * k]});
        RingPrism(ring, numbers[1]);
        return {};
    }

    std::string Sphere() {
        if (numbers.empty())
            return "argumentos insuficientes em SPHERE";
        // The sphere has rings bands from pole to pole with around quads in each; resolution 36
        // gives 18 bands and 36 × 19 = 684 vertices counted.
        const int around = resolution, rings = std::max(2, resolution / 2);
        if (!Allow(static_cast<std::size_t>(around) * static_cast<std::size_t>(rings + 1)))
            return TooMany();
        const double r = numbers[0];
        const Matrix m = Current();
        BodyMaker maker;
        auto at = [&](int ring, int k) {
            // theta runs from 0 at the +z pole to π at the −z pole; k equal to around gives the
            // same angle as 0 and closes each band.
            const double theta = std::numbers::pi * ring / rings, phi = 2 * std::numbers::pi * k / around;
            return maker.SharedVertex(Apply(m, r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                            r * std::cos(theta)));
        };
        for (int ring = 0; ring < rings; ++ring)
            for (int k = 0; k < around; ++k) {
                std::vector<std::int32_t> loop{at(ring, k), at(ring + 1, k), at(ring + 1, k + 1), at(ring, k + 1)};
                // The poles' quads close to triangles.
                std::vector<std::int32_t> face;
                // A corner equal to the previous one or to the first is skipped, so a quad's two
                // corners at a pole count once.
                for (std::int32_t v : loop)
                    if (face.empty() || (face.back() != v && face.front() != v))
                        face.push_back(v);
                if (face.size() >= 3)
                    maker.Polygon({face}, material, 2);
            }
        Keep(maker);
        return {};
    }

    std::string Line() {
        if (numbers.size() < 6)
            return "argumentos insuficientes em LIN_";
        if (!Allow(2))
            return TooMany();
        const Matrix m = Current();
        Body body;
        // Both ends go through the current transform; the resulting wire body of two vertices and
        // one edge is built without BodyMaker and has no polygons.
        const P3 a = Apply(m, numbers[0], numbers[1], numbers[2]), b = Apply(m, numbers[3], numbers[4], numbers[5]);
        body.vertices = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
        body.edges = {{1, 2, 0}};
        bodies.push_back(std::move(body));
        return {};
    }

    std::string Vertex(const std::string& name) {
        if (numbers.size() < 3)
            return "argumentos insuficientes em " + name;
        if (!Allow(1))
            return TooMany();
        // The transform applies when the vertex is given, so a change to the stack between VERT
        // statements moves only the later vertices; TEVE's extra numbers are ignored.
        primitives.vertices.push_back(Apply(Current(), numbers[0], numbers[1], numbers[2]));
        return {};
    }

    std::string Edge() {
        if (numbers.size() < 2)
            return "argumentos insuficientes em EDGE";
        const long a = std::lround(numbers[0]), b = std::lround(numbers[1]);
        const long count = static_cast<long>(primitives.vertices.size());
        // Edge ends are 1-based indices into the vertices given since the last BASE or BODY.
        if (a < 1 || b < 1 || a > count || b > count)
            return "EDGE com vertice inexistente";
        // Edges per body are capped at four times the allowed vertex count.
        if (primitives.edges.size() >= MaxScriptVertices * 4)
            return TooMany();
        primitives.edges.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)});
        return {};
    }

    std::string Pgon() {
        if (numbers.size() < 3)
            return "argumentos insuficientes em PGON";
        const long n = std::lround(numbers[0]);
        // PGON n, _, status is followed by n edge refs, and numbers[1] is not read. The check
        // rejects an n larger than the number of refs given.
        if (n < 0 || static_cast<std::size_t>(n) > numbers.size() - 3)
            return "PGON com menos arestas do que anuncia";
        const long edgeCount = static_cast<long>(primitives.edges.size());
        std::vector<std::int32_t> refs;
        for (long k = 0; k < n; ++k) {
            const long ref = std::lround(numbers[3 + static_cast<std::size_t>(k)]);
            // Refs are signed, and a negative one uses its edge backwards; 0 passes this check and
            // later separates a hole.
            if (ref < -edgeCount || ref > edgeCount)
                return "PGON com aresta inexistente";
            refs.push_back(static_cast<std::int32_t>(ref));
        }
        primitives.polygons.push_back({std::move(refs), static_cast<std::int32_t>(std::lround(numbers[2]))});
        // The polygon keeps the material current at its PGON statement, not the one current at
        // BODY.
        primitives.polygonMaterials.push_back(material);
        return {};
    }

    // The body of the vertices, edges and polygons given since BASE: each polygon's loops of edges become loops
    // of vertices (an edge used backwards starts at its second vertex; 0 separates a hole).
    std::string FinishBody() {
        BodyMaker maker;
        for (const P3& p : primitives.vertices)
            maker.Vertex(p);
        for (std::size_t k = 0; k < primitives.polygons.size(); ++k) {
            // Starts with one empty loop. Refs 1, 2, 3, 0, −6, −5, −4 give an outline from the
            // first vertices of edges 1 to 3 and a hole from the second vertices of edges 6, 5 and
            // 4.
            std::vector<std::vector<std::int32_t>> loops{{}};
            for (std::int32_t ref : primitives.polygons[k].first) {
                if (ref == 0) {
                    loops.emplace_back();
                    continue;
                }
                const auto& edge = primitives.edges[static_cast<std::size_t>(std::abs(ref)) - 1];
                loops.back().push_back(ref > 0 ? edge[0] : edge[1]);
            }
            // Loops of fewer than three vertices, such as the empty one a leading or doubled 0
            // leaves, are dropped, and a polygon left with no loop is skipped.
            std::erase_if(loops, [](const auto& loop) { return loop.size() < 3; });
            if (!loops.empty())
                maker.Polygon(loops, primitives.polygonMaterials[k], primitives.polygons[k].second);
        }
        // A body of edges alone is a wire body.
        if (maker.body.polygons.empty())
            for (const auto& edge : primitives.edges)
                maker.body.edges.push_back({edge[0], edge[1], 0});
        Keep(maker);
        // Clearing after BODY makes the next body's VERT and EDGE indices start again from 1.
        primitives = {};
        return {};
    }
};

} // namespace

ScriptOutcome ScriptBodies(BuildContext& context, const ElementRecord& element) {
    ScriptOutcome outcome;
    const std::int32_t libIndex = static_cast<std::int32_t>(element.fields["libInd"].AsInt());
    // No part, no 3DSC section or no parameters give an empty outcome with no error, so the
    // element gets neither a body nor a script error.
    if (libIndex <= 0)
        return outcome;
    GSHandle data = nullptr;
    GS::UniString text;
    if (HostGetLibraryPartSection(libIndex, {API_SectionCode("3DSC"), 0}, &data, &text) != NoError)
        return outcome;
    BMKillHandle(&data);
    Gdl2D::Run run;
    if (Gdl2D::LoadElementParameters(libIndex, element.head.guid, run) != NoError)
        return outcome;
    auto number = [](double n) { return Gdl2D::Value{false, n, {}, {}}; };
    const Value& f = element.fields;
    run.variables["GLOB_VIEW_TYPE"] = number(3);
    run.variables["GLOB_CONTEXT"] = number(3);
    run.variables["GLOB_SEO_TOOL_MODE"] = number(0);
    run.variables["GLOB_SCALE"] = number(TheProject().floorPlanScale);
    run.variables["SYMB_MIRRORED"] = number(f["mirrored"].AsBool() ? 1 : 0);
    // The element angle is in radians, but the script sees degrees.
    run.variables["SYMB_ROTANGLE"] = number(f["angle"].AsNumber() * 180.0 / std::numbers::pi);
    run.maxSteps = MaxScriptSteps;
    BodySink sink(context);
    run.sink3D = &sink;
    // Runs with at most MaxScriptSteps steps; 2D primitives the script draws are accepted and
    // discarded.
    const Gdl2D::Result result =
        Gdl2D::Interpret(GS::Utf16ToUtf8(text.ToUStr()), run,
                         [](const API_Primitive&, const std::vector<API_Coord>*, const std::vector<std::int32_t>*,
                            const std::vector<API_PolyArc>*) { return NoError; });
    if (result.code != NoError) {
        // On error every body the script made is dropped and only the message is returned, or a
        // generic one with the code when the interpreter gives none.
        outcome.error = result.error.empty() ? "GDL 3D: erro " + std::to_string(result.code) : result.error;
        return outcome;
    }
    // Placement: rotation about z, optional mirror in x, then the position with absolute z.
    const double angle = f["angle"].AsNumber();
    const double mirror = f["mirrored"].AsBool() ? -1.0 : 1.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double z = StoreyLevel(element.head.floorInd) + f["level"].AsNumber();
    for (Body& body : sink.bodies) {
        // The same placement as a mesh: local x is mirrored, then rotated about z by the element
        // angle, then moved to x, y and the storey level plus the element level.
        body.head.tranmat = {c * mirror, -s, 0, f["x"].AsNumber(), s * mirror, c, 0, f["y"].AsNumber(), 0, 0, 1, z};
        outcome.bodies.push_back(std::move(body));
    }
    return outcome;
}

} // namespace Host::Model3D
