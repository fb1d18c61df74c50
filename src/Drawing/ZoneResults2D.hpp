#pragma once
// One Zone's (or one vertical plane's) results as plain 2D elements: colour bands, isolux curves and labels,
// values, the border band, the summary text with its verification table, and the UGR observers.

#include "Drawing/DrawingPrimitives.hpp"
#include "Drawing/DrawingRecords.hpp"
#include "Drawing/ResultAttributes.hpp"

#include <string>
#include <vector>

namespace Kandelor::Archicad {

// Always 0; elements the host refused are counted and reported once in log.
int DrawZoneResults2D(const ZoneDrawing& drawing, const ResultLayers& layers, const DrawingOptions& options,
                      std::vector<std::string>& log);

// Where a label's anchor may stand so that the label stays inside the Zone, and lines its box (width x height up
// and to the right of the anchor, metres) must not cross.
struct LabelRoom {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    double width = 0.0, height = 0.0;
    const std::vector<Simulation::Isoline>* clearOf = nullptr;
};

// Index of the point of a curve where its label goes (the first of the points farthest from the labels already
// placed, only points in the room when one is given), or -1 when the curve has fewer than 6 points or every such
// point lies within 0.35 m of a label.
int IsolineLabelPoint(const std::vector<Simulation::Point2D>& points, const std::vector<Simulation::Point2D>& labels,
                      const LabelRoom* room = nullptr);

// The grid nodes (column, row) whose values are written with the spacing given.
std::vector<std::pair<int, int>> ValueNodes(const Simulation::CalculationGrid& grid, double spacing);

// The paragraphs of the summary text.
std::vector<TextParagraph> ZoneSummaryParagraphs(const ZoneDrawing& drawing);

} // namespace Kandelor::Archicad
