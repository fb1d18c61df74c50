#pragma once
// Documentation drawn as texts, lines and fills: the colour legend, the text block of the methodology sheet,
// schedule tables, CIE 117 UGR tables and the summary lines of a Zone.

#include "Analysis/UgrSheetTable.hpp"
#include "Drawing/DrawingPrimitives.hpp"
#include "Drawing/DrawingRecords.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "LibraryParts/PlanSymbolReader.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct ScheduleColumn {
    GS::UniString header;
    double width = 20.0; // mm
    bool leftAligned = false;
};

struct ScheduleTable {
    GS::UniString title;
    std::vector<ScheduleColumn> columns;
    std::vector<std::vector<GS::UniString>> rows;
    std::vector<GS::UniString> totals;
    std::vector<GS::UniString> notes;
    double minRowHeight = 6.0;
    std::int32_t symbolColumn = -1;
    std::vector<PlanSymbolDrawing> symbols;
};

struct TextBlockSection {
    GS::UniString tag;
    GS::UniString title;
    std::vector<GS::UniString> paragraphs;
};

int DrawIlluminanceLegend(double x, double y, std::int16_t storey, const ResultLayers& layers,
                          const DrawingOptions& options, std::vector<std::string>& log);
GSErrCode DrawTextBlock(const GS::UniString& title, const GS::UniString& subtitle,
                        const std::vector<TextBlockSection>& sections, const ResultLayers& layers, double width,
                        API_Guid& guid);
int DrawTables(const std::vector<ScheduleTable>& tables, API_AttributeIndex layer, std::vector<std::string>& log,
               double originX, double originY, std::int16_t storey, double scale);
int DrawUgrTable(const std::vector<UgrSheetTable>& tables, const ResultLayers& layers, std::vector<std::string>& log);
std::vector<GS::UniString> ZoneSummaryLines(const ZoneDrawing& drawing);

// The lowest point of the fills on a layer of a storey that lie wholly right of x and no higher than y: the colour
// boxes of a legend drawn from that corner. None when there are none.
std::optional<double> LowestFillFromCorner(API_AttributeIndex layer, std::int16_t storey, double x, double y);

// The luminaire legend of "Gerar vistas" is planned for the lighting views' 1:25.
constexpr double LuminaireLegendScale = 25.0;

// The colour legend of a calculation and the luminaire legend of the views both start at the corner (x, y) beside a
// storey's Zones. The table goes under the colour boxes found on `legendLayer` (at the corner itself when there are
// none), with room for its title even where the plan is shown at 1:100 and texts stand four times taller than at the
// table's scale. Returns the y of the table's origin.
double TableTopUnderColourLegend(API_AttributeIndex legendLayer, std::int16_t storey, double x, double y, double scale);
// Brings a table drawn earlier from that corner on `tableLayer` (the elements of the storey wholly right of x) to
// where TableTopUnderColourLegend puts it now, after a calculation drew its colour legend again. Returns the host
// error of the first element that could not be moved.
GSErrCode KeepTableUnderColourLegend(API_AttributeIndex tableLayer, API_AttributeIndex legendLayer, std::int16_t storey,
                                     double x, double y, double scale);

// Heights in mm of a table's header and of one body row.
double TableHeaderHeight(const ScheduleTable& table);
// Whether a number's text stays inside a table cell of a column `width` mm wide: each of its words (a length wraps
// apart from its " m") no wider than the cell's text width at the cells' text size.
bool CellHoldsNumber(const std::string& text, double width);
double TableRowHeight(const ScheduleTable& table, const std::vector<GS::UniString>& row);

} // namespace Kandelor::Archicad
