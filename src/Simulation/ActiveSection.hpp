#pragma once
// Where the active Section, Elevation or Interior Elevation lies in the model, which side it looks at, and how model
// positions map to its drawing (checked against the Objects and Lamps it shows).

#include "api/GSGuid.hpp"
#include "api/Windows.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct ActiveSectionView {
    API_WindowInfo window;
    std::string name;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    double ux = 1.0;
    double uy = 0.0;
    double length = 0.0;
    double nx = 0.0;
    double ny = 1.0;
    double drawingOffset = 0.0; // drawing x = drawingOffset + drawingSign * (point . (ux, uy)); drawing y = z
    double drawingSign = 1.0;
    double reserved = 0.0;
    bool isInteriorElevation = false;
    std::int32_t segmentIndex = 0;
    double depth = 0.0;
    bool hasStorey = false; // the view's marker could be read: it stands on `storey`
    std::int16_t storey = 0;
};

bool ReadActiveSectionLine(ActiveSectionView& view, std::vector<std::string>& log);
bool ReadInteriorElevationSegment(const API_Guid& marker, const API_WindowInfo& database, ActiveSectionView& view,
                                  bool& hasDepth, double& depthX, double& depthY, std::vector<std::string>& log);
// "%.*f" with a decimal point, whatever the process locale.
std::string FormatFixed(double value, int decimals);
// The window's database name without its "<...>" reference parts and trailing blanks.
std::string CleanViewName(std::string name);

} // namespace Kandelor::Archicad
