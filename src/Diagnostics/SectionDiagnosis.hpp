#pragma once
// How the drawing of the active section, elevation or interior elevation maps onto the model: the objects seen in
// it are measured in the drawing and in the model, and a straight line is fitted between the two.

#include "Diagnostics/ReportFiles.hpp"

#include "api/Attributes.hpp"
#include "api/GSGuid.hpp"

#include <vector>

namespace Kandelor::Diagnostics {

struct SeenElement {
    API_Guid parent; // null when the element could not be measured
    double along = 0.0;
    double height = 0.0;
    double drawX = 0.0;
    double drawY = 0.0;
};

struct LineFit {
    double a = 0.0; // intercept
    double b = 1.0; // slope
    double largestResidual = 0.0;
    bool ok = false;
};

// Least squares of y = a + b x; not ok for fewer than two pairs or when every x is the same.
LineFit FitLine(const std::vector<double>& xs, const std::vector<double>& ys);

void CreateLine(double x1, double y1, double x2, double y2, API_AttributeIndex layer);

// Writes "diagnostico_corte.txt" and empties the list; false when the file could not be written whole.
bool WriteSectionReport(ReportLineList& lines);

} // namespace Kandelor::Diagnostics
