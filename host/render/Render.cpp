/*
 * Draws one drawing of the project with cairo into a PNG, SVG or PDF file, and reports where the
 * drawing and its elements lie. A drawing is database 0 for one storey's plan, or another drawing
 * database. LayOut picks the elements, orders them, builds the section model for non-zero
 * databases and measures everything in model metres to place the page. RenderDrawing then opens a
 * canvas of that size, draws the section model first and each element after it, and closes the
 * canvas into the file. Measuring and drawing share the same geometry helpers, and texts are
 * measured through a scratch cairo context. Requests for the 3D model go to RenderModel instead.
 */
#include "render/Render.hpp"
#include "render/DrawingAttributes.hpp"
#include "render/ModelPicture.hpp"
#include "render/PictureFile.hpp"

#include "api/DimensionFields.hpp"
#include "api/DrawingFields.hpp"
#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"
#include "api/ShapePrimitives.hpp"
#include "gdl2d/ShapePrimitivesState.hpp"
#include "model3d/SectionElements.hpp"
#include "project/Project.hpp"
#include "render/SectionView.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace Host::Render {

namespace {

constexpr double LineWidth = 0.18;   // mm on paper
constexpr double Margin = 10.0;      // mm around the drawing
// OpenCanvas lowers the pixel density so the longer side stays within this; a 1000 mm wide page
// asked at 10 px/mm is drawn at 8 px/mm.
constexpr double MaxPixels = 8000.0; // a side of a PNG
// cairo's SVG and PDF surfaces measure in points (1/72 inch), so 1 mm is about 2.835 points; the
// canvas is scaled by this so all drawing is in paper millimetres.
constexpr double PointsPerMm = 72.0 / 25.4;

// A point, in model metres before Page::ToPaper and in paper millimetres after it.
struct P {
    double x = 0.0, y = 0.0;
};

// ---- text layout

struct TextPiece {
    std::string text; // UTF-8
    // The em size in paper millimetres, as SelectFont hands it to cairo.
    double size = 2.5;
    bool bold = false;
    bool monospace = false;
    Rgb colour{0, 0, 0};
};

// One line of a paragraph: its runs in order, the justification DrawText reads (1 centred, 2
// right, anything else left), the summed advance width and the largest piece's size, which sets
// the line's height.
struct TextLine {
    std::vector<TextPiece> pieces;
    std::int32_t just = 0;
    double width = 0.0;
    double size = 0.0;
};

// A font counts as monospace when its name contains any of these substrings, so a name ending in
// "Mono" matches; the match is case-sensitive.
bool IsMonospaceName(const std::string& name) {
    for (const char* mono : {"Courier", "Consolas", "Lucida Console", "Mono"})
        if (name.find(mono) != std::string::npos)
            return true;
    return false;
}

void SelectFont(cairo_t* cr, const TextPiece& piece) {
    // The project's two fonts by name, so that fontconfig gives faces of the same widths (Liberation or URW);
    // a text's size is the font's size (its em) in paper millimetres, as the add-on's table layouts assume.
    cairo_select_font_face(cr, piece.monospace ? "Courier New" : "Arial", CAIRO_FONT_SLANT_NORMAL,
                           piece.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, piece.size);
}

// Uses the advance rather than the ink width, so pieces placed one after another by adding widths
// line up as the font spaces them; the piece's font is left selected on cr.
double PieceWidth(cairo_t* cr, const TextPiece& piece) {
    SelectFont(cr, piece);
    cairo_text_extents_t e;
    cairo_text_extents(cr, piece.text.c_str(), &e);
    return e.x_advance;
}

// Breaks a single-piece line at blanks to the given width.
std::vector<TextLine> Wrap(cairo_t* cr, const TextLine& line, double width) {
    // Lines of several runs keep their runs and are never wrapped, and a width of zero or less
    // means no limit.
    if (line.pieces.size() != 1 || width <= 0.0)
        return {line};
    std::vector<TextLine> out;
    const TextPiece& piece = line.pieces.front();
    std::string current;
    std::size_t at = 0;
    // Copies the whole line so its justification and size carry over, then puts the gathered words
    // into its single piece and measures it again.
    auto flush = [&] {
        TextLine l = line;
        l.pieces.front().text = current;
        l.width = PieceWidth(cr, l.pieces.front());
        out.push_back(l);
        current.clear();
    };
    // The loop allows at to equal the size, so an empty text or a trailing blank gives one last,
    // empty word. For "ab cd", "ab" is taken first, then "cd" from index 3, after which at becomes
    // 6 and the loop ends.
    while (at <= piece.text.size()) {
        std::size_t blank = piece.text.find(' ', at);
        if (blank == std::string::npos)
            blank = piece.text.size();
        const std::string word = piece.text.substr(at, blank - at);
        const std::string tried = current.empty() ? word : current + " " + word;
        TextPiece probe = piece;
        probe.text = tried;
        // A word is never split: the first word of a line is kept even when it alone is wider than
        // the width, and the 1e-9 slack keeps a line that fits exactly from breaking.
        if (!current.empty() && PieceWidth(cr, probe) > width + 1e-9) {
            flush();
            current = word;
        } else {
            current = tried;
        }
        at = blank + 1;
    }
    // The last gathered words; an empty text still yields one empty line.
    flush();
    return out;
}

// Builds one line per paragraph of the text's memo from its styled runs, slicing the UTF-16 memo
// text and converting each run to UTF-8. A paragraph without runs takes the text element's own
// size, weight, font and pen. Breakable texts are wrapped to their width, which is compared with
// piece widths in paper millimetres.
std::vector<TextLine> TextLines(cairo_t* cr, const ElementRecord& record, const API_TextType& text,
                                const DrawingAttributes& attributes) {
    const API_ParagraphsMemo memo = ElementFields::GetParagraphs(record.memo);
    std::vector<TextLine> lines;
    // Font indices are 1-based into the drawing's font list; 0, negatives and indices past the end
    // count as proportional.
    auto fontIsMono = [&](std::int32_t font) {
        return font >= 1 && std::size_t(font) <= attributes.fonts.size() &&
               IsMonospaceName(attributes.fonts[std::size_t(font) - 1]);
    };
    // Clamping keeps each run inside the memo text, so a run past the end yields an empty string;
    // from 8 with range 5 on a 10-unit text gives units 8 and 9.
    auto slice = [&](std::int32_t from, std::int32_t range) {
        from = std::clamp<std::int32_t>(from, 0, std::int32_t(memo.text.size()));
        range = std::clamp<std::int32_t>(range, 0, std::int32_t(memo.text.size()) - from);
        return GS::Utf16ToUtf8(std::u16string_view(memo.text).substr(std::size_t(from), std::size_t(range)));
    };
    for (const auto& paragraph : memo.paragraphs) {
        TextLine line;
        line.just = paragraph.just;
        for (const auto& run : paragraph.runs) {
            TextPiece piece{slice(run.from, run.range), run.size, run.bold, fontIsMono(run.font),
                            attributes.Pen(run.pen)};
            // The largest piece sets the line's height in DrawText, which is 1.5 times this size.
            line.size = std::max(line.size, piece.size);
            line.width += PieceWidth(cr, piece);
            line.pieces.push_back(std::move(piece));
        }
        if (line.pieces.empty()) {
            line.pieces.push_back({slice(paragraph.from, paragraph.range), text.size, text.bold, fontIsMono(text.font),
                                   attributes.Pen(text.pen)});
            line.size = text.size;
            line.width = PieceWidth(cr, line.pieces.front());
        }
        for (auto& l : text.breakable ? Wrap(cr, line, text.width) : std::vector<TextLine>{line})
            lines.push_back(std::move(l));
    }
    return lines;
}

// ---- the drawing

struct Page {
    double minX = 0.0, maxY = 0.0; // model corner at the page's top left margin
    // LayOut sets this to 1000 divided by the scale; the default of 10 is 1:100.
    double mmPerMetre = 10.0;
    // Paper y runs down, so model y is measured down from maxY. At 10 mm per metre, a point 2 m
    // right of minX and 3 m below maxY lands at (30, 40) mm, including the 10 mm margin.
    P ToPaper(double x, double y) const { return {(x - minX) * mmPerMetre + Margin, (maxY - y) * mmPerMetre + Margin}; }
};

// An axis-aligned box in model metres that starts inverted, so the first Add sets it. Non-finite
// points are ignored, so one bad coordinate cannot carry infinity or NaN into the page size.
struct Bounds {
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    void Add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
    // True until a finite point is added, since min starts above max.
    bool Empty() const { return minX > maxX; }
};

// Splits a polygon memo into rings: ring k takes the coordinates from pends[k] up to pends[k+1] -
// 1. Negative indices and indices past the coordinate list are skipped and empty rings dropped, so
// a malformed memo gives fewer points rather than a read out of range.
std::vector<std::vector<P>> Rings(const Value& memo) {
    const API_PolygonMemo polygon = ElementFields::GetPolygon(memo);
    std::vector<std::vector<P>> rings;
    for (std::size_t k = 0; k + 1 < polygon.pends.size(); ++k) {
        std::vector<P> ring;
        for (std::int32_t i = polygon.pends[k]; i < polygon.pends[k + 1] && i < std::int32_t(polygon.coords.size());
             ++i)
            if (i >= 0)
                ring.push_back({polygon.coords[std::size_t(i)].x, polygon.coords[std::size_t(i)].y});
        if (!ring.empty())
            rings.push_back(std::move(ring));
    }
    return rings;
}

void SetColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c[0], c[1], c[2], alpha);
}

// Adds the points to the current path in paper coordinates without clearing it. Callers start with
// cairo_new_path and may add several rings before one fill or stroke; the first point opens a new
// subpath.
void Path(cairo_t* cr, const Page& page, const std::vector<P>& points, bool close) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const P q = page.ToPaper(points[i].x, points[i].y);
        if (i == 0)
            cairo_move_to(cr, q.x, q.y);
        else
            cairo_line_to(cr, q.x, q.y);
    }
    if (close)
        cairo_close_path(cr);
}

// Strokes and consumes the current path in the pen's colour, at the fixed width and with the line
// type's dashes. Line types without an entry are solid, and the dash is set every time, so an
// earlier dashed stroke cannot carry over.
void Stroke(cairo_t* cr, const DrawingAttributes& attributes, std::int32_t pen, std::int32_t lineType) {
    SetColour(cr, attributes.Pen(pen));
    cairo_set_line_width(cr, LineWidth);
    auto dashes = attributes.dashes.find(lineType);
    if (dashes != attributes.dashes.end())
        cairo_set_dash(cr, dashes->second.data(), int(dashes->second.size()), 0.0);
    else
        cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_stroke(cr);
}

struct Item {
    const ElementRecord* record = nullptr;
    int layerOrder = 0; // model elements below the drawing's own elements
    std::int64_t drawingOrder = 0;
};

// Gathers the elements of the requested database on shown layers, keeping only the requested
// storey for database 0, and gives each a layer order by type. The sort puts layer order 0 (zones
// and section elements) first. Orders 1 to 3 are not compared with each other; the drawing order
// decides, then fills before other elements, then the serial.
std::vector<Item> ItemsToDraw(const Request& request, const DrawingAttributes& attributes) {
    std::vector<Item> items;
    for (const auto& [guid, record] : TheProject().model.elements) {
        if (record.database != request.database)
            continue;
        if (request.database == 0 && record.head.floorInd != request.storey)
            continue;
        if (!attributes.LayerShown(record.head.layer))
            continue;
        const API_ElemTypeID type = record.head.typeID;
        // Types not listed below, such as lines, fills and dimensions, keep order 1.
        int layerOrder = 1;
        if (type == API_ZoneID)
            layerOrder = 0;
        else if (type == API_WallID || type == API_ColumnID || type == API_ObjectID || type == API_LampID)
            layerOrder = 2;
        else if (type == API_DoorID)
            layerOrder = 3; // its opening is cut out of the wall drawn before it
        else if (type == API_SectElemID)
            layerOrder = 0;
        else if (type == API_TextID)
            layerOrder = 1;
        items.push_back({&record, layerOrder, record.fields["drawingOrder"].AsInt()});
    }
    // At one drawing order fills lie under the rest, as in the host: false colour drawn after the luminaires must
    // not hide them.
    auto isFill = [](const Item& item) { return item.record->head.typeID == API_HatchID; };
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.layerOrder != b.layerOrder && (a.layerOrder == 0 || b.layerOrder == 0))
            return a.layerOrder < b.layerOrder;
        if (a.drawingOrder != b.drawingOrder)
            return a.drawingOrder < b.drawingOrder;
        if (isFill(a) != isFill(b))
            return isFill(a);
        // The serial breaks the remaining ties, so elements with equal keys come out in one fixed
        // order.
        return a.record->serial < b.record->serial;
    });
    return items;
}

// The wall's plan band as four corners: the reference line shifted half the thickness to each side
// along its left normal, with 0.2 m as the default thickness. A wall from (0,0) to (4,0) 0.3 m
// thick has corners at y = 0.15 and y = -0.15. A zero-length wall has no outline.
std::vector<P> WallOutline(const ElementRecord& wall) {
    const Value& f = wall.fields;
    const double bx = f["begX"].AsNumber(), by = f["begY"].AsNumber(), ex = f["endX"].AsNumber(),
                 ey = f["endY"].AsNumber();
    const double length = std::hypot(ex - bx, ey - by);
    if (length <= 0.0)
        return {};
    const double h = f["thickness"].AsNumber(0.2) / 2.0;
    const double nx = -(ey - by) / length * h, ny = (ex - bx) / length * h;
    return {{bx + nx, by + ny}, {ex + nx, ey + ny}, {ex - nx, ey - ny}, {bx - nx, by - ny}};
}

// A door in plan: the opening it cuts in its wall (the wall's band over the door's width), the leaf standing open
// at right angles from the hinge on the wall's first side, and the arc its edge sweeps. Empty without its wall.
struct DoorPlan {
    std::vector<P> opening, leaf;
    P hinge;
    double radius = 0.0, from = 0.0, to = 0.0; // the swing, in plan angles
};

// Works in the wall's frame: u runs along the wall from its start, n is its left normal, and
// position is the door's centre along the wall. For a wall from (0,0) to (5,0), 0.2 m thick, with
// a 1 m door at 2 m, the opening spans x 1.5 to 2.5 between y -0.1 and 0.1. The hinge is then at
// (1.5, 0.1) and the leaf reaches (1.5, 1.1).
std::optional<DoorPlan> DoorInPlan(const ElementRecord& door) {
    const ElementRecord* wall = FindElement(APIGuidFromString(door.fields["wall"].AsString()));
    if (wall == nullptr || wall->head.typeID != API_WallID)
        return std::nullopt;
    const Value& f = wall->fields;
    const double bx = f["begX"].AsNumber(), by = f["begY"].AsNumber();
    const double length = std::hypot(f["endX"].AsNumber() - bx, f["endY"].AsNumber() - by);
    const double width = door.fields["width"].AsNumber(), position = door.fields["position"].AsNumber();
    // The negated comparisons also reject NaN lengths and widths.
    if (!(length > 0.0) || !(width > 0.0) || !std::isfinite(position))
        return std::nullopt;
    const double ux = (f["endX"].AsNumber() - bx) / length, uy = (f["endY"].AsNumber() - by) / length;
    const double h = f["thickness"].AsNumber(0.2) / 2.0;
    const double nx = -uy, ny = ux;
    auto at = [&](double s, double across) { return P{bx + ux * s + nx * across, by + uy * s + ny * across}; };
    const double s0 = position - width / 2, s1 = position + width / 2;
    DoorPlan plan;
    plan.opening = {at(s0, h), at(s1, h), at(s1, -h), at(s0, -h)};
    plan.hinge = at(s0, h);
    plan.radius = width;
    plan.leaf = {plan.hinge, {plan.hinge.x + nx * width, plan.hinge.y + ny * width}};
    // The swing runs from the wall's direction to its normal, a quarter turn counter-clockwise in
    // plan: 0 to π/2 for a wall along +x.
    plan.from = std::atan2(uy, ux);
    plan.to = std::atan2(ny, nx);
    return plan;
}

std::vector<P> ObjectOutline(const ElementRecord& object) {
    const API_Element e{object.head, object.fields};
    const API_ObjectType o = ElementFields::GetObject(e);
    const double c = std::cos(o.angle), s = std::sin(o.angle);
    std::vector<P> out;
    for (auto [u, v] : std::array<std::array<double, 2>, 4>{{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}})
        out.push_back({o.x + c * u * o.a - s * v * o.b, o.y + s * u * o.a + c * v * o.b});
    return out;
}

// ---- placed parts as their 2D scripts draw them

struct PartPrimitive {
    API_Primitive primitive;
    std::vector<P> coords; // from 0
    // The sub-polygon ends as the script gave them; PrimitiveRings reads them as indices into
    // coords.
    std::vector<std::int32_t> ends;
    bool hatched = false; // between hatch-border markers: filled
    API_PrimHatch hatch;
};

// The state that the primitive callback fills while one part's script runs: the primitives so far,
// and whether a hatch border is open with that hatch's settings.
struct PartCollector {
    std::vector<PartPrimitive> primitives;
    bool inHatch = false;
    API_PrimHatch hatch;
};
// CollectPrimitive's signature carries no context pointer, so PartDrawing points this at its local
// collector for the length of one script run. It must be set whenever the callback runs;
// thread_local keeps runs on different threads apart.
thread_local PartCollector* collector = nullptr;

// Hatch border markers only switch the collector's state. Every other primitive is stored, and
// only polygons met while a border is open are marked as filled with that hatch.
GSErrCode CollectPrimitive(const API_Primitive& primitive, const std::vector<API_Coord>* coords,
                           const std::vector<std::int32_t>* ends, const std::vector<API_PolyArc>*) {
    PartCollector& c = *collector;
    if (primitive.typeID == API_PrimHatchBorder) {
        c.inHatch = true;
        c.hatch = primitive.hatch;
        return NoError;
    }
    if (primitive.typeID == API_PrimHatchBorderEnd) {
        c.inHatch = false;
        return NoError;
    }
    PartPrimitive out{primitive, {}, {}, c.inHatch && primitive.typeID == API_PrimPoly, c.hatch};
    // Index 0 of the incoming list is skipped, so the stored coordinates start at index 0 with the
    // second incoming entry.
    if (coords != nullptr)
        for (std::size_t i = 1; i < coords->size(); ++i)
            out.coords.push_back({(*coords)[i].x, (*coords)[i].y});
    if (ends != nullptr)
        out.ends = *ends;
    c.primitives.push_back(std::move(out));
    return NoError;
}

// What the 2D script of a placed object's or lamp's part draws at the drawing's scale, as the host shows placed
// parts; none when the element has no part or its script stops (the element then keeps its outline).
std::optional<std::vector<PartPrimitive>> PartDrawing(const ElementRecord& record, const Page& page) {
    const API_ObjectType object = ElementFields::GetObject(API_Element{record.head, record.fields});
    // A library index of zero or less means there is no part to run.
    if (object.libInd <= 0)
        return std::nullopt;
    PartCollector collected;
    collector = &collected;
    // Runs the part's 2D script at the drawing's scale, 1000 divided by mm per metre: 100 at 10 mm
    // per metre.
    const GSErrCode err = Gdl2DState::ShapePrimitivesAtScale(object.libInd, record.head.guid, 2,
                                                             1000.0 / page.mmPerMetre, CollectPrimitive);
    // Cleared so that the pointer never outlives the local collector.
    collector = nullptr;
    // Hotspots and pictures draw nothing here, so a script that yields only those falls back to
    // the outline.
    const bool draws = std::any_of(collected.primitives.begin(), collected.primitives.end(), [](const auto& p) {
        return p.primitive.typeID != API_PrimHotspot && p.primitive.typeID != API_PrimPict;
    });
    if (err != NoError || !draws)
        return std::nullopt;
    return std::move(collected.primitives);
}

// The contours of a polygon primitive, one ring per sub-polygon.
std::vector<std::vector<P>> PrimitiveRings(const PartPrimitive& p) {
    std::vector<std::vector<P>> rings;
    for (std::size_t k = 0; k + 1 < p.ends.size(); ++k) {
        std::vector<P> ring;
        // Indices outside coords are skipped, as in Rings.
        for (std::int32_t i = p.ends[k]; i < p.ends[k + 1] && std::size_t(i) < p.coords.size(); ++i)
            if (i >= 0)
                ring.push_back(p.coords[std::size_t(i)]);
        if (!ring.empty())
            rings.push_back(std::move(ring));
    }
    return rings;
}

// Plan outlines of a Morph's polygons (its body is in its storey's frame, x and y as in plan).
std::vector<std::pair<std::vector<std::vector<P>>, std::int64_t>> MorphPolygons(const ElementRecord& morph) {
    std::vector<std::pair<std::vector<std::vector<P>>, std::int64_t>> out;
    const Value& body = morph.memo["body"];
    const Value::Array& vertices = body["vertices"].AsArray();
    const Value::Array& edges = body["edges"].AsArray();
    for (const auto& polygon : body["polygons"].AsArray()) {
        std::vector<std::vector<P>> loops(1);
        // Each polygon lists signed 1-based edge references. A positive k walks edge k-1 from its
        // first vertex, a negative one from its second, and 0 starts a new loop. Each edge adds
        // only its starting vertex, and Path closes the loop. For [3, -1, 0, 5], the first loop
        // gets edge 2's first vertex and edge 0's second; the second loop then starts with edge
        // 4's first vertex.
        for (const auto& ref : polygon["edges"].AsArray()) {
            const std::int64_t k = ref.AsInt();
            if (k == 0) {
                loops.emplace_back();
                continue;
            }
            const std::size_t edge = std::size_t(std::llabs(k)) - 1;
            // Edge references and vertex indices out of range are skipped.
            if (edge >= edges.size())
                continue;
            const std::int64_t v = k > 0 ? edges[edge].At(0).AsInt() : edges[edge].At(1).AsInt();
            if (v >= 0 && std::size_t(v) < vertices.size())
                loops.back().push_back(
                    {vertices[std::size_t(v)].At(0).AsNumber(), vertices[std::size_t(v)].At(1).AsNumber()});
        }
        // The surface index picks the fill colour in DrawItem.
        out.emplace_back(std::move(loops), polygon["surface"].AsInt());
    }
    return out;
}

// A model element seen in a section-type window: the box its hotspots span in that view's drawing.
std::vector<P> SectionElementBox(const ElementRecord& record) {
    // The box is empty when the host gives no hotspots or only non-finite ones; otherwise it is
    // axis-aligned in the view's coordinates.
    std::vector<API_Coord> hotspots;
    if (HostGetElementHotspots(record.head.guid, &hotspots) != NoError || hotspots.empty())
        return {};
    Bounds box;
    for (const auto& h : hotspots)
        box.Add(h.x, h.y);
    if (box.Empty())
        return {};
    return {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
}

// Adds an elliptical arc in its own frame: move to the centre, flip y so model angles still turn
// counter-clockwise, turn by the main axis, then scale the unit circle to r and r times ratio in
// paper mm. The path is fixed when added, and the state is restored before stroking, so the line
// width is not scaled with the ellipse.
void ArcPath(cairo_t* cr, const Page& page, const API_ArcType& arc) {
    const P c = page.ToPaper(arc.x, arc.y);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, 1.0, -1.0); // model angles run counter-clockwise with y up
    cairo_rotate(cr, arc.mainAxisDir);
    cairo_scale(cr, arc.r * page.mmPerMetre, arc.r * arc.ratio * page.mmPerMetre);
    // A fresh subpath keeps the arc from being joined by a line to a point already on the path.
    cairo_new_sub_path(cr);
    if (arc.whole)
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    else if (arc.reflected)
        cairo_arc_negative(cr, 0, 0, 1, arc.begAng, arc.endAng);
    else
        cairo_arc(cr, 0, 0, 1, arc.begAng, arc.endAng);
    cairo_restore(cr);
}

// Lays out the text's lines in paper millimetres. It then either draws them or, with measure set,
// only adds the corners of the turned box to it in model metres. MeasureItem uses the second form,
// so measuring and drawing share one layout.
void DrawText(cairo_t* cr, const Page& page, const ElementRecord& record, const DrawingAttributes& attributes,
              Bounds* measure) {
    const API_Element e{record.head, record.fields};
    const API_TextType text = ElementFields::GetText(e);
    const std::vector<TextLine> lines = TextLines(cr, record, text, attributes);
    if (lines.empty())
        return;
    double width = 0.0, height = 0.0;
    for (const auto& l : lines) {
        width = std::max(width, l.width);
        // Each line takes 1.5 times its largest size, so two 2.5 mm lines make a 7.5 mm high box.
        height += 1.5 * l.size;
    }
    // A breakable text's box is at least its set width, so centred and right-aligned lines align
    // within that full width.
    if (text.breakable && text.width > 0.0)
        width = std::max(width, text.width);
    // The anchor 0 to 8 is read as a 3 by 3 grid. Columns 0, 1 and 2 put the anchor at the box's
    // left edge, middle or right edge; rows 0, 1 and 2 put it at the top, middle or bottom. Anchor
    // 5 is column 2, row 1, so the box shifts left by its width and up by half its height.
    const int column = std::clamp(text.anchor, 0, 8) % 3, row = std::clamp(text.anchor, 0, 8) / 3;
    const double left = -width * column / 2.0, top = -height * row / 2.0;
    const P at = page.ToPaper(text.x, text.y);
    if (measure) {
        // The box's corners, turned with the text, back in model metres (paper y runs down).
        const double c = std::cos(text.angle), s = std::sin(text.angle);
        for (auto [u, v] : std::array<std::array<double, 2>, 4>{
                 {{left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}}})
            measure->Add(text.x + (c * u + s * v) / page.mmPerMetre, text.y + (s * u - c * v) / page.mmPerMetre);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    // The angle is negated because paper y runs down while model angles turn counter-clockwise.
    cairo_rotate(cr, -text.angle);
    double y = top;
    for (const auto& l : lines) {
        double x = left + (l.just == 1 ? (width - l.width) / 2.0 : l.just == 2 ? width - l.width : 0.0);
        // The baseline lies 1.2 sizes below the line's top, which is 3 mm for a 2.5 mm line.
        const double baseline = y + 1.5 * l.size - 0.3 * l.size;
        for (const auto& piece : l.pieces) {
            SelectFont(cr, piece);
            SetColour(cr, piece.colour);
            cairo_move_to(cr, x, baseline);
            cairo_show_text(cr, piece.text.c_str());
            x += PieceWidth(cr, piece);
        }
        y += 1.5 * l.size;
    }
    cairo_restore(cr);
}

// Draws a fill element from rings filled even-odd, so inner rings leave holes. A solid fill takes
// its foreground colour; any other fill gets an optional background and 45° strokes clipped to the
// rings. The contour is stroked last, when it is shown.
void DrawFill(cairo_t* cr, const Page& page, const ElementRecord& record, const DrawingAttributes& attributes) {
    const API_Element e{record.head, record.fields};
    const API_HatchType hatch = ElementFields::GetHatch(e);
    const auto rings = Rings(record.memo);
    if (rings.empty())
        return;
    auto outline = [&] {
        cairo_new_path(cr);
        for (const auto& ring : rings)
            Path(cr, page, ring, true);
    };
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // An own RGB colour takes precedence over the fill pen.
    const Rgb foreground = hatch.useRgb ? hatch.rgb : attributes.Pen(hatch.fillPen);
    auto solid = attributes.solidFills.find(hatch.fillInd);
    // Fill indices missing from the table, or marked false, are drawn as hatches.
    if (solid != attributes.solidFills.end() && solid->second) {
        outline();
        SetColour(cr, foreground);
        cairo_fill(cr);
    } else {
        // A background pen of zero or less means no background.
        if (hatch.bkgPen > 0) {
            outline();
            SetColour(cr, attributes.Pen(hatch.bkgPen));
            cairo_fill(cr);
        }
        // A hatched fill: diagonal strokes every 1.5 mm on paper, clipped to the rings.
        cairo_save(cr);
        outline();
        cairo_clip(cr);
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // Lines of slope one on paper, each 1.5 mm further right. The first starts one box height
        // left of the box, so it passes through the box's top left corner. A 6 by 3 mm box gets
        // six strokes.
        for (double d = x1 - (y2 - y1); d < x2; d += 1.5) {
            cairo_move_to(cr, d, y2);
            cairo_line_to(cr, d + (y2 - y1), y1);
        }
        SetColour(cr, foreground);
        cairo_set_line_width(cr, LineWidth * 0.7);
        cairo_stroke(cr);
        // Restoring ends the clip, so the contour and later elements are not clipped.
        cairo_restore(cr);
    }
    if (hatch.showContour) {
        outline();
        Stroke(cr, attributes, hatch.contourPen, 0);
    }
}

// Draws a part's collected primitives from their model coordinates through the page. Lines, arcs
// and polylines are solid strokes in their pen, polygons may be filled as their hatch says, and
// texts are centred on their point. Other primitive types are skipped.
void DrawPart(cairo_t* cr, const Page& page, const std::vector<PartPrimitive>& primitives,
              const DrawingAttributes& attributes) {
    for (const PartPrimitive& part : primitives) {
        const API_Primitive& p = part.primitive;
        switch (p.typeID) {
        case API_PrimLine:
            cairo_new_path(cr);
            Path(cr, page, {{p.c1.x, p.c1.y}, {p.c2.x, p.c2.y}}, false);
            Stroke(cr, attributes, p.pen, 0);
            break;
        case API_PrimArc: {
            API_ArcType arc;
            arc.x = p.origC.x, arc.y = p.origC.y, arc.r = p.r, arc.begAng = p.begAng, arc.endAng = p.endAng;
            // A ratio of zero or less falls back to a circle.
            arc.whole = p.whole, arc.mainAxisDir = p.angle, arc.ratio = p.ratio > 0.0 ? p.ratio : 1.0;
            cairo_new_path(cr);
            ArcPath(cr, page, arc);
            Stroke(cr, attributes, p.pen, 0);
            break;
        }
        case API_PrimPLine:
            cairo_new_path(cr);
            Path(cr, page, part.coords, false);
            Stroke(cr, attributes, p.pen, 0);
            break;
        case API_PrimPoly: {
            const auto rings = PrimitiveRings(part);
            auto outline = [&] {
                cairo_new_path(cr);
                for (const auto& ring : rings)
                    Path(cr, page, ring, true);
            };
            if (part.hatched) {
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                auto solid = attributes.solidFills.find(part.hatch.fillIndex);
                if (solid != attributes.solidFills.end() && solid->second) {
                    outline();
                    SetColour(cr, attributes.Pen(part.hatch.fillPen));
                    cairo_fill(cr);
                } else {
                    // Another fill: its strokes every 1.5 mm on paper, as the fill elements show them.
                    cairo_save(cr);
                    outline();
                    cairo_clip(cr);
                    double x1, y1, x2, y2;
                    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
                    cairo_new_path(cr);
                    for (double d = x1 - (y2 - y1); d < x2; d += 1.5) {
                        cairo_move_to(cr, d, y2);
                        cairo_line_to(cr, d + (y2 - y1), y1);
                    }
                    SetColour(cr, attributes.Pen(part.hatch.fillPen));
                    cairo_set_line_width(cr, LineWidth * 0.7);
                    cairo_stroke(cr);
                    cairo_restore(cr);
                }
            }
            // A pen of zero or less leaves the polygon without a contour.
            if (p.pen > 0) {
                outline();
                Stroke(cr, attributes, p.pen, 0);
            }
            break;
        }
        case API_PrimText: {
            TextPiece piece{p.text, 2.5, false, false, attributes.Pen(p.pen)};
            SelectFont(cr, piece);
            SetColour(cr, piece.colour);
            const P at = page.ToPaper(p.c1.x, p.c1.y);
            // The text is centred on its point and lowered by 0.35 of its size, which puts the
            // baseline 0.875 mm below the point at 2.5 mm.
            cairo_move_to(cr, at.x - PieceWidth(cr, piece) / 2.0, at.y + 0.35 * piece.size);
            cairo_show_text(cr, piece.text.c_str());
            break;
        }
        default:
            break;
        }
    }
}

// Adds each primitive's model extent the way DrawPart places it. An arc counts the square of its
// radius around its centre and a text only its point, so the box can differ from the drawn ink.
void MeasurePart(const std::vector<PartPrimitive>& primitives, Bounds& bounds) {
    for (const PartPrimitive& part : primitives) {
        const API_Primitive& p = part.primitive;
        switch (p.typeID) {
        case API_PrimLine:
            bounds.Add(p.c1.x, p.c1.y);
            bounds.Add(p.c2.x, p.c2.y);
            break;
        case API_PrimArc:
            bounds.Add(p.origC.x - p.r, p.origC.y - p.r);
            bounds.Add(p.origC.x + p.r, p.origC.y + p.r);
            break;
        case API_PrimPLine:
        case API_PrimPoly:
            for (const P& c : part.coords)
                bounds.Add(c.x, c.y);
            break;
        case API_PrimText:
            bounds.Add(p.c1.x, p.c1.y);
            break;
        default:
            break;
        }
    }
}

// A linear dimension: its line through the points' positions, a witness line from each measured point, a tick at
// each position and the length of each piece in metres above its middle.
void DrawDimension(cairo_t* cr, const Page& page, const ElementRecord& record, const DrawingAttributes& attributes) {
    std::vector<P> positions;
    std::vector<P> bases;
    for (const Value& v : record.memo["dimensionPoints"]["points"].AsArray()) {
        positions.push_back({v["posX"].AsNumber(), v["posY"].AsNumber()});
        bases.push_back({v["baseX"].AsNumber(), v["baseY"].AsNumber()});
    }
    if (positions.size() < 2)
        return;
    const API_DimensionType dimension = ElementFields::GetDimension(API_Element{record.head, record.fields});
    cairo_new_path(cr);
    Path(cr, page, positions, false);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Path(cr, page, {bases[i], positions[i]}, false);
        const P q = page.ToPaper(positions[i].x, positions[i].y);
        // Each tick runs from 0.7 mm down-left to 0.7 mm up-right of the position on paper.
        cairo_move_to(cr, q.x - 0.7, q.y + 0.7);
        cairo_line_to(cr, q.x + 0.7, q.y - 0.7);
    }
    Stroke(cr, attributes, dimension.linPen, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 2.0);
    SetColour(cr, attributes.Pen(dimension.textPen));
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const double length = std::hypot(positions[i].x - positions[i - 1].x, positions[i].y - positions[i - 1].y);
        char text[32];
        // Lengths are model metres with two decimals, so a 2.5 m piece reads 2.50.
        std::snprintf(text, sizeof text, "%.2f", length);
        const P a = page.ToPaper(positions[i - 1].x, positions[i - 1].y);
        const P b = page.ToPaper(positions[i].x, positions[i].y);
        cairo_save(cr);
        cairo_translate(cr, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
        double angle = std::atan2(b.y - a.y, b.x - a.x);
        // A piece pointing leftwards on paper has its text turned by 180°, so the number never
        // reads upside down.
        if (angle > M_PI / 2.0 + 1e-9 || angle <= -M_PI / 2.0 + 1e-9)
            angle += M_PI;
        cairo_rotate(cr, angle);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // The text is centred on the piece's middle, 0.8 mm above the line.
        cairo_move_to(cr, -extents.width / 2.0, -0.8);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    }
}

// Draws one element by type in paper millimetres. Each case starts its own path, and types without
// a case draw nothing.
void DrawItem(cairo_t* cr, const Page& page, const ElementRecord& record, const DrawingAttributes& attributes) {
    const API_Element e{record.head, record.fields};
    switch (record.head.typeID) {
    case API_HatchID:
        DrawFill(cr, page, record, attributes);
        break;
    case API_PolyLineID: {
        const API_PolyLineType polyline = ElementFields::GetPolyLine(e);
        cairo_new_path(cr);
        for (const auto& ring : Rings(record.memo))
            Path(cr, page, ring, false);
        Stroke(cr, attributes, polyline.pen, polyline.ltypeInd);
        break;
    }
    case API_LineID: {
        const API_LineType line = ElementFields::GetLine(e);
        cairo_new_path(cr);
        Path(cr, page, {{line.begX, line.begY}, {line.endX, line.endY}}, false);
        Stroke(cr, attributes, line.pen, line.ltypeInd);
        break;
    }
    case API_ArcID:
    case API_CircleID: {
        const API_ArcType arc = ElementFields::GetArc(e);
        cairo_new_path(cr);
        ArcPath(cr, page, arc);
        Stroke(cr, attributes, arc.pen, arc.ltypeInd);
        break;
    }
    case API_TextID:
        DrawText(cr, page, record, attributes, nullptr);
        break;
    case API_DimensionID:
        DrawDimension(cr, page, record, attributes);
        break;
    case API_MorphID: {
        // A Morph whose plan display is 2 is not drawn, and MeasureItem skips it likewise.
        if (ElementFields::GetMorph(e).planDisplay == 2)
            break;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (const auto& [loops, surface] : MorphPolygons(record)) {
            cairo_new_path(cr);
            for (const auto& loop : loops)
                Path(cr, page, loop, true);
            auto colour = attributes.surfaces.find(std::int32_t(surface));
            // Surfaces missing from the drawing's table are filled light grey.
            SetColour(cr, colour != attributes.surfaces.end() ? colour->second : Rgb{0.8, 0.8, 0.8});
            cairo_fill_preserve(cr);
            Stroke(cr, attributes, 1, 0);
        }
        break;
    }
    case API_ZoneID: {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // The label is centred on the bounding box of the rings and shows the zone's name or, when
        // that is empty, its number.
        Bounds box;
        for (const auto& ring : Rings(record.memo)) {
            Path(cr, page, ring, true);
            for (const auto& p : ring)
                box.Add(p.x, p.y);
        }
        SetColour(cr, {0.93, 0.94, 0.90});
        cairo_fill_preserve(cr);
        SetColour(cr, {0.55, 0.55, 0.55});
        cairo_set_line_width(cr, LineWidth * 0.5);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_stroke(cr);
        if (!box.Empty()) {
            const API_ZoneType zone = ElementFields::GetZone(e);
            TextPiece piece{zone.name.empty() ? zone.number : zone.name, 2.5, false, false, {0.35, 0.35, 0.35}};
            SelectFont(cr, piece);
            SetColour(cr, piece.colour);
            const P c = page.ToPaper((box.minX + box.maxX) / 2.0, (box.minY + box.maxY) / 2.0);
            cairo_move_to(cr, c.x - PieceWidth(cr, piece) / 2.0, c.y);
            cairo_show_text(cr, piece.text.c_str());
        }
        break;
    }
    case API_WallID:
    case API_ColumnID: {
        std::vector<P> outline = WallOutline(record);
        // A column is drawn as a width by depth box around its x and y rather than a wall band.
        // Its default is 0.3 m wide, and as deep as it is wide.
        if (record.head.typeID == API_ColumnID) {
            const double w = record.fields["width"].AsNumber(0.3) / 2.0;
            const double d = record.fields["depth"].AsNumber(2.0 * w) / 2.0;
            const double x = record.fields["x"].AsNumber(), y = record.fields["y"].AsNumber();
            outline = {{x - w, y - d}, {x + w, y - d}, {x + w, y + d}, {x - w, y + d}};
        }
        if (outline.empty())
            break;
        cairo_new_path(cr);
        Path(cr, page, outline, true);
        SetColour(cr, {0.45, 0.45, 0.45});
        cairo_fill_preserve(cr);
        Stroke(cr, attributes, 1, 0);
        break;
    }
    case API_DoorID: {
        const std::optional<DoorPlan> door = DoorInPlan(record);
        if (!door)
            break;
        cairo_new_path(cr);
        Path(cr, page, door->opening, true);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_new_path(cr);
        Path(cr, page, door->leaf, false);
        // The arc from the wall's direction to the open leaf, on paper (y down, so angles turn the other way).
        const P centre = page.ToPaper(door->hinge.x, door->hinge.y);
        cairo_new_sub_path(cr);
        // A swing from 0 to π/2 in plan runs from 0 to -π/2 on paper, so the arc starts at the
        // wall and ends at the tip of the leaf. The new subpath keeps it from joining the leaf's
        // line.
        cairo_arc_negative(cr, centre.x, centre.y, door->radius * page.mmPerMetre, -door->from, -door->to);
        Stroke(cr, attributes, 1, 0);
        break;
    }
    case API_SectElemID: {
        const std::vector<P> box = SectionElementBox(record);
        if (box.empty())
            break;
        cairo_new_path(cr);
        Path(cr, page, box, true);
        SetColour(cr, {0.82, 0.82, 0.82});
        cairo_fill_preserve(cr);
        Stroke(cr, attributes, 1, 0);
        break;
    }
    case API_ObjectID:
    case API_LampID: {
        // A part whose script draws something replaces the outline entirely.
        if (const auto part = PartDrawing(record, page)) {
            DrawPart(cr, page, *part, attributes);
            break;
        }
        const std::vector<P> outline = ObjectOutline(record);
        cairo_new_path(cr);
        Path(cr, page, outline, true);
        // A lamp without a drawn part also gets both diagonals across its box.
        if (record.head.typeID == API_LampID) {
            Path(cr, page, {outline[0], outline[2]}, false);
            Path(cr, page, {outline[1], outline[3]}, false);
        }
        Stroke(cr, attributes, 1, 0);
        break;
    }
    default:
        break;
    }
}

// Adds the model extent of one element to bounds, following the geometry DrawItem uses for each
// type; the cairo context serves only text measurement. A door counts only its leaf, since its
// opening lies within its wall's band.
void MeasureItem(cairo_t* cr, const Page& page, const ElementRecord& record, Bounds& bounds,
                 const DrawingAttributes& attributes) {
    const API_Element e{record.head, record.fields};
    switch (record.head.typeID) {
    case API_HatchID:
    case API_PolyLineID:
    case API_ZoneID:
        for (const auto& ring : Rings(record.memo))
            for (const auto& p : ring)
                bounds.Add(p.x, p.y);
        break;
    case API_LineID: {
        const API_LineType l = ElementFields::GetLine(e);
        bounds.Add(l.begX, l.begY);
        bounds.Add(l.endX, l.endY);
        break;
    }
    case API_ArcID:
    case API_CircleID: {
        const API_ArcType a = ElementFields::GetArc(e);
        bounds.Add(a.x - a.r, a.y - a.r);
        bounds.Add(a.x + a.r, a.y + a.r);
        break;
    }
    case API_TextID:
        DrawText(cr, page, record, attributes, &bounds);
        break;
    case API_DimensionID:
        for (const Value& v : record.memo["dimensionPoints"]["points"].AsArray()) {
            bounds.Add(v["posX"].AsNumber(), v["posY"].AsNumber());
            bounds.Add(v["baseX"].AsNumber(), v["baseY"].AsNumber());
        }
        break;
    case API_MorphID:
        if (ElementFields::GetMorph(e).planDisplay != 2)
            for (const auto& [loops, surface] : MorphPolygons(record))
                for (const auto& loop : loops)
                    for (const auto& p : loop)
                        bounds.Add(p.x, p.y);
        break;
    case API_WallID:
        for (const auto& p : WallOutline(record))
            bounds.Add(p.x, p.y);
        break;
    case API_DoorID:
        if (const std::optional<DoorPlan> door = DoorInPlan(record))
            for (const auto& p : door->leaf)
                bounds.Add(p.x, p.y);
        break;
    case API_ObjectID:
    case API_LampID:
        if (const auto part = PartDrawing(record, page))
            MeasurePart(*part, bounds);
        else
            for (const auto& p : ObjectOutline(record))
                bounds.Add(p.x, p.y);
        break;
    case API_SectElemID:
        for (const auto& p : SectionElementBox(record))
            bounds.Add(p.x, p.y);
        break;
    default:
        break;
    }
}

// ---- output

struct Canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // SVG and PDF surfaces write here through AppendBytes as they are drawn and finished. The
    // surface holds this string's address, so the Canvas must stay in place while it is open.
    std::string bytes;
    Format format = Format::Png;
};

// Creates the surface for the page size in mm and scales the context so one user unit is one paper
// millimetre. PNG pixels per mm are capped so neither side exceeds MaxPixels, and pixel sizes
// round up: 120 by 80 mm at 10 px/mm gives 1200 by 800 pixels. On failure the surface is destroyed
// and no context is made.
bool OpenCanvas(Canvas& canvas, Format format, double widthMm, double heightMm, double pixelsPerMm,
                std::string& error) {
    canvas.format = format;
    if (format == Format::Png) {
        pixelsPerMm = std::min(pixelsPerMm, MaxPixels / std::max(widthMm, heightMm));
        canvas.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(widthMm * pixelsPerMm)),
                                                    int(std::ceil(heightMm * pixelsPerMm)));
    } else if (format == Format::Svg) {
        canvas.surface = cairo_svg_surface_create_for_stream(AppendBytes, &canvas.bytes, widthMm * PointsPerMm,
                                                             heightMm * PointsPerMm);
    } else {
        canvas.surface = cairo_pdf_surface_create_for_stream(AppendBytes, &canvas.bytes, widthMm * PointsPerMm,
                                                             heightMm * PointsPerMm);
    }
    if (cairo_surface_status(canvas.surface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo: ") + cairo_status_to_string(cairo_surface_status(canvas.surface));
        cairo_surface_destroy(canvas.surface);
        canvas.surface = nullptr;
        return false;
    }
    canvas.cr = cairo_create(canvas.surface);
    const double unit = format == Format::Png ? pixelsPerMm : PointsPerMm;
    cairo_scale(canvas.cr, unit, unit);
    cairo_set_source_rgb(canvas.cr, 1, 1, 1);
    // The whole page is painted white; an ARGB32 image surface starts transparent.
    cairo_paint(canvas.cr);
    cairo_set_line_join(canvas.cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(canvas.cr, CAIRO_LINE_CAP_BUTT);
    return true;
}

// The context is destroyed before the surface is finished. FinishPicture then destroys the
// surface, so the canvas cannot be used afterwards.
bool CloseCanvas(Canvas& canvas, const std::filesystem::path& file, std::string& error) {
    cairo_destroy(canvas.cr);
    return FinishPicture(canvas.surface, canvas.format, canvas.bytes, file, error);
}

// cairo and fontconfig keep font caches for the process's life; they are handed back at exit, so that a leak
// checker sees only real leaks.
void HandBackFontCachesAtExit() {
    // The function-local static registers the handler only once, however often this is called.
    static const bool cleanupRegistered = [] {
        std::atexit([] {
            cairo_debug_reset_static_data();
            FcFini();
        });
        return true;
    }();
    (void)cleanupRegistered;
}

// A positive scale in the request takes precedence. Otherwise the drawing database's own scale is
// used, or the project's floor plan scale for database 0 or a database not found. The value is the
// scale's denominator, 100 for 1:100, since LayOut divides 1000 by it.
std::int32_t DrawingScale(const Request& request) {
    if (request.scale > 0)
        return request.scale;
    const DatabaseRecord* database = request.database ? FindDatabase(request.database) : nullptr;
    return database ? database->drawingScale : TheProject().floorPlanScale;
}

// The model elements of a section-type view: the faces seen behind the cut, farthest first, in a light tone with
// their edges, then what the cut plane cuts, filled dark as walls are in plan.
void DrawSectionModel(cairo_t* cr, const Page& page, const SectionModel& model, const DrawingAttributes& attributes) {
    // Builds the even-odd path of a face's loops, so inner loops leave holes.
    auto path = [&](const std::vector<SectionLoop>& loops) {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (const SectionLoop& loop : loops) {
            std::vector<P> points;
            for (const SectionPoint& p : loop)
                points.push_back({p.x, p.y});
            Path(cr, page, points, true);
        }
    };
    for (const SectionFace& face : model.seen) {
        path(face.loops);
        SetColour(cr, {0.93, 0.93, 0.93});
        cairo_fill_preserve(cr);
        SetColour(cr, {0.35, 0.35, 0.35});
        cairo_set_line_width(cr, LineWidth * 0.7);
        cairo_set_dash(cr, nullptr, 0, 0.0);
        cairo_stroke(cr);
    }
    for (const auto& loops : model.cuts) {
        path(loops);
        SetColour(cr, {0.45, 0.45, 0.45});
        cairo_fill_preserve(cr);
        Stroke(cr, attributes, 1, 0);
    }
    // The cut edges are stroked together last, over all the fills.
    cairo_new_path(cr);
    for (const auto& [p, q] : model.cutEdges)
        Path(cr, page, {{p.x, p.y}, {q.x, q.y}}, false);
    Stroke(cr, attributes, 1, 0);
}

// What a drawing shows and where its page lies.
struct Layout {
    DrawingAttributes attributes;
    Page page;
    SectionModel section;
    std::vector<Item> items;
    Bounds bounds;
};

// Does everything a drawing needs before a surface exists. It reads the attributes, sets the
// scale, builds the section model, picks and measures the items, and anchors the page at the top
// left corner of the bounds.
Layout LayOut(const Request& request) {
    Layout layout{ReadDrawingAttributes(request), {}, {}, {}, {}};
    const DrawingAttributes& attributes = layout.attributes;
    Page& page = layout.page;
    // A scale below 1 counts as 1, so there is no division by zero; 1:100 gives 10 mm per metre.
    page.mmPerMetre = 1000.0 / std::max(DrawingScale(request), 1);
    // A section-type view shows the model as it is now: its section elements follow the model first, as when the
    // host lists them, and those of model elements are drawn from the model's bodies.
    SectionModel& section = layout.section;
    // Only non-zero databases get a section model; for database 0 it stays empty.
    if (request.database != 0) {
        Model3D::SyncSectionElements(request.database);
        section = SectionModelOf(request.database, [&](const API_Guid& guid) {
            const ElementRecord* element = FindElement(guid);
            return element != nullptr && attributes.LayerShown(element->head.layer);
        });
    }
    std::vector<Item>& items = layout.items;
    items = ItemsToDraw(request, attributes);
    // Drops each section element whose parent model element is already drawn from the section
    // model, so that element does not appear twice.
    std::erase_if(items, [&](const Item& item) {
        return item.record->head.typeID == API_SectElemID &&
               section.elements.contains(
                   GS::ParseGuid(item.record->fields["parentGuid"].AsString()).value_or(API_Guid{}));
    });

    // Measuring texts needs a cairo context of its own.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    Bounds& bounds = layout.bounds;
    for (const SectionFace& face : section.seen)
        for (const SectionLoop& loop : face.loops)
            for (const SectionPoint& p : loop)
                bounds.Add(p.x, p.y);
    for (const auto& loops : section.cuts)
        for (const SectionLoop& loop : loops)
            for (const SectionPoint& p : loop)
                bounds.Add(p.x, p.y);
    for (const auto& [p, q] : section.cutEdges) {
        bounds.Add(p.x, p.y);
        bounds.Add(q.x, q.y);
    }
    for (const auto& item : items)
        MeasureItem(measure, page, *item.record, bounds, attributes);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    // With nothing measurable, the bounds become a 1 m square at the origin, which makes a 30 by
    // 30 mm page at 1:100.
    if (bounds.Empty())
        bounds = {0.0, 0.0, 1.0, 1.0};
    page.minX = bounds.minX;
    page.maxY = bounds.maxY;
    return layout;
}

// The page size is the bounds in paper mm plus the margin on each side: a 12 by 8 m plan at 1:100
// makes a 140 by 100 mm page. The section model is drawn under all the items.
bool RenderDrawing(const Request& request, const std::filesystem::path& file, Format format, std::string& error) {
    const Layout layout = LayOut(request);
    const Bounds& bounds = layout.bounds;
    const double width = (bounds.maxX - bounds.minX) * layout.page.mmPerMetre + 2 * Margin;
    const double height = (bounds.maxY - bounds.minY) * layout.page.mmPerMetre + 2 * Margin;
    Canvas canvas;
    if (!OpenCanvas(canvas, format, width, height, request.pixelsPerMillimetre, error))
        return false;
    DrawSectionModel(canvas.cr, layout.page, layout.section, layout.attributes);
    for (const auto& item : layout.items)
        DrawItem(canvas.cr, layout.page, *item.record, layout.attributes);
    return CloseCanvas(canvas, file, error);
}

} // namespace

// 3D requests go to RenderModel. A drawing request naming a database that does not exist fails
// before anything is laid out; database 0 needs no lookup.
bool RenderToFile(const Request& request, const std::filesystem::path& file, Format format, std::string& error) {
    // Registered on first use, so the exit handler exists only once something has been rendered or
    // measured.
    HandBackFontCachesAtExit();
    if (!request.model3D && request.database != 0 && FindDatabase(request.database) == nullptr) {
        error = "nao ha essa base de desenho";
        return false;
    }
    return request.model3D ? RenderModel(request, file, format, error) : RenderDrawing(request, file, format, error);
}

// Returns the same model-metre box that LayOut uses to place the page, so its minX and maxY are
// the page's anchor. An empty drawing reports the 0 to 1 square.
Box DrawingExtent(const Request& request) {
    HandBackFontCachesAtExit();
    const Bounds bounds = LayOut(request).bounds;
    return {bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
}

// Measures one element alone, with the request's attributes and scale. Returns none when the
// element is not in the request's database or gives no finite point.
std::optional<Box> DrawnBox(const Request& request, const API_Guid& element) {
    const ElementRecord* record = FindElement(element);
    if (record == nullptr || record->database != request.database)
        return std::nullopt;
    HandBackFontCachesAtExit();
    const DrawingAttributes attributes = ReadDrawingAttributes(request);
    Page page;
    page.mmPerMetre = 1000.0 / std::max(DrawingScale(request), 1);
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    Bounds bounds;
    MeasureItem(measure, page, *record, bounds, attributes);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    if (bounds.Empty())
        return std::nullopt;
    return Box{bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
}

// Returns the first database with that name, or 0 when none matches.
std::int32_t FindDatabaseByName(const std::string& name) {
    for (const auto& d : TheProject().databases)
        if (d.name == name)
            return d.id;
    return 0;
}

// Searches only worksheets, by their reference; returns 0 when none matches.
std::int32_t FindWorksheetByReference(const std::string& ref) {
    for (const auto& d : TheProject().databases)
        if (d.type == APIWind_WorksheetID && d.ref == ref)
            return d.id;
    return 0;
}

// Reads the layer states of the first layer combination with that name whose definition holds a
// layerStats object. Each key is a layer index as decimal text, and each value gives its first two
// entries as the two fields of API_LayerStat. Returns none when no such combination exists.
std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> CombinationLayerStates(const std::string& name) {
    for (const auto& a : TheProject().model.attributes) {
        if (a.type != API_LayerCombID || a.name != name || !a.defs["layerStats"].IsObject())
            continue;
        GS::HashTable<API_AttributeIndex, API_LayerStat> table;
        for (const auto& [key, stat] : a.defs["layerStats"].AsObject())
            table[API_AttributeIndex(std::atoi(key.c_str()))] = {std::int16_t(stat.At(0).AsInt()),
                                                                 std::int32_t(stat.At(1).AsInt())};
        return table;
    }
    return std::nullopt;
}

} // namespace Host::Render
