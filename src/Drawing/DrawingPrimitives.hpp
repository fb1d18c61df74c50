#pragma once
// The elements every result drawing is made of (fills, polylines, texts, paragraph texts), the small text model
// of the paragraph texts, and the number and text functions the drawings share.

#include "Analysis/IlluminanceLevels.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "LightSources/PlanGeometry.hpp"

#include "api/Coord3D.hpp"
#include "api/Elements.hpp"
#include "api/GSUniString.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct TextRun {
    GS::UniString text;
    double size = 2.0;      // mm
    std::int32_t style = 0; // 0 base pen, 1 blue, 2 green, 3 red
    bool bold = false;
    bool monospace = false;
};

struct TextParagraph {
    GS::UniString text; // without runs
    double size = 2.0;  // without runs, mm
    std::int16_t pen = 0;
    std::vector<TextRun> runs;
};

GS::UniString ParagraphText(const TextParagraph& paragraph);
double ParagraphSize(const TextParagraph& paragraph);
// Height (mm on paper) of a block of paragraphs as CreateParagraphText lays it out: 1.5 times each paragraph's size
// per line, lines broken at width (mm) when it is above 0.
double ParagraphBlockHeight(const std::vector<TextParagraph>& paragraphs, double width = 0.0);
std::uint16_t StylePen(const ResultPens& pens, std::int32_t style);

// Fill of the polygon (holes of fewer than 3 points dropped) in the colour given; nothing for an outer ring of
// fewer than 3 points. drawingOrder 0 keeps the tool's.
GSErrCode CreateHatch(const Simulation::Polygon2D& polygon, const Simulation::RgbColour& colour,
                      API_AttributeIndex fill, std::int16_t storey, API_AttributeIndex layer,
                      std::uint8_t drawingOrder);
GSErrCode CreatePolyline(const std::vector<Simulation::Point2D>& points, std::int16_t storey, API_AttributeIndex layer,
                         API_Guid& guid, std::optional<API_AttributeIndex> lineType = std::nullopt,
                         std::int16_t pen = 0);
GSErrCode CreateText(double x, double y, const GS::UniString& text, double size, std::int16_t storey,
                     API_AttributeIndex layer, API_Guid& guid, std::int32_t anchor, std::int32_t justification,
                     std::int16_t pen, double width, std::int32_t lineCount);
GSErrCode CreateParagraphText(double x, double y, const std::vector<TextParagraph>& paragraphs, std::int16_t storey,
                              API_AttributeIndex layer, API_Guid& guid,
                              const std::optional<ResultPens>& pens = std::nullopt, double width = 0.0);

TextParagraph SingleRunParagraph(const GS::UniString& text, double size, std::int32_t style, bool bold);
TextParagraph RuleParagraph(std::int32_t width);
TextParagraph VerificationHeaderParagraph(const GS::UniString& separator);
TextParagraph VerificationRowParagraph(const GS::UniString& separator, const std::array<GS::UniString, 3>& status,
                                       const GS::UniString& label, const GS::UniString& achieved,
                                       const GS::UniString& required, bool met, bool hasData);

GS::UniString PadText(const GS::UniString& text, std::int32_t width, bool right);
GS::UniString FormatDecimalComma(double value, std::int32_t decimals);
GS::UniString FormatLevelNumber(double value);
GS::UniString RangeLabel(const std::vector<double>& levels, std::int32_t band);
std::int32_t WrappedLineCount(const std::string& text, std::int32_t perLine);
std::int32_t CellLineCount(const GS::UniString& text, double width);
std::int32_t FindMonospaceFont();
API_Vector3D NewellNormal(const std::vector<API_Coord3D>& points);

// Paper millimetres to model metres on one axis.
struct PaperToModel {
    double factor = 0.1; // metres per millimetre: scale / 1000
    double origin = 0.0;
    double operator()(double millimetres) const { return millimetres * factor + origin; }
};

// The drawing scale to use: the given one when positive, else the active database's, else the fallback.
double DrawingScaleOr(double scale, double fallback);

GS::UniString U(const std::string& utf8);

} // namespace Kandelor::Archicad
