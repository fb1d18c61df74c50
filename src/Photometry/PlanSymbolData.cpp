#include "Photometry/PlanSymbolData.hpp"

#include <array>
#include <charconv>

namespace Kandelor::Archicad {

void AppendSymbolDataRow(PlanSymbolDataTable& table, double kind, double a, double b, double c, double d, double e) {
    if (table.rowCount >= SymbolDataRows)
        return;
    const size_t at = static_cast<size_t>(table.rowCount) * SymbolDataColumns;
    if (table.values.size() < at + SymbolDataColumns)
        table.values.resize(static_cast<size_t>(SymbolDataRows) * SymbolDataColumns, 0.0);
    const std::array<double, SymbolDataColumns> row{kind, a, b, c, d, e};
    for (size_t i = 0; i < row.size(); ++i)
        table.values[at + i] = row[i];
    table.rowCount += 1;
}

PlanSymbolDataTable PlanSymbolDataTableOf(const PlanSymbol& symbol) {
    PlanSymbolDataTable table;
    for (const SymbolPrimitive& primitive : symbol.primitives) {
        const std::vector<Point2D>& p = primitive.points;
        switch (primitive.kind) {
        case SymbolPrimitiveKind::Line:
            if (p.size() >= 2)
                AppendSymbolDataRow(table, SymbolRowLine, p[0].x, p[0].y, p[1].x, p[1].y, 0.0);
            break;
        case SymbolPrimitiveKind::Circle:
            if (!p.empty())
                AppendSymbolDataRow(table, SymbolRowCircle, p[0].x, p[0].y, primitive.radius, 0.0, 0.0);
            break;
        case SymbolPrimitiveKind::Arc:
            if (!p.empty())
                AppendSymbolDataRow(table, SymbolRowArc, p[0].x, p[0].y, primitive.radius, primitive.startAngle,
                                    primitive.endAngle);
            break;
        case SymbolPrimitiveKind::Polygon: {
            const size_t n = p.size();
            if (n == 0)
                break;
            if (!primitive.filled) {
                for (size_t i = 0; i < n; ++i)
                    AppendSymbolDataRow(table, SymbolRowLine, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y, 0.0);
                break;
            }
            // A polygon cut short would draw a different shape: it goes in whole or not at all.
            if (static_cast<size_t>(table.rowCount) + 1 + n > static_cast<size_t>(SymbolDataRows))
                break;
            AppendSymbolDataRow(table, SymbolRowPolygonHeader, static_cast<double>(n), 0.0, 0.0, 0.0, 0.0);
            for (const Point2D& vertex : p)
                AppendSymbolDataRow(table, SymbolRowPolygonVertex, vertex.x, vertex.y, 0.0, 0.0, 0.0);
            break;
        }
        }
    }
    return table;
}

std::int32_t SymbolDataLineCount(const std::vector<SymbolPrimitive>& primitives) {
    // Saturates rather than wraps: the count is only compared against the 256-row limit.
    std::int64_t count = 0;
    for (const SymbolPrimitive& primitive : primitives) {
        if (primitive.kind == SymbolPrimitiveKind::Polygon)
            count += static_cast<std::int64_t>(primitive.points.size()) + (primitive.filled ? 1 : 0);
        else
            count += 1;
        if (count > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<std::int32_t>(count);
}

std::string BuildPlanSymbol2D() {
    struct ScriptLine {
        int tabs;
        const char* text;
    };
    static constexpr ScriptLine lines[] = {
        {0, "! Simbolo tecnico no lugar da planta do modelo, quando a OVM pede simbolo de iluminacao."},
        {0, "kdSymbolShown = kdPlanSymbol"},
        {0, "IF kdSymbolShown > 0 THEN"},
        {1, "kdMvoRep = 3"},
        {1, "kdMvoOk = LIBRARYGLOBAL (\"Objects_MVOSettings\", \"iFixtureSymbol\", kdMvoRep)"},
        {1, "IF kdMvoOk = 0 OR kdMvoRep = 3 THEN kdSymbolShown = 0"},
        {0, "ENDIF"},
        {0, "IF kdSymbolShown > 0 THEN"},
        {1, "PEN kdSymbolPen"},
        {1, "kdSymbolFrame = 5"},
        {1, "IF kdSymbolFill > 0 THEN"},
        {2, "SET FILL kdSymbolFill"},
        {2, "kdSymbolFrame = 7"},
        {1, "ENDIF"},
        {1, "kdSymbolScale = kdPlanSymbolSize * GLOB_SCALE / 2000"},
        {1, "ADD2 kdCenterX, kdCenterY"},
        {1, "MUL2 kdSymbolScale, kdSymbolScale"},
        {1, "HOTSPOT2 0, 0"},
        {1, "HOTSPOT2 1, 0"},
        {1, "HOTSPOT2 0, 1"},
        {1, "HOTSPOT2 -1, 0"},
        {1, "HOTSPOT2 0, -1"},
        {1, "kdRow = 1"},
        {1, "WHILE kdRow <= kdSymbolCount DO"},
        {2, "kdKind = kdSymbolData[kdRow][1]"},
        {2, "IF kdKind = 1 THEN LINE2 kdSymbolData[kdRow][2], kdSymbolData[kdRow][3], kdSymbolData[kdRow][4], "
            "kdSymbolData[kdRow][5]"},
        {2, "IF kdKind = 2 THEN CIRCLE2 kdSymbolData[kdRow][2], kdSymbolData[kdRow][3], kdSymbolData[kdRow][4]"},
        {2, "IF kdKind = 3 THEN ARC2 kdSymbolData[kdRow][2], kdSymbolData[kdRow][3], kdSymbolData[kdRow][4], "
            "kdSymbolData[kdRow][5], kdSymbolData[kdRow][6]"},
        {2, "IF kdKind = 4 THEN"},
        {3, "kdPoints = kdSymbolData[kdRow][2]"},
        {3, "FOR kdPoint = 1 TO kdPoints"},
        {4, "PUT kdSymbolData[kdRow + kdPoint][2], kdSymbolData[kdRow + kdPoint][3], 1"},
        {3, "NEXT kdPoint"},
        {3, "POLY2_B kdPoints, kdSymbolFrame, kdSymbolPen, 0, GET (NSP)"},
        {3, "kdRow = kdRow + kdPoints"},
        {2, "ENDIF"},
        {2, "kdRow = kdRow + 1"},
        {1, "ENDWHILE"},
        {1, "DEL 2"},
        {1, "END"},
        {0, "ENDIF"},
    };
    std::string text;
    for (const ScriptLine& line : lines) {
        text.append(static_cast<size_t>(line.tabs), '\t');
        text += line.text;
        text += '\n';
    }
    return text;
}

std::string SymbolSizeParameterScript() {
    return "VALUES \"kdPlanSymbolSize\" RANGE [" + FixedNumberText(0.5) + ", " + FixedNumberText(50.0) + "]\n";
}

std::string FixedNumberText(double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc())
        return "0.0000";
    return std::string(buffer, result.ptr);
}

} // namespace Kandelor::Archicad
