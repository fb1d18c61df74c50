/*
 * Creates 2D result elements in the host (hatches, polylines, and single- or multi-paragraph
 * texts) and the text formatting they share. Each creator starts from the tool's defaults through
 * StartElement, sets its fields, fills a memo with polygon rings or paragraph runs, and hands it
 * to CreateWithMemo, which creates the element and disposes of the memo. The TextParagraph model,
 * plain text or a list of runs, is measured by ParagraphText, ParagraphSize and
 * ParagraphBlockHeight. The padding, number and range-label functions build the texts of legends
 * and verification tables.
 */
#include "Drawing/DrawingPrimitives.hpp"

#include "AddOn/TextFormat.hpp"

#include "api/DrawingFields.hpp"
#include "api/Fonts.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Windows.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Archicad {

namespace {

// The drawing order given to every text and polyline created here.
constexpr std::int32_t ResultDrawingOrder = 14;

// The element is cleared before the defaults lookup. Storey and layer are set even when that
// lookup fails, and its error is returned for the caller to stop on.
GSErrCode StartElement(API_ElemTypeID type, std::int16_t storey, API_AttributeIndex layer, API_Element& element) {
    element = API_Element{};
    element.header.typeID = type;
    const GSErrCode err = HostGetElementDefaults(&element, nullptr);
    element.header.floorInd = storey;
    element.header.layer = layer;
    return err;
}

// A text of the results' drawing order at (x, y), on the tool's defaults otherwise.
GSErrCode StartText(double x, double y, std::int16_t storey, API_AttributeIndex layer, API_Element& element,
                    API_TextType& text) {
    if (GSErrCode err = StartElement(API_TextID, storey, layer, element); err != NoError)
        return err;
    // Read from the defaulted element, so every field not set here keeps the tool's default.
    text = ElementFields::GetText(element);
    text.x = x;
    text.y = y;
    text.drawingOrder = ResultDrawingOrder;
    return NoError;
}

// Creates the element with its memo, which is disposed of whatever happens; guid, when given, gets the new id.
GSErrCode CreateWithMemo(API_Element& element, API_ElementMemo& memo, API_Guid* guid, bool paragraphs = false) {
    const GSErrCode err = HostCreateElement(&element, &memo);
    // Texts pass true, so their paragraph data is disposed of before the element memo itself.
    if (paragraphs)
        HostDisposeParagraphs(&memo);
    HostDisposeElementMemo(&memo);
    if (err == NoError && guid != nullptr)
        *guid = element.header.guid;
    return err;
}

std::size_t Length(const GS::UniString& text) {
    return text.GetLength();
}

// Closes each ring by repeating its first point, then records the coordinate count so far as that
// ring's end. A triangle on an empty memo gives 4 coords and pends [4]; a following 4-point hole
// makes it 9 coords and pends [4,9].
void AppendRing(API_PolygonMemo& memo, const std::vector<Simulation::Point2D>& ring) {
    for (const auto& p : ring)
        memo.coords.push_back({p.x, p.y});
    memo.coords.push_back({ring.front().x, ring.front().y});
    memo.pends.push_back(std::int32_t(memo.coords.size()));
}

} // namespace

GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

GS::UniString ParagraphText(const TextParagraph& paragraph) {
    // Once runs exist, the paragraph's own text is ignored and the runs' texts are joined.
    if (paragraph.runs.empty())
        return paragraph.text;
    GS::UniString text;
    for (const auto& run : paragraph.runs)
        text += run.text;
    return text;
}

double ParagraphSize(const TextParagraph& paragraph) {
    if (paragraph.runs.empty())
        return paragraph.size;
    // The largest run size; a paragraph without runs uses its own size.
    double size = paragraph.runs.front().size;
    for (const auto& run : paragraph.runs)
        size = std::max(size, run.size);
    return size;
}

// Styles 1, 2 and 3 pick the blue, green and red pens, and any other style picks the base pen.
// Verification rows use 2 for met and 3 for unmet.
std::uint16_t StylePen(const ResultPens& pens, std::int32_t style) {
    switch (style) {
    case 1:
        return pens.bluePen;
    case 2:
        return pens.greenPen;
    case 3:
        return pens.redPen;
    default:
        return pens.basePen;
    }
}

GSErrCode CreateHatch(const Simulation::Polygon2D& polygon, const Simulation::RgbColour& colour,
                      API_AttributeIndex fill, std::int16_t storey, API_AttributeIndex layer,
                      std::uint8_t drawingOrder) {
    // Fewer than three outer points create nothing and still return NoError.
    if (polygon.outer.size() < 3)
        return NoError;
    API_Element element;
    if (GSErrCode err = StartElement(API_HatchID, storey, layer, element); err != NoError)
        return err;
    API_HatchType hatch = ElementFields::GetHatch(element);
    hatch.fillInd = fill;
    hatch.useRgb = true;
    hatch.rgb = {colour.r, colour.g, colour.b};
    hatch.displayMode = 2;
    hatch.showContour = false;
    hatch.bkgPen = 0;
    // A drawing order of 0 keeps the tool's default.
    if (drawingOrder != 0)
        hatch.drawingOrder = drawingOrder;
    ElementFields::SetHatch(element, hatch);
    API_PolygonMemo rings;
    AppendRing(rings, polygon.outer);
    for (const auto& hole : polygon.holes)
        if (hole.size() >= 3)
            AppendRing(rings, hole);
    API_ElementMemo memo;
    ElementFields::SetPolygon(memo.parts, rings);
    return CreateWithMemo(element, memo, nullptr);
}

GSErrCode CreatePolyline(const std::vector<Simulation::Point2D>& points, std::int16_t storey, API_AttributeIndex layer,
                         API_Guid& guid, std::optional<API_AttributeIndex> lineType, std::int16_t pen) {
    // Fewer than two points create nothing, leave guid untouched and return NoError.
    if (points.size() < 2)
        return NoError;
    API_Element element;
    if (GSErrCode err = StartElement(API_PolyLineID, storey, layer, element); err != NoError)
        return err;
    API_PolyLineType polyline = ElementFields::GetPolyLine(element);
    polyline.drawingOrder = ResultDrawingOrder;
    if (lineType)
        polyline.ltypeInd = *lineType;
    // A pen below 1 keeps the tool's default pen.
    if (pen >= 1)
        polyline.pen = pen;
    ElementFields::SetPolyLine(element, polyline);
    API_PolygonMemo coords;
    for (const auto& p : points)
        coords.coords.push_back({p.x, p.y});
    // One open contour: the first point is not repeated, and pends starts with 0 here, unlike the
    // rings from AppendRing.
    coords.pends = {0, std::int32_t(points.size())};
    API_ElementMemo memo;
    ElementFields::SetPolygon(memo.parts, coords);
    return CreateWithMemo(element, memo, &guid);
}

GSErrCode CreateText(double x, double y, const GS::UniString& text, double size, std::int16_t storey,
                     API_AttributeIndex layer, API_Guid& guid, std::int32_t anchor, std::int32_t justification,
                     std::int16_t pen, double width, std::int32_t lineCount) {
    API_Element element;
    API_TextType t;
    if (GSErrCode err = StartText(x, y, storey, layer, element, t); err != NoError)
        return err;
    t.anchor = anchor;
    t.just = justification;
    t.size = size;
    if (pen > 0)
        t.pen = pen;
    if (width > 0.0) {
        t.breakable = true;
        t.width = width;
        t.height = lineCount * 1.5 * size;
    } else {
        t.breakable = false;
        t.width = justification == 1 ? 8.0 * size : 300.0;
        t.height = 1.5 * size;
    }
    t.multiStyle = false;
    ElementFields::SetText(element, t);
    API_ParagraphsMemo paragraphs;
    paragraphs.text = text.ToUStr();
    const std::int32_t length = std::int32_t(Length(text));
    // One paragraph covering the whole text, with a single run that takes the text's pen, bold,
    // font and size.
    paragraphs.paragraphs.push_back({0, length, justification, -1.0, {{0, length, t.pen, t.bold, t.font, size}}});
    API_ElementMemo memo;
    ElementFields::SetParagraphs(memo.parts, paragraphs);
    return CreateWithMemo(element, memo, &guid, true);
}

double ParagraphBlockHeight(const std::vector<TextParagraph>& paragraphs, double width) {
    double height = 0.0;
    for (const auto& p : paragraphs) {
        const double size = ParagraphSize(p);
        double lines = 1.0;
        if (width > 0.0)
            lines = std::max(1.0, std::ceil(double(Length(ParagraphText(p))) * 0.55 * size / width));
        height += size * 1.5 * lines;
    }
    return height;
}

GSErrCode CreateParagraphText(double x, double y, const std::vector<TextParagraph>& paragraphs, std::int16_t storey,
                              API_AttributeIndex layer, API_Guid& guid, const std::optional<ResultPens>& pens,
                              double width) {
    if (paragraphs.empty())
        return NoError;
    API_Element element;
    API_TextType t;
    if (GSErrCode err = StartText(x, y, storey, layer, element, t); err != NoError)
        return err;
    // Captured before t is changed, so runs can fall back to the tool's pen, font and bold.
    const std::int16_t defaultPen = t.pen;
    const std::int32_t defaultFont = t.font;
    const bool defaultBold = t.bold;
    t.anchor = APIAnc_LB;
    t.just = 0;
    t.size = ParagraphSize(paragraphs.front());
    // Multi-style only when at least one paragraph has runs.
    t.multiStyle = std::any_of(paragraphs.begin(), paragraphs.end(), [](auto& p) { return !p.runs.empty(); });
    t.breakable = width > 0.0;
    t.width = width > 0.0 ? width : 300.0;
    t.height = ParagraphBlockHeight(paragraphs, width);
    ElementFields::SetText(element, t);

    bool anyMonospace = false;
    for (const auto& p : paragraphs)
        for (const auto& r : p.runs)
            anyMonospace = anyMonospace || r.monospace;
    // The font search runs only when some run asks for monospace; -1 means no font was looked up
    // or none was found.
    const std::int32_t monospaceFont = anyMonospace ? FindMonospaceFont() : -1;

    API_ParagraphsMemo memo;
    std::int32_t start = 0;
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
        const TextParagraph& p = paragraphs[k];
        const GS::UniString text = ParagraphText(p);
        // Paragraphs are joined by a carriage return, and start advances by the length plus one,
        // so each from skips the separator. For example, "Ab" and "Cde" give "Ab\rCde", with the
        // second paragraph starting at 3 with range 3.
        if (k > 0)
            memo.text += u'\r';
        memo.text += text.ToUStr();
        API_ParagraphType host{start, std::int32_t(Length(text)), 0, -1.0, {}};
        if (p.runs.empty()) {
            // A paragraph without runs gets one run over its whole range, with its own pen when
            // that pen is positive and the default pen otherwise.
            host.runs.push_back({start, host.range, p.pen > 0 ? p.pen : defaultPen, defaultBold, defaultFont, p.size});
        } else {
            std::int32_t runStart = start;
            for (const auto& run : p.runs) {
                API_TextRunType r;
                r.from = runStart;
                r.range = std::int32_t(Length(run.text));
                // Without pens every run takes the default pen; run styles choose pens only when
                // pens are given.
                r.pen = pens ? std::int16_t(StylePen(*pens, run.style)) : defaultPen;
                r.bold = run.bold;
                // The found font is used only when its index is positive; otherwise the default
                // font is kept.
                r.font = run.monospace && monospaceFont > 0 ? monospaceFont : defaultFont;
                r.size = run.size;
                host.runs.push_back(r);
                runStart += r.range;
            }
        }
        memo.paragraphs.push_back(std::move(host));
        start += std::int32_t(Length(text)) + 1;
    }
    API_ElementMemo elementMemo;
    ElementFields::SetParagraphs(elementMemo.parts, memo);
    return CreateWithMemo(element, elementMemo, &guid, true);
}

TextParagraph SingleRunParagraph(const GS::UniString& text, double size, std::int32_t style, bool bold) {
    TextParagraph p;
    p.runs.push_back({text, size, style, bold, false});
    return p;
}

TextParagraph RuleParagraph(std::int32_t width) {
    TextParagraph p;
    // A monospace run of width box-drawing characters; a negative width gives an empty rule.
    p.runs.push_back({GS::UniString(std::u16string(std::size_t(std::max(width, 0)), u'\u2500')), 2.4, 0, false, true});
    return p;
}

TextParagraph VerificationHeaderParagraph(const GS::UniString& separator) {
    TextParagraph p;
    // Column widths 20, 12 (right-aligned) and 13 match VerificationRowParagraph, so the columns
    // line up in a monospace font.
    const GS::UniString text = PadText(U("Critério"), 20, false) + separator + PadText(U("Calculado"), 12, true) +
                               separator + PadText(U("Exigido"), 13, false) + separator + U("Situação");
    p.runs.push_back({text, 2.4, 1, false, true});
    return p;
}

TextParagraph VerificationRowParagraph(const GS::UniString& separator, const std::array<GS::UniString, 3>& status,
                                       const GS::UniString& label, const GS::UniString& achieved,
                                       const GS::UniString& required, bool met, bool hasData) {
    TextParagraph p;
    p.runs.push_back({PadText(label, 20, false) + separator, 2.4, 0, false, true});
    p.runs.push_back({PadText(achieved, 12, true), 2.4, 0, true, true});
    p.runs.push_back({separator + PadText(required, 13, false) + separator, 2.4, 1, true, true});
    // status[0] is shown for met, status[1] for unmet and status[2] when there is no data, with
    // style 2 for met and 3 otherwise.
    if (hasData)
        p.runs.push_back({met ? status[0] : status[1], 2.4, met ? 2 : 3, true, true});
    else
        p.runs.push_back({status[2], 2.4, 3, true, true});
    return p;
}

GS::UniString PadText(const GS::UniString& text, std::int32_t width, bool right) {
    const std::size_t length = Length(text);
    // Text already at or over the width, or any text with a negative width, is returned uncut. For
    // example, "ab" at width 5, right-aligned, becomes "   ab".
    if (width < 0 || length >= std::size_t(width))
        return text;
    const GS::UniString blanks(std::u16string(std::size_t(width) - length, u' '));
    return right ? blanks + text : text + blanks;
}

GS::UniString FormatDecimalComma(double value, std::int32_t decimals) {
    return U(Commands::FormatFixedComma(value, std::max(decimals, 0)));
}

GS::UniString FormatLevelNumber(double value) {
    // Whole values get no decimals and the others get one: 50 gets 0 decimals, 7.5 gets 1.
    return FormatDecimalComma(value, value == std::floor(value) ? 0 : 1);
}

// Band 0 and below read "< first level", band n and above read "≥ last level", and band k lies
// between levels[k-1] and levels[k]. With levels {50,100,200}, band 0 is "< 50", band 2 is "100 a
// 200" and band 3 is "≥ 200".
GS::UniString RangeLabel(const std::vector<double>& levels, std::int32_t band) {
    if (levels.empty())
        return {};
    const std::int32_t n = std::int32_t(levels.size());
    if (band <= 0)
        return U("< ") + FormatLevelNumber(levels.front());
    if (band >= n)
        return U("≥ ") + FormatLevelNumber(levels.back());
    return FormatLevelNumber(levels[band - 1]) + U(" a ") + FormatLevelNumber(levels[band]);
}

std::int32_t WrappedLineCount(const std::string& text, std::int32_t perLine) {
    perLine = std::max(perLine, 1);
    std::int32_t lines = 1, current = 0, word = 0;
    auto place = [&] {
        if (word == 0)
            return;
        const std::int32_t joined = word + (current > 0 ? current + 1 : 0);
        if (joined > perLine) {
            if (current > 0)
                ++lines;
            // A word longer than perLine is split over extra lines. For example, 12 characters at
            // 5 per line add (11)/5 = 2 lines and leave current (11 % 5) + 1 = 2.
            lines += (word - 1) / perLine;
            current = ((word - 1) % perLine) + 1;
        } else {
            current = joined;
        }
        word = 0;
    };
    // Repeated blanks add nothing, because place returns at once on an empty word.
    for (unsigned char c : text) {
        if (c == ' ')
            place();
        else if ((c & 0xC0) != 0x80)
            ++word;
    }
    place();
    return lines;
}

std::int32_t CellLineCount(const GS::UniString& text, double width) {
    // The width is divided by 1.364 and truncated to give characters per line; WrappedLineCount
    // raises any result below 1 to 1.
    return WrappedLineCount(Commands::Utf8FromUniString(text), std::int32_t(width / 1.364));
}

std::int32_t FindMonospaceFont() {
    // The first of these names the host finds wins.
    for (const char* name : {"Consolas", "Courier New", "Lucida Console"}) {
        API_FontIndex index = 0;
        if (HostSearchFont(U(name), &index) == NoError)
            return index;
    }
    return -1;
}

// Newell's method: the sum over all edges, wrapping back to the first point. The result is not
// normalised, its length is twice the polygon's area, and counter-clockwise winding seen from
// above gives positive z. For example, the unit square (0,0),(1,0),(1,1),(0,1) gives z = 2.
API_Vector3D NewellNormal(const std::vector<API_Coord3D>& points) {
    API_Vector3D n{0.0, 0.0, 0.0};
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const API_Coord3D& a = points[i];
        const API_Coord3D& b = points[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// A positive scale argument wins; otherwise the host's drawing scale if positive, otherwise
// fallback.
double DrawingScaleOr(double scale, double fallback) {
    if (scale > 0.0)
        return scale;
    std::int32_t database = 0;
    if (HostGetDrawingScale(&database) == NoError && database > 0)
        return database;
    return fallback;
}

} // namespace Kandelor::Archicad
