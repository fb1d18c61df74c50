#pragma once
// The primitives of a part's 2D drawing as the host reports them for a placed element: the host runs the part's
// 2D script with the element's parameters and calls back once per primitive, in plan coordinates (metres).

#include "api/Coord.hpp"
#include "api/Errors.hpp"
#include "api/GSGuid.hpp"

#include <cstdint>
#include <string>
#include <vector>

// An arc between coordinates begIndex and endIndex (1-based) of a polyline or polygon; positive turns
// counter-clockwise.
struct API_PolyArc {
    std::int32_t begIndex = 0;
    std::int32_t endIndex = 0;
    double arcAngle = 0.0; // radians
};

using API_PrimTypeID = std::int32_t;
constexpr API_PrimTypeID API_PrimHotspot = 1;
constexpr API_PrimTypeID API_PrimLine = 2;
constexpr API_PrimTypeID API_PrimArc = 3;
constexpr API_PrimTypeID API_PrimText = 4;
constexpr API_PrimTypeID API_PrimPLine = 5;
constexpr API_PrimTypeID API_PrimTri = 6;
constexpr API_PrimTypeID API_PrimPoly = 7;
constexpr API_PrimTypeID API_PrimPict = 8;
constexpr API_PrimTypeID API_PrimHatchBorder = 10;
constexpr API_PrimTypeID API_PrimHatchBorderEnd = 11;
constexpr API_PrimTypeID API_PrimHatchLines = 12;
constexpr API_PrimTypeID API_PrimHatchLinesEnd = 13;

struct API_PrimHatch {
    bool contourDrawn = true;
    std::int16_t fillPen = 0;
    std::int16_t fillIndex = 0;
};

struct API_Primitive {
    API_PrimTypeID typeID = 0;
    std::int16_t pen = 0;
    // line; hotspot and text at c1
    API_Coord c1, c2;
    // arc or circle
    API_Coord origC;
    double r = 0.0;
    double begAng = 0.0; // radians
    double endAng = 0.0;
    bool whole = false;
    double angle = 0.0; // axis angle of an ellipse, radians
    double ratio = 1.0; // ellipse ratio
    // triangle, polygon, arc: filled
    bool solid = false;
    API_Coord corners[3];
    // polyline, polygon
    std::int32_t nCoords = 0;
    std::int32_t nSubPolys = 0;
    std::int32_t nArcs = 0;
    // hatch border begin
    API_PrimHatch hatch;
    std::string text; // UTF-8
};

// Coordinates are numbered from 1 (element 0 is unused); contour ends likewise from 1 with ends[0] = 0.
using ShapePrimsProc = GSErrCode (*)(const API_Primitive& primitive, const std::vector<API_Coord>* coords,
                                     const std::vector<std::int32_t>* contourEnds,
                                     const std::vector<API_PolyArc>* arcs);

// gdlContext 2 is the floor plan. APIERR_BADID for an unknown element, APIERR_BADINDEX for an unknown part, the
// callback's non-zero code, or APIERR_GENERAL when the script fails (its message is kept for the fixture).
GSErrCode HostGetShapePrimitives(std::int32_t libIndex, const API_Guid& element, std::int32_t gdlContext,
                                 ShapePrimsProc callback);
