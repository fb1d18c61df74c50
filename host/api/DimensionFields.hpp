#pragma once
// Typed view of a linear dimension (type 11) and of its memo part "dimensionPoints". Units: metres.
//
// Field names in the bag (and in the project file): refX, refY (reference coordinate: a point of the dimension
// line), dirX, dirY (direction of the dimension line, unit), nDimPoints, linPen, textPen, staticDim (the points
// keep their given positions instead of following elements), assocElem (an element the dimension follows; ""
// for none), autoArrange (the host moves texts that collide).
// Memo part "dimensionPoints": {"points": [{"baseX", "baseY", "posX", "posY", "text": {...}, "witnessForm",
//   "witnessValue", "fixedPos"}, ...], "default": {"text": {...}, "witnessForm", "witnessValue"}}; "default" is what
//   the Dimension tool's defaults give for a new point (text settings, witness-line form and length).

#include "api/Elements.hpp"

#include <string>
#include <vector>

struct API_DimensionType {
    double refX = 0.0, refY = 0.0;
    double dirX = 1.0, dirY = 0.0;
    std::int32_t nDimPoints = 0;
    std::int16_t linPen = 1;
    std::int16_t textPen = 1;
    bool staticDim = false;
    std::string assocElem;
    bool autoArrange = true;
};

struct API_DimPointSettings {
    Host::Value text = Host::Value::MakeObject(); // text size (mm), pen, font, position...
    std::int32_t witnessForm = 1;                 // 0 none, 1 fixed length, 2 to the base point
    double witnessValue = 0.002;                  // witness-line length on paper, metres
};

struct API_DimPoint {
    double baseX = 0.0, baseY = 0.0; // the measured point
    double posX = 0.0, posY = 0.0;   // its position on the dimension line
    API_DimPointSettings settings;
    bool fixedPos = false;
};

namespace ElementFields {
API_DimensionType GetDimension(const API_Element& element);
void SetDimension(API_Element& element, const API_DimensionType& dimension);
// The points of a dimension memo, and the tool's default point settings.
std::vector<API_DimPoint> GetDimPoints(const API_ElementMemo& memo);
void SetDimPoints(API_ElementMemo& memo, const std::vector<API_DimPoint>& points);
API_DimPointSettings GetDefaultDimPoint(const API_ElementMemo& memo);
// Fills what the Dimension tool's defaults lack: the typed fields and the default point settings.
void CompleteDimensionDefaults(API_Element& element, API_ElementMemo* memo);
} // namespace ElementFields
