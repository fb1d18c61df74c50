#pragma once
// Typed views of the field bag for the element kinds of the core. Units: metres, radians.
//
// Field names in the bag (and in the project file):
//   object (6), lamp (7): libInd, x, y, level (above the home storey), angle, mirrored, a, b; lamp: lightOn,
//                         lightColor [r, g, b] 0..1
//   zone (17):            name, number, baseOffset (from the home storey), height
//   section element (29): parentGuid (text), parentType
// Memo part "polygon" (zone, polyline, fill): {"coords": [[x, y], ...], "pends": [0, e1, ...], "parcs":
//   [[begin, end, angle], ...]}; coords[i] is the host's coordinate i + 1; ring k runs from pends[k] + 1 to
//   pends[k + 1] and repeats its first point; the first ring is the outline, the others holes.

#include "api/Elements.hpp"

#include <array>
#include <string>

struct API_ObjectType {
    std::int32_t libInd = 0;
    double x = 0.0, y = 0.0;
    double level = 0.0;
    double angle = 0.0;
    bool mirrored = false;
    double a = 1.0, b = 1.0;
    bool lightOn = false;                      // lamps
    std::array<double, 3> lightColor{1, 1, 1}; // lamps
};

struct API_ZoneType {
    std::string name;   // UTF-8
    std::string number; // UTF-8
    double baseOffset = 0.0;
    double height = 0.0;
};

struct API_SectElemType {
    API_Guid parentGuid;
    API_ElemTypeID parentType = 0;
};

namespace ElementFields {

API_ObjectType GetObject(const API_Element& element);
void SetObject(API_Element& element, const API_ObjectType& object);
API_ZoneType GetZone(const API_Element& element);
void SetZone(API_Element& element, const API_ZoneType& zone);
API_SectElemType GetSectElem(const API_Element& element);

} // namespace ElementFields
