/*
 * Draws a result drawing's legends and tables as Archicad elements: the illuminance colour legend,
 * schedule tables, the tabular UGR table and a free text block, and builds the summary lines of a
 * Zone's results. Positions are worked out in paper millimetres and turned into model metres by
 * multiplying by scale / 1000, with a scale fallback of 100 for the legend and 50 elsewhere. Each
 * drawing function tallies failed element creations in a Counter, writes one log line with the
 * total and still returns 0. LowestFillFromCorner, ElementsFromCorner and MoveElement read back
 * elements already placed, so that KeepTableUnderColourLegend can move a drawn table down below
 * the colour boxes.
 */
#include "Drawing/LegendsAndTables.hpp"

#include "Analysis/TabularUgr.hpp"
#include "Analysis/UgrFormulas.hpp"

#include "api/DrawingFields.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Kandelor::Archicad {

namespace {

// Used by TableTopUnderColourLegend: at scale 50 it is 15 × 50 / 1000 = 0.75 m of model space
// below the lowest colour box.
constexpr double TableGap = 15.0;    // mm on paper between the colour boxes and the table's origin
// KeepTableUnderColourLegend adds this back to a title's base line to recover the origin of the
// table.
constexpr double TitleDrop = 5.0;    // mm from a table's origin down to its title's base line, as DrawTables sets it
// Slack for the corner tests, and the largest shift that KeepTableUnderColourLegend leaves undone.
constexpr double Tolerance = 1e-6;   // m
constexpr double CellTextSize = 2.2; // mm on paper, the text of a schedule table's cells
// A left-aligned cell's text starts half of this margin inside the column.
constexpr double CellMargin = 3.0;   // mm on paper: the text's width in a cell is the column's less this
// A digit of the sans-serif fonts the tables are drawn in is 0.556 of the text size wide, and no character of a
// number is wider: the comma, the sign and the slash are narrower, and a unit's "/m" or " m" is two digits wide.
constexpr double DigitWidth = 0.556; // of the text size

// Tallies every creation that does not return NoError, so one failed element never stops a drawing
// and a single log line gives the total.
struct Counter {
    int failures = 0;
    void operator()(GSErrCode err) {
        if (err != NoError)
            ++failures;
    }
};

// A row shorter than the columns yields empty cells, and the cell drawers skip those.
GS::UniString Cell(const std::vector<GS::UniString>& row, std::size_t i) {
    return i < row.size() ? row[i] : GS::UniString();
}

} // namespace

// Returns 0 even when the solid fill is missing, in which case nothing is drawn, not even the
// title. For n levels it draws n + 1 bands from the top down, starting with band n: a 4 mm box
// with its range label beside it.
int DrawIlluminanceLegend(double x, double y, std::int16_t storey, const ResultLayers& layers,
                          const DrawingOptions& options, std::vector<std::string>& log) {
    const API_AttributeIndex solid = FindSolidFill();
    if (solid == APIInvalidAttributeIndex)
        return 0;
    // The scale falls back to 100, so f is 0.1 m per paper mm.
    const double f = DrawingScaleOr(options.scale, 100.0) / 1000.0;
    Counter count;
    API_Guid guid;
    count(CreateText(x, y - 3.5 * f, U("Iluminância (lx)"), 2.5, storey, layers.legend, guid, 6, 0, 0, 0.0, 1));
    const int n = int(options.levels.size());
    // Each box spans from top − 4 up to top and top then drops by 5 mm, which leaves a 1 mm gap.
    // With 3 levels the four boxes run from −5.5 down to −24.5 mm.
    double top = -5.5;
    for (int i = n; i >= 0; --i) {
        const Simulation::RgbColour colour = Simulation::PaletteColour(options.palette, i, n + 1);
        count(CreateHatch(RectangleOutline(x, y + (top - 4.0) * f, 8.0 * f, 4.0 * f), colour, solid, storey,
                          layers.legend, 0));
        count(CreateText(x + 10.0 * f, y + (top - 4.0 + 0.6) * f, RangeLabel(options.levels, i), 2.0, storey,
                         layers.legend, guid, 6, 0, 0, 0.0, 1));
        top -= 5.0;
    }
    if (count.failures > 0)
        log.push_back(std::to_string(count.failures) + " elemento(s) da legenda nao puderam ser criados");
    return 0;
}

// Searches every hatch on the layer and storey for one whose coordinates, from pends.front() up to
// pends.back(), all lie at or right of x and at or below y, give or take Tolerance. It returns the
// lowest y among those hatches. The result is nullopt when the hatch list cannot be read or when
// no hatch qualifies.
std::optional<double> LowestFillFromCorner(API_AttributeIndex layer, std::int16_t storey, double x, double y) {
    std::vector<API_Guid> guids;
    if (HostGetElementList(API_HatchID, &guids) != NoError)
        return std::nullopt;
    std::optional<double> lowest;
    for (const API_Guid& guid : guids) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError || element.header.layer != layer || element.header.floorInd != storey)
            continue;
        API_ElementMemo memo;
        if (HostGetElementMemo(guid, &memo, APIMemoMask_Polygon) != NoError)
            continue;
        const API_PolygonMemo polygon = ElementFields::GetPolygon(memo.parts);
        // A hatch without pends, or with an empty range, never counts.
        bool inCorner = !polygon.pends.empty() && polygon.pends.back() > polygon.pends.front();
        // bottom starts at y, so the result is never above the corner.
        double bottom = y;
        for (std::int32_t i = polygon.pends.empty() ? 0 : polygon.pends.front();
             inCorner && i < polygon.pends.back() && std::size_t(i) < polygon.coords.size(); ++i) {
            // The max with 0 keeps a negative pends.front() from indexing below the array.
            const API_PolygonMemo::Coord c = polygon.coords[std::size_t(std::max(i, 0))];
            inCorner = c.x >= x - Tolerance && c.y <= y + Tolerance;
            bottom = std::min(bottom, c.y);
        }
        HostDisposeElementMemo(&memo);
        if (inCorner)
            lowest = std::min(lowest.value_or(bottom), bottom);
    }
    return lowest;
}

namespace {

// The elements of a layer on a storey that lie wholly right of x, each with its highest point.
struct CornerElement {
    // A copy of the element as read, and what MoveElement later changes.
    API_Element element;
    bool isText = false;
    // Starts at −1e300 in ElementsFromCorner, so the first point read always raises it.
    double top = 0.0;
};

// A text is judged by its anchor point alone and a line by both of its ends; polylines and hatches
// are judged by every polygon coordinate. Elements that cannot be read, or whose memo fails, are
// skipped, and a polygon element with no coordinates is never kept.
std::vector<CornerElement> ElementsFromCorner(API_AttributeIndex layer, std::int16_t storey, double x) {
    std::vector<CornerElement> found;
    for (API_ElemTypeID type : {API_TextID, API_LineID, API_PolyLineID, API_HatchID}) {
        std::vector<API_Guid> guids;
        if (HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            if (HostGetElement(&element) != NoError || element.header.layer != layer ||
                element.header.floorInd != storey)
                continue;
            CornerElement corner{element, type == API_TextID, -1e300};
            bool right = true;
            auto add = [&](double px, double py) {
                right = right && px >= x - Tolerance;
                corner.top = std::max(corner.top, py);
            };
            if (type == API_TextID) {
                const API_TextType text = ElementFields::GetText(element);
                add(text.x, text.y);
            } else if (type == API_LineID) {
                const API_LineType line = ElementFields::GetLine(element);
                add(line.begX, line.begY);
                add(line.endX, line.endY);
            } else {
                API_ElementMemo memo;
                if (HostGetElementMemo(guid, &memo, APIMemoMask_Polygon) != NoError)
                    continue;
                const API_PolygonMemo polygon = ElementFields::GetPolygon(memo.parts);
                // The polygon has already been read into a local value, so the memo is released at
                // once.
                HostDisposeElementMemo(&memo);
                for (const auto& c : polygon.coords)
                    add(c.x, c.y);
                right = right && !polygon.coords.empty();
            }
            if (right)
                found.push_back(corner);
        }
    }
    return found;
}

// Takes the element by value and shifts it vertically by dy model metres. A text moves its y and a
// line moves both of its ends. Polylines and hatches have every memo coordinate shifted and are
// written back with the polygon mask, and the memo is released whatever the result.
GSErrCode MoveElement(API_Element element, double dy) {
    switch (element.header.typeID) {
    case API_TextID:
        element.fields["y"] = element.fields["y"].AsNumber() + dy;
        return HostChangeElement(element, {"y"}, nullptr, 0);
    case API_LineID:
        element.fields["begY"] = element.fields["begY"].AsNumber() + dy;
        element.fields["endY"] = element.fields["endY"].AsNumber() + dy;
        return HostChangeElement(element, {"begY", "endY"}, nullptr, 0);
    default: {
        API_ElementMemo memo;
        if (const GSErrCode err = HostGetElementMemo(element.header.guid, &memo, APIMemoMask_Polygon); err != NoError)
            return err;
        API_PolygonMemo polygon = ElementFields::GetPolygon(memo.parts);
        for (auto& c : polygon.coords)
            c.y += dy;
        ElementFields::SetPolygon(memo.parts, polygon);
        const GSErrCode err = HostChangeElement(element, {element.header.typeID == API_PolyLineID ? "pen" : "fillInd"},
                                                &memo, APIMemoMask_Polygon);
        HostDisposeElementMemo(&memo);
        return err;
    }
    }
}

} // namespace

// Gives y when no colour box lies in the corner; otherwise the lowest box minus the gap, capped at
// y. At scale 50 with the lowest box at −1.2 this gives −1.95.
double TableTopUnderColourLegend(API_AttributeIndex legendLayer, std::int16_t storey, double x, double y,
                                 double scale) {
    const std::optional<double> colourBottom = LowestFillFromCorner(legendLayer, storey, x, y);
    return colourBottom ? std::min(y, *colourBottom - TableGap * scale / 1000.0) : y;
}

// The highest text on the table layer is taken to be the title, and its origin is the title plus
// TitleDrop. Every element of the table moves by the distance from that origin to the target. For
// example, at scale 50 a title at −2.0 gives an origin of −1.75, so a target of −1.95 moves the
// table by −0.2 m. The first failed move is returned, and elements moved before it stay moved.
GSErrCode KeepTableUnderColourLegend(API_AttributeIndex tableLayer, API_AttributeIndex legendLayer, std::int16_t storey,
                                     double x, double y, double scale) {
    const std::vector<CornerElement> table = ElementsFromCorner(tableLayer, storey, x);
    double title = -1e300;
    for (const CornerElement& e : table)
        if (e.isText)
            title = std::max(title, e.top);
    // No element or no text was found: there is no table to place.
    if (table.empty() || title < -1e299)
        return NoError;
    const double origin = title + TitleDrop * scale / 1000.0;
    const double dy = TableTopUnderColourLegend(legendLayer, storey, x, y, scale) - origin;
    if (std::abs(dy) <= Tolerance)
        return NoError;
    for (const CornerElement& e : table)
        if (const GSErrCode err = MoveElement(e.element, dy); err != NoError)
            return err;
    return NoError;
}

// Builds the paragraphs: a 5 mm bold title in style 1, the subtitle, and then for each section a
// blank spacer, a 3.5 mm heading with its optional tag, and one bulleted paragraph per text. The
// block is placed at minus its estimated height on storey 0 at scale fallback 50. guid is cleared
// first and set only when creation succeeds.
GSErrCode DrawTextBlock(const GS::UniString& title, const GS::UniString& subtitle,
                        const std::vector<TextBlockSection>& sections, const ResultLayers& layers, double width,
                        API_Guid& guid) {
    guid = API_Guid{};
    std::vector<TextParagraph> paragraphs;
    paragraphs.push_back(SingleRunParagraph(title, 5.0, 1, true));
    paragraphs.push_back(SingleRunParagraph(subtitle, 2.5, 0, false));
    for (const auto& section : sections) {
        TextParagraph spacer;
        spacer.text = U(" ");
        spacer.size = 2.0;
        paragraphs.push_back(spacer);
        TextParagraph heading;
        if (!section.tag.IsEmpty())
            heading.runs.push_back({section.tag + U("  "), 3.5, 1, true, false});
        heading.runs.push_back({section.title, 3.5, 1, true, false});
        paragraphs.push_back(heading);
        for (const auto& text : section.paragraphs)
            paragraphs.push_back(SingleRunParagraph(U("•  ") + text, 2.5, 0, false));
    }
    double height = 0.0;
    for (const auto& p : paragraphs) {
        const double s = p.runs.empty() ? p.size : p.runs.front().size;
        const double characters = double(ParagraphText(p).GetLength());
        height += s * 1.5 * std::max(1.0, std::ceil(characters * 0.55 * s / width));
    }
    const double f = DrawingScaleOr(0.0, 50.0) / 1000.0;
    API_Guid made;
    const GSErrCode err =
        CreateParagraphText(0.0, -height * f, paragraphs, 0, layers.legend, made, PickResultPens(), width);
    if (err == NoError)
        guid = made;
    return err;
}

double TableHeaderHeight(const ScheduleTable& table) {
    std::int32_t lines = 1;
    for (const auto& c : table.columns)
        lines = std::max(lines, CellLineCount(c.header, c.width - CellMargin));
    return std::max(lines * 1.45 * CellTextSize + 3.0, 9.0);
}

// Uses the same rule as the header but with the table's minRowHeight as the floor. One line gives
// 6.19 mm, unless minRowHeight is larger.
double TableRowHeight(const ScheduleTable& table, const std::vector<GS::UniString>& row) {
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        lines = std::max(lines, CellLineCount(Cell(row, i), table.columns[i].width - CellMargin));
    return std::max(lines * 1.45 * CellTextSize + 3.0, table.minRowHeight);
}

// Measures the longest space-separated word in UTF-8 characters, since continuation bytes 10xxxxxx
// are not counted, at 0.556 × 2.2 = 1.2232 mm per character. "1234,5" needs 7.34 mm, so it fits a
// column 10.34 mm wide or wider.
bool CellHoldsNumber(const std::string& text, double width) {
    std::size_t longest = 0, word = 0;
    for (const unsigned char c : text) {
        if (c == ' ')
            word = 0;
        else if ((c & 0xC0) != 0x80)
            longest = std::max(longest, ++word);
    }
    return double(longest) * DigitWidth * CellTextSize <= width - CellMargin;
}

// Stacks the tables downward from the origin. Each gets its title 5 mm down, then a header band,
// the rows, an optional 6 mm totals band, the rules, notes 4.5 mm apart and a 12 mm gap before the
// next table. Returns 0; failures are only logged.
int DrawTables(const std::vector<ScheduleTable>& tables, API_AttributeIndex layer, std::vector<std::string>& log,
               double originX, double originY, std::int16_t storey, double scale) {
    const double f = DrawingScaleOr(scale, 50.0) / 1000.0;
    // At scale 50, f is 0.05, so 10 paper mm land 0.5 m from the origin.
    const PaperToModel mx{f, originX}, my{f, originY};
    const API_AttributeIndex solid = FindSolidFill();
    Counter count;
    API_Guid guid;
    auto line = [&](double x1, double y1, double x2, double y2) {
        count(CreatePolyline({{mx(x1), my(y1)}, {mx(x2), my(y2)}}, storey, layer, guid, std::nullopt, 1));
    };
    // Without a solid fill the bands are skipped but the texts and rules are still drawn.
    auto box = [&](double x, double y, double w, double h, Simulation::RgbColour colour) {
        if (solid != APIInvalidAttributeIndex)
            count(CreateHatch(RectangleOutline(mx(x), my(y), w * f, h * f), colour, solid, storey, layer, 0));
    };
    double y = 0.0;
    for (const auto& table : tables) {
        // Cumulative column widths give each column's left edge and the table's total width.
        std::vector<double> left;
        double total = 0.0;
        for (const auto& c : table.columns) {
            left.push_back(total);
            total += c.width;
        }
        // Each non-empty cell is wrapped to its column less the margin and centred vertically on
        // middle. Left-aligned cells start half a margin in; the others are centred on the column.
        auto cells = [&](const std::vector<GS::UniString>& row, double middle) {
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const ScheduleColumn& c = table.columns[i];
                const GS::UniString text = Cell(row, i);
                if (text.IsEmpty())
                    continue;
                const std::int32_t lines = CellLineCount(text, c.width - CellMargin);
                if (c.leftAligned)
                    count(CreateText(mx(left[i] + CellMargin / 2.0), my(middle), text, CellTextSize, storey, layer,
                                     guid, 3, 0, 1, c.width - CellMargin, lines));
                else
                    count(CreateText(mx(left[i] + c.width / 2.0), my(middle), text, CellTextSize, storey, layer, guid,
                                     4, 1, 1, c.width - CellMargin, lines));
            }
        };
        count(CreateText(mx(0.0), my(y - 5.0), table.title, 3.0, storey, layer, guid, 6, 0, 1, 0.0, 1));
        // The top rule lies 8 mm below the table's origin, 3 mm under the title's base line.
        y -= 8.0;
        const double top = y;
        const double headerHeight = TableHeaderHeight(table);
        box(0.0, y - headerHeight, total, headerHeight, {0.86, 0.89, 0.93});
        std::vector<GS::UniString> headers;
        for (const auto& c : table.columns)
            headers.push_back(c.header);
        cells(headers, y - headerHeight / 2.0);
        y -= headerHeight;
        std::vector<double> rowTops;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const double height = TableRowHeight(table, table.rows[r]);
            // Rule positions are kept so the horizontal rules can be drawn after all rows. The
            // first one coincides with the header's bottom.
            rowTops.push_back(y);
            cells(table.rows[r], y - height / 2.0);
            const int sc = table.symbolColumn;
            // A symbol is drawn only when the symbol column exists and this row has a symbol with
            // non-zero width and height.
            if (sc >= 0 && std::size_t(sc) < table.columns.size() && r < table.symbols.size()) {
                const PlanSymbolDrawing& symbol = table.symbols[r];
                double minX, minY, maxX, maxY;
                if (PlanSymbolDrawingBounds(symbol, minX, minY, maxX, maxY) && maxX - minX > 1e-9 &&
                    maxY - minY > 1e-9) {
                    const double width = table.columns[std::size_t(sc)].width;
                    // One factor k fits the symbol into the cell less 3 mm each way and keeps its
                    // proportions. For a cell 20 mm wide and 10 mm high and a 2 × 1 symbol, k =
                    // min(7, 8.5) = 7.
                    const double k = std::min((height - 3.0) / std::max(1e-9, maxY - minY),
                                              (width - 3.0) / std::max(1e-9, maxX - minX));
                    const double cx = left[std::size_t(sc)] + width / 2.0, cy = y - height / 2.0;
                    // Moves the centre of the symbol's bounds onto the centre of the cell.
                    auto map = [&](const Point2D& p) {
                        return Simulation::Point2D{mx((p.x - (minX + maxX) / 2.0) * k + cx),
                                                   my((p.y - (minY + maxY) / 2.0) * k + cy)};
                    };
                    if (solid != APIInvalidAttributeIndex)
                        for (const auto& fill : symbol.fills) {
                            Simulation::Polygon2D polygon;
                            for (const auto& p : fill.outline)
                                polygon.outer.push_back(map(p));
                            for (const auto& hole : fill.holes) {
                                polygon.holes.emplace_back();
                                for (const auto& p : hole)
                                    polygon.holes.back().push_back(map(p));
                            }
                            count(CreateHatch(polygon, {fill.red, fill.green, fill.blue}, solid, storey, layer, 0));
                        }
                    for (const auto& stroke : symbol.strokes) {
                        std::vector<Simulation::Point2D> points;
                        for (const auto& p : stroke.points)
                            points.push_back(map(p));
                        // A stroke pen below 1 is drawn with pen 1.
                        count(CreatePolyline(points, storey, layer, guid, std::nullopt,
                                             std::int16_t(stroke.pen < 1 ? 1 : stroke.pen)));
                    }
                }
            }
            y -= height;
        }
        const double bodyBottom = y;
        if (!table.totals.empty()) {
            box(0.0, y - 6.0, total, 6.0, {0.94, 0.95, 0.97});
            cells(table.totals, y - 3.0);
            y -= 6.0;
        }
        // Horizontal rules: the top, each row's top, the bottom of the body and, with totals, the
        // bottom of the totals. Vertical rules run from the top down to the final y.
        line(0.0, top, total, top);
        for (double rowTop : rowTops)
            line(0.0, rowTop, total, rowTop);
        line(0.0, bodyBottom, total, bodyBottom);
        if (!table.totals.empty())
            line(0.0, y, total, y);
        // Runs to columns.size() inclusive, and the last edge is the total width.
        for (std::size_t i = 0; i <= table.columns.size(); ++i) {
            const double x = i < left.size() ? left[i] : total;
            line(x, top, x, y);
        }
        // Notes start 5 mm below the table's last rule.
        y -= 5.0;
        for (const auto& note : table.notes) {
            count(CreateText(mx(0.0), my(y), note, 2.2, storey, layer, guid, 6, 0, 1, 0.0, 1));
            y -= 4.5;
        }
        y -= 12.0;
    }
    if (count.failures > 0)
        log.push_back(std::to_string(count.failures) + " elemento(s) das tabelas nao puderam ser criados");
    return 0;
}

// A fixed 152 mm layout is drawn at the model origin on storey 0 and the legend layer. The 24 mm
// header holds three reflectance rows and a heading row, each 6 mm. Below it comes one 6 mm row
// per UGR row, with the X and Y columns 11 mm wide and ten 13 mm value columns from x = 22: five
// crosswise, then five endwise.
int DrawUgrTable(const std::vector<UgrSheetTable>& tables, const ResultLayers& layers, std::vector<std::string>& log) {
    const double f = DrawingScaleOr(0.0, 50.0) / 1000.0;
    const API_AttributeIndex layer = layers.legend;
    const API_AttributeIndex solid = FindSolidFill();
    Counter count;
    API_Guid guid;
    auto text = [&](double x, double y, const GS::UniString& t, double size, std::int32_t anchor,
                    std::int32_t justification) {
        count(CreateText(x * f, y * f, t, size, 0, layer, guid, anchor, justification, 1, 0.0, 1));
    };
    auto cell = [&](double x, double y, const GS::UniString& t) { text(x, y, t, 2.2, 4, 1); };
    auto line = [&](double x1, double y1, double x2, double y2) {
        count(CreatePolyline({{x1 * f, y1 * f}, {x2 * f, y2 * f}}, 0, layer, guid, std::nullopt, 1));
    };
    const auto& sets = Simulation::UgrReflectanceSets();
    double y = 0.0;
    for (const auto& table : tables) {
        text(0.0, y - 5.0, U("Tabela UGR (método tabular, CIE 117)  -  ") + table.title, 3.0, 6, 0);
        text(0.0, y - 10.0,
             U("H = ") + FormatDecimalComma(table.mountingHeight, 2) +
                 U(" m (luminárias acima do olho a 1,20 m)   |   espaçamento 0,25 H   |   fluxo inicial ") +
                 (table.initialFlux < 0.0 ? U("-") : FormatDecimalComma(table.initialFlux, 0)) + U(" lm"),
             2.2, 6, 0);
        const double t = y - 13.0;
        if (solid != APIInvalidAttributeIndex)
            count(CreateHatch(RectangleOutline(0.0, (t - 24.0) * f, 152.0 * f, 24.0 * f), {0.86, 0.89, 0.93}, solid, 0,
                              layer, 0));
        const char* labels[] = {"Teto", "Paredes", "Piso"};
        for (int r = 0; r < 3; ++r) {
            const double middle = t - (r + 0.5) * 6.0;
            // At the cells' 2.2 mm "Refletâncias:  Paredes" is as wide as its 22 mm column and touches the lines.
            text(11.0, middle, U(std::string("Refletâncias:  ") + labels[r]), 2.0, 4, 1);
            // Both groups of five columns show the same sets, since the index is j % 5, which
            // wraps again when there are fewer sets. Column j is centred at 28.5 + 13j, so j = 7
            // uses set 2 at 119.5 mm. The empty check keeps the modulo off zero.
            for (int j = 0; j < 10 && !sets.empty(); ++j) {
                const auto& set = sets[std::size_t(j % 5) % sets.size()];
                const double value = r == 0 ? set.ceiling : (r == 1 ? set.walls : set.floor);
                cell(j * 13.0 + 28.5, middle, FormatDecimalComma(value, 1));
            }
        }
        cell(5.5, t - 21.0, U("X"));
        cell(16.5, t - 21.0, U("Y"));
        // The group headings are centred on their spans, 22 to 87 and 87 to 152 mm.
        cell(54.5, t - 21.0, U("Visada transversal ao eixo da lâmpada"));
        cell(119.5, t - 21.0, U("Visada ao longo do eixo da lâmpada"));
        for (std::size_t k = 0; k < table.rows.size(); ++k) {
            const auto& row = table.rows[k];
            const double middle = t - 24.0 - (double(k) + 0.5) * 6.0;
            cell(5.5, middle, FormatDecimalComma(row.x, 0) + U("H"));
            cell(16.5, middle, FormatDecimalComma(row.y, 0) + U("H"));
            for (int j = 0; j < 5; ++j) {
                cell(j * 13.0 + 28.5, middle, U(Simulation::FormatUgr(row.crosswiseUgr[j])));
                cell((j + 5) * 13.0 + 28.5, middle, U(Simulation::FormatUgr(row.endwiseUgr[j])));
            }
        }
        // b is the bottom of the last row, which is also where the vertical rules end.
        const double b = t - 24.0 - 6.0 * double(table.rows.size());
        for (double h : {t, t - 6.0, t - 12.0, t - 18.0, t - 24.0})
            line(0.0, h, 152.0, h);
        for (std::size_t k = 0; k < table.rows.size(); ++k)
            line(0.0, t - 24.0 - 6.0 * double(k + 1), 152.0, t - 24.0 - 6.0 * double(k + 1));
        for (double x : {0.0, 22.0, 87.0, 152.0})
            line(x, t, x, b);
        // The X/Y divider starts at the heading row, so each reflectance label spans the whole 22
        // mm first column.
        line(11.0, t - 18.0, 11.0, b);
        // The inner value rules skip the heading row so each group heading spans its five columns.
        // x = 87 is drawn full height above.
        for (int j : {1, 2, 3, 4, 6, 7, 8, 9}) {
            line(j * 13.0 + 22.0, t, j * 13.0 + 22.0, t - 18.0);
            line(j * 13.0 + 22.0, t - 24.0, j * 13.0 + 22.0, b);
        }
        text(0.0, b - 5.0,
             U("Sala de referência 4H x 8H (0,7 / 0,5 / 0,2), pior observador e sentido: UGR ") +
                 U(Simulation::FormatUgr(table.referenceUgr)),
             2.2, 6, 0);
        text(0.0, b - 9.5,
             U("X: dimensão da sala atravessando a linha de visão; Y: ao longo dela (múltiplos de H). Observadores no "
               "meio das paredes, olho a 1,20 m. Fundo (Lb) por radiosidade na sala padrão."),
             2.2, 6, 0);
        // The small-source note adds a 4.5 mm line, so the next table starts 26 mm below b instead
        // of 22.
        if (table.smallSource > 0) {
            text(0.0, b - 14.0,
                 U("Fonte pequena (abertura luminosa menor que 0,005 m²): pela CIE 147 a sala de referência daria "
                   "UGR ") +
                     U(Simulation::FormatUgr(table.smallSourceUgr)) +
                     U(" - só informativo; a tabela segue a CIE 117, como as dos fabricantes."),
                 2.2, 6, 0);
            y = b - 26.0;
        } else {
            y = b - 22.0;
        }
    }
    if (count.failures > 0)
        log.push_back(std::to_string(count.failures) + " elemento(s) da tabela UGR nao puderam ser criados");
    return 0;
}

// The first line names the plane (its name for a vertical plane, the work plane height otherwise)
// and then gives one of three things: the points calculated in the border band alone, the lack of
// points, or the statistics. After it come the border band line, the UGR lines, the floor line,
// the notes with [7], and the warnings untagged, last.
std::vector<GS::UniString> ZoneSummaryLines(const ZoneDrawing& d) {
    std::vector<GS::UniString> lines;
    const Simulation::GridStatistics& s = d.statistics;
    GS::UniString first =
        d.vertical ? d.planeName : U("Plano de trabalho a ") + FormatDecimalComma(d.workPlaneHeight, 2) + U(" m");
    // A plane left without points has no result: its empty statistics would read as 0 lx and U0 0,00. Points of the
    // border band alone are calculated but not counted: said so, never as the Zone's points.
    const std::uint64_t border = BorderBandOnlyPoints(d);
    // Non-zero only for a horizontal plane with a grid and empty statistics.
    if (border > 0) {
        first += U(": sem pontos de cálculo na área de tarefa (") + FormatDecimalComma(double(border), 0) +
                 U(" pontos só na faixa de borda, fora das estatísticas)  [1] [2]");
    } else if (s.count == 0) {
        first += U(": sem pontos de cálculo  [1] [2]");
    } else {
        first += U(": ") + U(d.vertical ? "Ev" : "Em") + U(" ") + FormatDecimalComma(s.mean, 0) + U(" lx, Emin ") +
                 FormatDecimalComma(s.min, 0) + U(" lx, Emax ") + FormatDecimalComma(s.max, 0) + U(" lx, U0 ") +
                 FormatDecimalComma(s.uniformity, 2) + U(" (") + FormatDecimalComma(double(s.count), 0) + U(" pontos");
        if (!d.engineProfile.IsEmpty())
            first += U(", motor ") + d.engineProfile;
        first += U(")  [1] [2]");
    }
    lines.push_back(first);
    // A narrow Zone's line replaces the border band line.
    if (d.narrow)
        lines.push_back(U("Zona estreita: sem faixa de borda, todos os pontos entram nas estatísticas  [2]"));
    else if (!d.borderBandOutline.empty())
        lines.push_back(U("Faixa de borda de ") + FormatDecimalComma(d.borderBandWidth, 2) +
                        U(" m junto às paredes fora das estatísticas (linha tracejada na planta)  [2]"));
    if (d.ugr.computed && !d.ugr.summary.IsEmpty())
        lines.push_back(U("UGR: ") + d.ugr.summary + U("  [4]"));
    // The limit text shows only when the limit is below 1 and the text is present.
    if (d.ugr.computed && d.ugr.limit < 1 && !d.ugr.limitText.IsEmpty())
        lines.push_back(U("UGR ") + U(Simulation::FormatUgr(d.ugr.ugr)) + U(": ") + d.ugr.limitText + U("  [4]"));
    // Reported whenever it is positive, whether or not the UGR was computed.
    if (d.ugr.smallSourceUgr > 0.0)
        lines.push_back(U("Fonte pequena: pela CIE 147 o UGR seria ") + U(Simulation::FormatUgr(d.ugr.smallSourceUgr)) +
                        U(" (só informativo)  [4]"));
    if (!d.ugr.realPositions.IsEmpty())
        lines.push_back(d.ugr.realPositions + U("  [4]"));
    if (d.floorStatistics.count != 0)
        lines.push_back(U("Piso (só no 3D, sem verificação): Em ") + FormatDecimalComma(d.floorStatistics.mean, 0) +
                        U(" lx, U0 ") + FormatDecimalComma(d.floorStatistics.uniformity, 2) + U("  [5]"));
    for (const auto& note : d.notes)
        lines.push_back(note + U("  [7]"));
    for (const auto& warning : d.warnings)
        lines.push_back(warning);
    return lines;
}

} // namespace Kandelor::Archicad
