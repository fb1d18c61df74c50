#pragma once
// Where an element is: its 3D box, and its hotspots in the drawing of the window that shows it.

#include "api/Coord.hpp"
#include "api/Elements.hpp"

#include <vector>

struct API_Box3D {
    double xMin = 0.0, yMin = 0.0, zMin = 0.0;
    double xMax = 0.0, yMax = 0.0, zMax = 0.0;
};

// The box of the element's 3D bodies (absolute z). APIERR_BADID for an unknown GUID, APIERR_NO3D for an element
// without 3D bodies (2D elements, section elements, hidden layers).
GSErrCode HostCalcElementBounds(const API_Guid& guid, API_Box3D* box);

// Hotspots of an element in the coordinates of the drawing that shows it:
// - a section element (type 29): the corners of its model element's box in the view's drawing, x = offset +
//   sign x (plan position . line direction), y = absolute z; the line is the first segment of the view marker's
//   "line" (for an interior elevation, the segment of this database), offset and sign are the database's
//   drawingOffset (0) and drawingSign (+1);
// - a floor-plan model element: the corners of its box in plan.
// APIERR_NO3D when the (model) element has no box; APIERR_BADPARS when the view has no marker line.
GSErrCode HostGetElementHotspots(const API_Guid& guid, std::vector<API_Coord>* hotspots);
