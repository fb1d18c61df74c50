#include "render/ModelPicture.hpp"
#include "render/DrawingAttributes.hpp"
#include "render/PictureFile.hpp"

#include "api/DrawingFields.hpp"
#include "model3d/ModelBuilder.hpp"
#include "project/Project.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Host::Render {

namespace {

using V3 = std::array<double, 3>;

constexpr double Margin = 10.0;         // mm around the model
constexpr double ModelAcrossMm = 250.0; // the model's larger side on paper
constexpr double MaxPixels = 8000.0;    // a side of a PNG
constexpr double PointsPerMm = 72.0 / 25.4;
constexpr double VectorPixelsPerMm = 6.0; // the raster under the outlines of an SVG or PDF
// Samples per pixel side: edges of faces come out smooth; larger pictures take one sample per pixel.
constexpr int Supersampling = 2;
constexpr double SupersampledPixelLimit = 4.0e6;
// The cut lies this far above the map it uncovers, so that the walls still show where the rooms end.
constexpr double CutAboveMaps = 0.02; // m
// Maps lie 1 cm (isolines 1.3 cm) off the surface they colour.
constexpr double MapOffWall = 0.03; // m
// Neighbouring faces meeting at less than this angle show no line between them (facets of a curved body).
const double CreaseCosine = std::cos(20.0 * M_PI / 180.0);
constexpr Rgb CutColour{0.33, 0.33, 0.35};
constexpr Rgb Background{1.0, 1.0, 1.0};
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Seen from the south-west, 30 degrees above the horizon: screen right, screen up and into the scene, orthonormal.
struct View {
    V3 right{std::cos(M_PI / 4.0), -std::sin(M_PI / 4.0), 0.0};
    V3 up{std::sin(M_PI / 4.0) * std::sin(M_PI / 6.0), std::cos(M_PI / 4.0) * std::sin(M_PI / 6.0),
          std::cos(M_PI / 6.0)};
    V3 into{std::sin(M_PI / 4.0) * std::cos(M_PI / 6.0), std::cos(M_PI / 4.0) * std::cos(M_PI / 6.0),
            -std::sin(M_PI / 6.0)};
    double U(const V3& p) const { return Dot(p, right); }
    double V(const V3& p) const { return Dot(p, up); }
    double Depth(const V3& p) const { return Dot(p, into); }
};

// ---- the legend

struct LegendRow {
    std::string label;
    std::optional<Rgb> colour; // none for a box the plan draws without a colour of its own
};

struct Legend {
    std::string title; // may be empty
    std::vector<LegendRow> rows;
};

// ---- what is drawn

// Lamps and objects stay whole in the cut-away; maps are the false-colour faces (of flat surfaces).
enum class Kind { Building, Object, Map };

struct Loop {
    std::vector<V3> points;
    std::vector<bool> hidden; // of the edge from each point to the next
};

struct Face {
    std::vector<Loop> loops; // the outer one first
    V3 normal{0, 0, 1};      // unit, by the outer loop's turn
    Rgb colour{0.7, 0.7, 0.7};
    double alpha = 1.0;
    Kind kind = Kind::Building;
    std::size_t element = 0;
    API_ElemTypeID type = 0;    // of the element
    std::int32_t surface = 0;   // project surface, 0 for none
    std::optional<double> cutZ; // the height of the cut-away's plane through it
};

struct Page {
    double minU = 0.0, maxU = 1.0, minV = 0.0, maxV = 1.0;
    double mmPerMetre = 1.0;
    double ModelWidthMm() const { return (maxU - minU) * mmPerMetre + 2 * Margin; }
    double ModelHeightMm() const { return (maxV - minV) * mmPerMetre + 2 * Margin; }
    std::array<double, 2> Paper(double u, double v) const {
        return {(u - minU) * mmPerMetre + Margin, (maxV - v) * mmPerMetre + Margin};
    }
};

struct Scene {
    std::vector<Face> faces;
    bool cutAway = false;
    Legend legend;
    Page page;
    bool empty = true;
};

V3 NewellNormal(const std::vector<V3>& ring) {
    V3 n{0, 0, 0};
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const V3& a = ring[i];
        const V3& c = ring[(i + 1) % ring.size()];
        n[0] += (a[1] - c[1]) * (a[2] + c[2]);
        n[1] += (a[2] - c[2]) * (a[0] + c[0]);
        n[2] += (a[0] - c[0]) * (a[1] + c[1]);
    }
    return n;
}

double Area(const Face& f) {
    double a = 0.0;
    for (std::size_t l = 0; l < f.loops.size(); ++l) {
        const V3 n = NewellNormal(f.loops[l].points);
        a += (l == 0 ? 0.5 : -0.5) * std::sqrt(Dot(n, n));
    }
    return a;
}

std::vector<Face> ModelFaces(const DrawingAttributes& surfaces) {
    const std::shared_ptr<const Model3D::Model> model = Model3D::CurrentModel(true);
    struct Owner {
        bool shown = false;
        Kind kind = Kind::Building;
        std::size_t element = 0;
        API_ElemTypeID type = 0;
    };
    std::vector<Owner> owners(model->bodies.size() + 1);
    std::size_t elementCount = 0;
    for (const auto& [guid, range] : model->ranges) {
        const ElementRecord* element = FindElement(guid);
        if (element == nullptr || range.fbody < 1)
            continue;
        const API_ElemTypeID type = element->head.typeID;
        const Owner owner{surfaces.LayerShown(element->head.layer),
                          type == API_LampID || type == API_ObjectID ? Kind::Object : Kind::Building, ++elementCount,
                          type};
        for (std::int32_t b = range.fbody; b <= range.lbody && std::size_t(b) < owners.size(); ++b)
            owners[std::size_t(b)] = owner;
    }
    std::vector<Face> faces;
    for (std::size_t b = 0; b < model->bodies.size(); ++b) {
        const Owner& owner = owners[b + 1];
        if (!owner.shown)
            continue;
        const Model3D::Body& body = model->bodies[b];
        const auto& t = body.head.tranmat;
        auto world = [&](std::int32_t vertex) {
            const API_VertType& v = body.vertices[std::size_t(vertex - 1)];
            return V3{t[0] * v.x + t[1] * v.y + t[2] * v.z + t[3], t[4] * v.x + t[5] * v.y + t[6] * v.z + t[7],
                      t[8] * v.x + t[9] * v.y + t[10] * v.z + t[11]};
        };
        for (const auto& polygon : body.polygons) {
            Face face;
            face.loops.emplace_back();
            for (std::int32_t ref : polygon.edgeRefs) {
                if (ref == 0) {
                    face.loops.emplace_back();
                    continue;
                }
                const std::size_t edge = std::size_t(std::abs(ref)) - 1;
                if (edge >= body.edges.size())
                    continue;
                const API_EdgeType& e = body.edges[edge];
                const std::int32_t v = ref > 0 ? e.vert1 : e.vert2;
                if (v >= 1 && std::size_t(v) <= body.vertices.size()) {
                    face.loops.back().points.push_back(world(v));
                    face.loops.back().hidden.push_back((e.status & 3) != 0);
                }
            }
            std::erase_if(face.loops, [](const Loop& l) { return l.points.size() < 3; });
            // A point beyond any number would stretch the page to nothing: such a face is left out.
            const bool finite = std::all_of(face.loops.begin(), face.loops.end(), [](const Loop& l) {
                return std::all_of(l.points.begin(), l.points.end(), [](const V3& p) {
                    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
                });
            });
            if (!finite)
                continue;
            if (face.loops.empty())
                continue;
            const V3 n = NewellNormal(face.loops.front().points);
            const double length = std::sqrt(Dot(n, n));
            if (!(length > 1e-12))
                continue;
            face.normal = {n[0] / length, n[1] / length, n[2] / length};
            face.kind = owner.kind;
            face.element = owner.element;
            face.type = owner.type;
            const std::int32_t material = polygon.material > 0 ? polygon.material : body.head.iumat;
            if (material >= 1 && std::size_t(material) <= model->materials.size()) {
                const API_UmatType& m = model->materials[std::size_t(material) - 1];
                face.colour = m.surfaceRGB;
                // A surface of the project gives its own colour, as the 3D window shows it.
                if (auto surface = surfaces.surfaces.find(m.surfaceIndex); surface != surfaces.surfaces.end())
                    face.colour = surface->second;
                face.surface = m.surfaceIndex;
                face.alpha = 1.0 - std::clamp(m.transparencyPercent, 0.0, 100.0) / 100.0 * 0.8;
            }
            if (face.kind == Kind::Building && surfaces.flatSurfaces.contains(face.surface))
                face.kind = Kind::Map;
            faces.push_back(std::move(face));
        }
    }
    return faces;
}

// Maps facing up (work planes, floors): what the cut-away keeps in sight.
bool IsUpMap(const Face& face) {
    return face.kind == Kind::Map && face.normal[2] > 0.9;
}

// ---- rasterising

struct Grid {
    Page page;
    double samplesPerMm = 1.0;
    int width = 1, height = 1;
    double SX(double u) const { return ((u - page.minU) * page.mmPerMetre + Margin) * samplesPerMm; }
    double SY(double v) const { return ((page.maxV - v) * page.mmPerMetre + Margin) * samplesPerMm; }
    double U(double sx) const { return (sx / samplesPerMm - Margin) / page.mmPerMetre + page.minU; }
    double V(double sy) const { return page.maxV - (sy / samplesPerMm - Margin) / page.mmPerMetre; }
    // A depth difference of one sample, in metres.
    double SampleMetres() const { return 1.0 / (samplesPerMm * page.mmPerMetre); }
};

// Calls fragment(index, depth, worldZ) for every sample whose centre the face covers (even-odd over its loops).
template <class Fragment> void Rasterise(const Grid& grid, const View& view, const Face& face, Fragment&& fragment) {
    const double nU = Dot(face.normal, view.right), nV = Dot(face.normal, view.up), nD = Dot(face.normal, view.into);
    if (std::abs(nD) < 1e-9)
        return; // seen edge-on
    const double c = Dot(face.normal, face.loops.front().points.front());
    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges;
    double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
    for (const Loop& loop : face.loops)
        for (std::size_t i = 0; i < loop.points.size(); ++i) {
            const V3& a = loop.points[i];
            const V3& b = loop.points[(i + 1) % loop.points.size()];
            const Edge e{grid.SX(view.U(a)), grid.SY(view.V(a)), grid.SX(view.U(b)), grid.SY(view.V(b))};
            top = std::min(top, e.y0), bottom = std::max(bottom, e.y0);
            edges.push_back(e);
        }
    const int firstRow = std::max(0, int(std::ceil(top - 0.5)));
    const int lastRow = std::min(grid.height - 1, int(std::floor(bottom - 0.5)));
    std::vector<double> crossings;
    for (int j = firstRow; j <= lastRow; ++j) {
        const double yc = j + 0.5;
        crossings.clear();
        for (const Edge& e : edges)
            if ((e.y0 <= yc) != (e.y1 <= yc))
                crossings.push_back(e.x0 + (yc - e.y0) / (e.y1 - e.y0) * (e.x1 - e.x0));
        std::sort(crossings.begin(), crossings.end());
        const double v = grid.V(yc);
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = std::max(0, int(std::ceil(crossings[k] - 0.5)));
            const int to = std::min(grid.width - 1, int(std::ceil(crossings[k + 1] - 0.5)) - 1);
            for (int i = from; i <= to; ++i) {
                const double u = grid.U(i + 0.5);
                const double depth = (c - u * nU - v * nV) / nD;
                const double z = u * view.right[2] + v * view.up[2] + depth * view.into[2];
                fragment(std::size_t(j) * std::size_t(grid.width) + std::size_t(i), depth, z);
            }
        }
    }
}

Page PageOf(const std::vector<Face>& faces, const View& view) {
    Page page;
    double minU = std::numeric_limits<double>::max(), maxU = std::numeric_limits<double>::lowest();
    double minV = minU, maxV = maxU;
    for (const Face& f : faces)
        for (const Loop& l : f.loops)
            for (const V3& p : l.points) {
                minU = std::min(minU, view.U(p)), maxU = std::max(maxU, view.U(p));
                minV = std::min(minV, view.V(p)), maxV = std::max(maxV, view.V(p));
            }
    if (minU > maxU) {
        minU = minV = 0.0;
        maxU = maxV = 1.0;
    }
    page.minU = minU, page.maxU = maxU, page.minV = minV, page.maxV = maxV;
    page.mmPerMetre = ModelAcrossMm / std::max(std::max(maxU - minU, maxV - minV), 1e-6);
    return page;
}

Grid GridOf(const Page& page, double samplesPerMm) {
    Grid grid;
    grid.page = page;
    grid.samplesPerMm = samplesPerMm;
    grid.width = std::max(1, int(std::ceil(page.ModelWidthMm() * samplesPerMm)));
    grid.height = std::max(1, int(std::ceil(page.ModelHeightMm() * samplesPerMm)));
    return grid;
}

// ---- the cut-away

// Keeps the part of a loop at or below z (Sutherland-Hodgman against one plane; a concave loop may keep slivers of
// no area along the cut, which cover no sample). The new edges along the cut are outlines of the cut face.
Loop ClipBelow(const Loop& loop, double z) {
    Loop out;
    const std::size_t n = loop.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V3& a = loop.points[i];
        const V3& b = loop.points[(i + 1) % n];
        const bool aIn = a[2] <= z, bIn = b[2] <= z;
        auto cross = [&] {
            const double t = (z - a[2]) / (b[2] - a[2]);
            return V3{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), z};
        };
        if (aIn) {
            out.points.push_back(a);
            out.hidden.push_back(loop.hidden[i]);
            if (!bIn) {
                out.points.push_back(cross());
                out.hidden.push_back(false); // along the cut
            }
        } else if (bIn) {
            out.points.push_back(cross());
            out.hidden.push_back(loop.hidden[i]);
        }
    }
    return out;
}

// The planes the cut-away keeps in sight: maps facing up at heights where they cover at least a quarter of the
// area of the largest such height (the work planes, or the floors when the work planes are not shown; not window
// sills).
std::vector<bool> PlanesInSight(const std::vector<Face>& faces) {
    std::map<long long, double> areaAt; // by height in centimetres
    auto height = [](const Face& f) {
        double z = 0.0;
        for (const V3& p : f.loops.front().points)
            z += p[2];
        return std::llround(z / double(f.loops.front().points.size()) * 100.0);
    };
    for (const Face& f : faces)
        if (IsUpMap(f))
            areaAt[height(f)] += Area(f);
    double largest = 0.0;
    for (const auto& [z, a] : areaAt)
        largest = std::max(largest, a);
    std::vector<bool> inSight;
    for (const Face& f : faces)
        inSight.push_back(IsUpMap(f) && areaAt[height(f)] >= 0.25 * largest);
    return inSight;
}

// Elements (and maps on walls, ceilings and sills) that stand in front of a plane kept in sight, above it, are cut
// just above it (above the highest such plane they hide: a work plane, not the floor seen beside it); they are
// found on a coarse picture of the whole model.
void CutAway(Scene& scene, const View& view) {
    const std::vector<bool> inSight = PlanesInSight(scene.faces);
    if (std::none_of(inSight.begin(), inSight.end(), [](bool b) { return b; }))
        return;
    scene.cutAway = true;
    const Page page = PageOf(scene.faces, view);
    const Grid grid = GridOf(page, 500.0 / std::max(page.ModelWidthMm(), page.ModelHeightMm()));
    const double slack = 2.0 * grid.SampleMetres();
    struct Seen {
        float depth = std::numeric_limits<float>::infinity();
        float z = 0.0f;
    };
    std::vector<Seen> maps(std::size_t(grid.width) * std::size_t(grid.height));
    for (std::size_t k = 0; k < scene.faces.size(); ++k)
        if (inSight[k] && Dot(scene.faces[k].normal, view.into) < 0.0)
            Rasterise(grid, view, scene.faces[k], [&](std::size_t i, double depth, double z) {
                if (float(depth) < maps[i].depth)
                    maps[i] = {float(depth), float(z)};
            });
    auto highestHidden = [&](const Face& f) {
        std::optional<double> cutZ;
        Rasterise(grid, view, f, [&](std::size_t i, double depth, double z) {
            const double above = double(maps[i].z) + CutAboveMaps;
            if (std::isfinite(maps[i].depth) && z > above && depth < double(maps[i].depth) - slack)
                cutZ = std::max(cutZ.value_or(above), above);
        });
        return cutZ;
    };
    std::map<std::size_t, double> elementCut;
    for (std::size_t k = 0; k < scene.faces.size(); ++k) {
        Face& f = scene.faces[k];
        if (f.kind == Kind::Object || inSight[k])
            continue;
        const std::optional<double> cutZ = highestHidden(f);
        if (!cutZ)
            continue;
        if (f.kind == Kind::Map)
            f.cutZ = cutZ;
        else if (auto [it, added] = elementCut.try_emplace(f.element, *cutZ); !added)
            it->second = std::max(it->second, *cutZ);
    }
    // A map on a cut wall goes with it, though the piece of it left standing would hide nothing. A Zone is no
    // surface: the maps within its volume stay as they are.
    struct Box {
        V3 low, high;
        double cutZ;
    };
    std::map<std::size_t, Box> boxes;
    for (Face& f : scene.faces) {
        auto cut = elementCut.find(f.element);
        if (f.kind != Kind::Building || cut == elementCut.end())
            continue;
        f.cutZ = cut->second;
        if (f.type == API_ZoneID)
            continue;
        const V3& first = f.loops.front().points.front();
        Box& box = boxes.try_emplace(f.element, Box{first, first, cut->second}).first->second;
        for (const Loop& l : f.loops)
            for (const V3& p : l.points)
                for (int k = 0; k < 3; ++k)
                    box.low[k] = std::min(box.low[k], p[k]), box.high[k] = std::max(box.high[k], p[k]);
    }
    for (std::size_t k = 0; k < scene.faces.size(); ++k) {
        Face& f = scene.faces[k];
        if (f.kind != Kind::Map || inSight[k])
            continue;
        for (const auto& [element, box] : boxes) {
            const bool on = std::all_of(f.loops.front().points.begin(), f.loops.front().points.end(), [&](const V3& p) {
                for (int k = 0; k < 3; ++k)
                    if (p[k] < box.low[k] - MapOffWall || p[k] > box.high[k] + MapOffWall)
                        return false;
                return true;
            });
            if (on)
                f.cutZ = std::max(f.cutZ.value_or(box.cutZ), box.cutZ);
        }
    }
    std::vector<Face> kept;
    for (Face& f : scene.faces) {
        if (f.cutZ) {
            Loop outer = ClipBelow(f.loops.front(), *f.cutZ);
            if (outer.points.size() < 3)
                continue;
            std::vector<Loop> loops{std::move(outer)};
            for (std::size_t l = 1; l < f.loops.size(); ++l)
                if (Loop hole = ClipBelow(f.loops[l], *f.cutZ); hole.points.size() >= 3)
                    loops.push_back(std::move(hole));
            f.loops = std::move(loops);
        }
        kept.push_back(std::move(f));
    }
    scene.faces = std::move(kept);
}

// The colour legends of the floor plan: columns of filled boxes 8 units wide and 4 high, 5 units apart, each with its
// text 10 units right of the box's left edge and 0.6 above its bottom (the unit: a paper millimetre at the plan's
// scale), the highest box first; a text 2 units above the top box, at its left edge, is the legend's title. The
// latest drawn first.
std::vector<Legend> PlanLegends() {
    struct Box {
        double minX, minY, maxX, maxY;
        std::optional<Rgb> colour;
        std::int16_t storey;
    };
    struct Label {
        double x, y;
        std::string text;
        std::uint64_t serial;
        std::int16_t storey;
    };
    std::vector<Box> boxes;
    std::vector<Label> texts;
    for (const auto& [guid, record] : TheProject().model.elements) {
        if (record.database != 0)
            continue;
        const API_Element e{record.head, record.fields};
        if (record.head.typeID == API_TextID) {
            const API_TextType text = ElementFields::GetText(e);
            texts.push_back({text.x, text.y, GS::Utf16ToUtf8(ElementFields::GetParagraphs(record.memo).text),
                             record.serial, record.head.floorInd});
        } else if (record.head.typeID == API_HatchID) {
            const API_PolygonMemo polygon = ElementFields::GetPolygon(record.memo);
            if (polygon.coords.size() < 4 || polygon.coords.size() > 6)
                continue;
            Box box{std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest(),
                    std::nullopt,
                    record.head.floorInd};
            for (const auto& c : polygon.coords)
                box.minX = std::min(box.minX, c.x), box.minY = std::min(box.minY, c.y),
                box.maxX = std::max(box.maxX, c.x), box.maxY = std::max(box.maxY, c.y);
            const API_HatchType hatch = ElementFields::GetHatch(e);
            if (hatch.useRgb)
                box.colour = hatch.rgb;
            boxes.push_back(box);
        }
    }
    struct Row {
        const Box* box;
        const Label* label;
        double unit;
    };
    std::vector<Row> rows;
    for (const Box& box : boxes) {
        const double unit = (box.maxX - box.minX) / 8.0;
        const double tolerance = unit * 1e-3;
        if (!(unit > 0.0) || std::abs(box.maxY - box.minY - 4.0 * unit) > tolerance)
            continue;
        for (const Label& label : texts)
            if (label.storey == box.storey && std::abs(label.x - (box.minX + 10.0 * unit)) <= tolerance &&
                std::abs(label.y - (box.minY + 0.6 * unit)) <= tolerance) {
                rows.push_back({&box, &label, unit});
                break;
            }
    }
    // Top to bottom within a column: a row 5 units under the one before continues its legend.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.box->storey != b.box->storey)
            return a.box->storey < b.box->storey;
        if (a.box->minX != b.box->minX)
            return a.box->minX < b.box->minX;
        return a.box->maxY > b.box->maxY;
    });
    struct Found {
        Legend legend;
        std::uint64_t serial = 0;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const double tolerance = r.unit * 1e-3;
        const bool continues = i > 0 && rows[i - 1].box->storey == r.box->storey &&
                               std::abs(rows[i - 1].box->minX - r.box->minX) <= tolerance &&
                               std::abs(rows[i - 1].unit - r.unit) <= tolerance &&
                               std::abs(rows[i - 1].box->minY - 5.0 * r.unit - r.box->minY) <= tolerance;
        if (!continues) {
            found.emplace_back();
            for (const Label& title : texts)
                if (title.storey == r.box->storey && std::abs(title.x - r.box->minX) <= tolerance &&
                    std::abs(title.y - (r.box->maxY + 2.0 * r.unit)) <= tolerance &&
                    title.serial >= found.back().serial) {
                    found.back().legend.title = title.text;
                    found.back().serial = title.serial;
                }
        }
        found.back().legend.rows.push_back({r.label->text, r.box->colour});
        found.back().serial = std::max(found.back().serial, r.label->serial);
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.serial > b.serial; });
    std::vector<Legend> legends;
    for (Found& f : found)
        legends.push_back(std::move(f.legend));
    return legends;
}

bool SameColour(const Rgb& a, const Rgb& b) {
    return std::abs(a[0] - b[0]) < 0.5 / 255.0 && std::abs(a[1] - b[1]) < 0.5 / 255.0 &&
           std::abs(a[2] - b[2]) < 0.5 / 255.0;
}

// The text stands in the name as a word of its own.
bool NamesText(const std::string& name, const std::string& text) {
    if (text.empty())
        return false;
    for (std::size_t at = name.find(text); at != std::string::npos; at = name.find(text, at + 1)) {
        const std::size_t end = at + text.size();
        if ((at == 0 || name[at - 1] == ' ') && (end == name.size() || name[end] == ' '))
            return true;
    }
    return false;
}

// Share of the maps' area a legend must account for: the rest may be lines drawn over the bands (isolines), in a
// colour of their own that no legend box shows.
constexpr double LegendShare = 0.9;

// The legend of the maps shown: the latest plan legend whose boxes account for nearly all the maps' area, a map
// counting when a box has its surface's colour and the box's text stands in the surface's name (two calculations
// with as many levels share their colours, not their ranges). Without one, the maps' surfaces themselves, named,
// the project's latest surface first.
Legend LegendOf(const std::vector<Face>& faces, const DrawingAttributes& surfaces) {
    std::map<std::int32_t, double> areaOf;
    double total = 0.0;
    for (const Face& f : faces)
        if (f.kind == Kind::Map && f.surface > 0) {
            areaOf[f.surface] += Area(f);
            total += Area(f);
        }
    if (areaOf.empty())
        return {};
    auto nameOf = [&](std::int32_t surface) {
        auto it = surfaces.surfaceNames.find(surface);
        return it != surfaces.surfaceNames.end() ? it->second : std::string();
    };
    for (Legend& plan : PlanLegends()) {
        double shown = 0.0;
        for (const auto& [surface, area] : areaOf) {
            const Rgb colour = surfaces.surfaces.at(surface);
            const std::string name = nameOf(surface);
            if (std::any_of(plan.rows.begin(), plan.rows.end(), [&](const LegendRow& r) {
                    return r.colour && SameColour(*r.colour, colour) && NamesText(name, r.label);
                }))
                shown += area;
        }
        if (shown >= LegendShare * total)
            return std::move(plan);
    }
    Legend legend;
    for (auto it = areaOf.rbegin(); it != areaOf.rend(); ++it)
        legend.rows.push_back({nameOf(it->first), surfaces.surfaces.at(it->first)});
    return legend;
}

Scene BuildScene(const Request& request, const View& view) {
    Scene scene;
    const DrawingAttributes surfaces = ReadDrawingAttributes(request);
    scene.faces = ModelFaces(surfaces);
    scene.empty = scene.faces.empty();
    scene.legend = LegendOf(scene.faces, surfaces);
    CutAway(scene, view);
    // Maps are seen from their front only; the page holds what is drawn.
    std::vector<Face> drawn;
    for (const Face& f : scene.faces)
        if (f.kind != Kind::Map || Dot(f.normal, view.into) < 0.0)
            drawn.push_back(f);
    scene.page = PageOf(drawn, view);
    return scene;
}

// ---- the picture

std::uint32_t Pack(const Rgb& c) {
    auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xFF000000u | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

Rgb Unpack(std::uint32_t p) {
    return {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0};
}

Rgb FaceColour(const Face& face, const View& view) {
    const bool back = Dot(face.normal, view.into) > 0.0;
    if (face.cutZ && back && face.kind == Kind::Building)
        return CutColour; // the inside of a cut solid
    if (face.kind == Kind::Map)
        return face.colour; // read against the legend: unshaded
    const V3 light{-0.4, -0.6, 0.7};
    const double cosine = std::abs(Dot(face.normal, light)) / std::sqrt(Dot(light, light));
    const double shade = 0.45 + 0.55 * cosine;
    return {face.colour[0] * shade, face.colour[1] * shade, face.colour[2] * shade};
}

struct Raster {
    Grid grid;
    std::vector<float> depth;
    std::vector<std::uint32_t> colour;
};

Raster Draw(const Scene& scene, const View& view, double samplesPerMm) {
    Raster r;
    r.grid = GridOf(scene.page, samplesPerMm);
    const std::size_t n = std::size_t(r.grid.width) * std::size_t(r.grid.height);
    r.depth.assign(n, std::numeric_limits<float>::infinity());
    r.colour.assign(n, Pack(Background));
    std::vector<const Face*> glass;
    for (const Face& f : scene.faces) {
        if (f.kind == Kind::Map && Dot(f.normal, view.into) >= 0.0)
            continue;
        if (f.alpha < 0.999) {
            glass.push_back(&f);
            continue;
        }
        const std::uint32_t c = Pack(FaceColour(f, view));
        Rasterise(r.grid, view, f, [&](std::size_t i, double depth, double) {
            if (float(depth) < r.depth[i]) {
                r.depth[i] = float(depth);
                r.colour[i] = c;
            }
        });
    }
    // See-through faces over the opaque picture, the farthest first; they hide no outline.
    auto farthest = [&](const Face* f) {
        double d = std::numeric_limits<double>::lowest();
        for (const V3& p : f->loops.front().points)
            d = std::max(d, view.Depth(p));
        return d;
    };
    std::stable_sort(glass.begin(), glass.end(),
                     [&](const Face* a, const Face* b) { return farthest(a) > farthest(b); });
    for (const Face* f : glass) {
        const Rgb c = FaceColour(*f, view);
        Rasterise(r.grid, view, *f, [&](std::size_t i, double depth, double) {
            if (float(depth) < r.depth[i]) {
                const Rgb under = Unpack(r.colour[i]);
                r.colour[i] = Pack({under[0] + (c[0] - under[0]) * f->alpha, under[1] + (c[1] - under[1]) * f->alpha,
                                    under[2] + (c[2] - under[2]) * f->alpha});
            }
        });
    }
    return r;
}

// ---- outlines

struct Segment {
    V3 a, b;
};

// The outlines of the drawn faces: every edge of a face bounding one face only, or two faces that meet at an
// angle (not the facets of a curved body, nor two bands of a map); edges the model marks hidden are left out, and
// so are those of the maps seen from behind, which are not drawn.
std::vector<Segment> Outlines(const Scene& scene, const View& view) {
    struct Key {
        std::array<std::int64_t, 6> q;
        auto operator<=>(const Key&) const = default;
    };
    auto quantise = [](const V3& p) {
        return std::array<std::int64_t, 3>{std::llround(p[0] * 1e4), std::llround(p[1] * 1e4),
                                           std::llround(p[2] * 1e4)};
    };
    struct Use {
        Segment segment;
        std::vector<V3> normals;
        bool hidden = false;
    };
    std::map<Key, Use> uses;
    for (const Face& f : scene.faces) {
        if (f.kind == Kind::Map && Dot(f.normal, view.into) >= 0.0)
            continue;
        for (const Loop& loop : f.loops)
            for (std::size_t i = 0; i < loop.points.size(); ++i) {
                const V3& a = loop.points[i];
                const V3& b = loop.points[(i + 1) % loop.points.size()];
                auto qa = quantise(a), qb = quantise(b);
                if (qa == qb)
                    continue;
                if (qb < qa)
                    std::swap(qa, qb);
                Use& use = uses[Key{{qa[0], qa[1], qa[2], qb[0], qb[1], qb[2]}}];
                if (use.normals.empty())
                    use.segment = {a, b};
                use.normals.push_back(f.normal);
                use.hidden = use.hidden || loop.hidden[i];
            }
    }
    std::vector<Segment> out;
    for (const auto& [key, use] : uses) {
        if (use.hidden)
            continue;
        bool crease = use.normals.size() != 2;
        if (!crease)
            crease = std::abs(Dot(use.normals[0], use.normals[1])) < CreaseCosine;
        if (crease)
            out.push_back(use.segment);
    }
    return out;
}

// The pieces of a segment that no face hides, in paper millimetres: tested against the depth buffer every half
// sample, visible where it lies no deeper than the nearest-but-farthest sample around it plus a bias of a sample
// and a half (so a face does not hide its own border).
std::vector<std::array<double, 4>> VisiblePieces(const Raster& r, const View& view, const Segment& s) {
    const Grid& g = r.grid;
    const double ax = g.SX(view.U(s.a)), ay = g.SY(view.V(s.a)), ad = view.Depth(s.a);
    const double bx = g.SX(view.U(s.b)), by = g.SY(view.V(s.b)), bd = view.Depth(s.b);
    const double length = std::hypot(bx - ax, by - ay);
    const int steps = std::max(1, int(std::ceil(length / 0.5)));
    const double bias = 1.5 * g.SampleMetres() + 1e-6;
    auto visible = [&](double t) {
        const double x = ax + (bx - ax) * t, y = ay + (by - ay) * t, d = ad + (bd - ad) * t;
        const int i0 = int(std::floor(x)), j0 = int(std::floor(y));
        float deepest = std::numeric_limits<float>::lowest();
        for (int j = j0 - 1; j <= j0 + 1; ++j)
            for (int i = i0 - 1; i <= i0 + 1; ++i) {
                if (i < 0 || j < 0 || i >= g.width || j >= g.height)
                    return true;
                deepest = std::max(deepest, r.depth[std::size_t(j) * std::size_t(g.width) + std::size_t(i)]);
            }
        return d <= double(deepest) + bias;
    };
    std::vector<std::array<double, 4>> pieces;
    std::optional<double> start;
    for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps;
        const bool v = visible(t);
        if (v && !start)
            start = t;
        if ((!v || k == steps) && start) {
            const double end = v ? t : double(k - 1) / steps;
            if (end > *start || steps == 1)
                pieces.push_back({(ax + (bx - ax) * *start) / g.samplesPerMm,
                                  (ay + (by - ay) * *start) / g.samplesPerMm, (ax + (bx - ax) * end) / g.samplesPerMm,
                                  (ay + (by - ay) * end) / g.samplesPerMm});
            start.reset();
        }
    }
    return pieces;
}

// ---- the legend, as on the plan: its title, then a box and the text of each row; in the plan's sizes half as large
// again, as the whole model stands only 250 mm across

constexpr double LegendScale = 1.5;
constexpr double LegendWidthMm = 40.0 * LegendScale;

double LegendHeightMm(const Legend& legend) {
    return legend.rows.empty() ? 0.0 : (5.5 + 5.0 * double(legend.rows.size()) + 2.0) * LegendScale;
}

void DrawLegend(cairo_t* cr, const Legend& legend, double x, double y) {
    if (legend.rows.empty())
        return;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, LegendScale, LegendScale);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 2.5);
    cairo_move_to(cr, 0.0, 3.5);
    cairo_show_text(cr, legend.title.c_str());
    double top = 5.5;
    cairo_set_font_size(cr, 2.0);
    for (const LegendRow& row : legend.rows) {
        cairo_rectangle(cr, 0.0, top, 8.0, 4.0);
        if (row.colour) {
            cairo_set_source_rgb(cr, (*row.colour)[0], (*row.colour)[1], (*row.colour)[2]);
            cairo_fill_preserve(cr);
        }
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_set_line_width(cr, 0.1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 10.0, top + 4.0 - 0.6);
        cairo_show_text(cr, row.label.c_str());
        top += 5.0;
    }
    cairo_restore(cr);
}

// The raster brought down to one value per pixel, as a cairo image.
cairo_surface_t* PixelImage(const Raster& r, int samples) {
    const int width = r.grid.width / samples, height = r.grid.height / samples;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
        return image;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            std::uint32_t sum[3] = {0, 0, 0};
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    const std::uint32_t p = r.colour[std::size_t(y * samples + j) * std::size_t(r.grid.width) +
                                                     std::size_t(x * samples + i)];
                    sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
                }
            const std::uint32_t count = std::uint32_t(samples * samples);
            row[x] = 0xFF000000u | ((sum[0] + count / 2) / count) << 16 | ((sum[1] + count / 2) / count) << 8 |
                     ((sum[2] + count / 2) / count);
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

} // namespace

bool RenderModel(const Request& request, const std::filesystem::path& file, Format format, std::string& error) {
    const View view;
    const Scene scene = BuildScene(request, view);
    const double legendWidth = scene.legend.rows.empty() ? 0.0 : LegendWidthMm;
    const double widthMm = scene.page.ModelWidthMm() + legendWidth;
    const double heightMm = std::max(scene.page.ModelHeightMm(), LegendHeightMm(scene.legend) + 2 * Margin);

    double pixelsPerMm = format == Format::Png ? request.pixelsPerMillimetre : VectorPixelsPerMm;
    pixelsPerMm = std::min(pixelsPerMm, MaxPixels / std::max(widthMm, heightMm));
    // Whole pixels per sample side: the grid spans whole pixels of the page.
    const double pixels = scene.page.ModelWidthMm() * scene.page.ModelHeightMm() * pixelsPerMm * pixelsPerMm;
    const int samples = pixels <= SupersampledPixelLimit ? Supersampling : 1;
    const Raster raster = Draw(scene, view, pixelsPerMm * samples);

    std::string bytes;
    cairo_surface_t* surface = nullptr;
    if (format == Format::Png)
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(widthMm * pixelsPerMm)),
                                             int(std::ceil(heightMm * pixelsPerMm)));
    else if (format == Format::Svg)
        surface =
            cairo_svg_surface_create_for_stream(AppendBytes, &bytes, widthMm * PointsPerMm, heightMm * PointsPerMm);
    else
        surface =
            cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, widthMm * PointsPerMm, heightMm * PointsPerMm);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo: ") + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    const double unit = format == Format::Png ? pixelsPerMm : PointsPerMm;
    cairo_scale(cr, unit, unit);
    cairo_set_source_rgb(cr, Background[0], Background[1], Background[2]);
    cairo_paint(cr);

    cairo_surface_t* image = PixelImage(raster, samples);
    cairo_save(cr);
    cairo_scale(cr, 1.0 / pixelsPerMm, 1.0 / pixelsPerMm);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.12);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.75);
    for (const Segment& s : Outlines(scene, view))
        for (const auto& piece : VisiblePieces(raster, view, s)) {
            cairo_move_to(cr, piece[0], piece[1]);
            cairo_line_to(cr, piece[2], piece[3]);
        }
    cairo_stroke(cr);

    DrawLegend(cr, scene.legend, scene.page.ModelWidthMm(), Margin);

    cairo_destroy(cr);
    return FinishPicture(surface, format, bytes, file, error);
}

std::optional<std::array<double, 2>> ModelPointOnPaper(const Request& request, const std::array<double, 3>& point) {
    const View view;
    const Scene scene = BuildScene(request, view);
    if (scene.empty)
        return std::nullopt;
    return scene.page.Paper(view.U(point), view.V(point));
}

} // namespace Host::Render
