#pragma once

#include "Photometry/PlanSymbolGeometry.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

// The plan symbol as a luminaire part carries it in kdSymbolCount and kdSymbolData: 256 rows of six numbers,
// column 1 the row kind. Row r (1-based, as GDL counts) is values[(r - 1) * 6] .. values[(r - 1) * 6 + 5].
inline constexpr std::int32_t SymbolDataRows = 256;
inline constexpr std::int32_t SymbolDataColumns = 6;

enum SymbolDataRowKind : std::int32_t {
    SymbolRowLine = 1,          // x1, y1, x2, y2
    SymbolRowCircle = 2,        // cx, cy, r
    SymbolRowArc = 3,           // cx, cy, r, start, end (degrees, counterclockwise)
    SymbolRowPolygonHeader = 4, // n: the next n rows are the vertices of a filled polygon
    SymbolRowPolygonVertex = 5, // x, y
};

struct PlanSymbolDataTable {
    std::int32_t rowCount = 0;
    std::vector<double> values = std::vector<double>(SymbolDataRows * SymbolDataColumns, 0.0);
};

// A full table drops the row silently.
void AppendSymbolDataRow(PlanSymbolDataTable& table, double kind, double a, double b, double c, double d, double e);

// What does not fit is left out: single rows at the end, filled polygons whole.
PlanSymbolDataTable PlanSymbolDataTableOf(const PlanSymbol& symbol);

// The rows the primitives need, however many that is; a custom symbol needing more than 256 is refused where it is
// made.
std::int32_t SymbolDataLineCount(const std::vector<SymbolPrimitive>& primitives);

// The GDL that draws the table in a luminaire part's 2D script; lines end with a line feed alone.
std::string BuildPlanSymbol2D();
std::string SymbolSizeParameterScript();

// Fixed notation, four decimals, decimal point whatever the locale.
std::string FixedNumberText(double value);

} // namespace Kandelor::Archicad
