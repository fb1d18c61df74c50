#pragma once
// The add-on's attributes: result and documentation layers, dashed line types, colour surfaces, pens picked by
// colour, the solid fill, layer visibility and layer-status tables. Everything is found again by name on each run.

#include "LightSources/PlanGeometry.hpp"

#include "api/Attributes.hpp"
#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kandelor::Archicad {

struct ResultLayers {
    API_AttributeIndex isolux = APIInvalidAttributeIndex;
    API_AttributeIndex falseColour = APIInvalidAttributeIndex;
    API_AttributeIndex values = APIInvalidAttributeIndex;
    API_AttributeIndex legend = APIInvalidAttributeIndex;
    API_AttributeIndex falseColour3D = APIInvalidAttributeIndex;
    API_AttributeIndex falseColour3DWorkPlane = APIInvalidAttributeIndex;
};

struct DocumentationLayers {
    API_AttributeIndex circuits = APIInvalidAttributeIndex;
    API_AttributeIndex dimensions = APIInvalidAttributeIndex;
    API_AttributeIndex luminaireLegend = APIInvalidAttributeIndex;
};

struct ResultPens {
    std::uint16_t basePen = 1;
    std::uint16_t bluePen = 1;
    std::uint16_t greenPen = 1;
    std::uint16_t redPen = 1;
};

using LayerStatTable = GS::HashTable<API_AttributeIndex, API_LayerStat>;

// The six result layer names in the order of ResultLayers, and the three documentation layer names.
const std::vector<std::string>& ResultLayerNames();
const std::vector<std::string>& DocumentationLayerNames();
// The six indices in field order.
std::vector<API_AttributeIndex> ResultLayerList(const ResultLayers& layers);

GSErrCode EnsureLayer(const std::string& name, API_AttributeIndex& index);
GSErrCode EnsureResultLayers(ResultLayers& layers);
GSErrCode EnsureDocumentationLayers(DocumentationLayers& layers);
// Gives an attribute still named with the legacy word the current name.
void RenameLegacyAttribute(API_AttrTypeID type, const GS::UniString& name);

API_AttributeIndex EnsureLineType(const std::string& name, const std::vector<std::pair<double, double>>& pairs);
API_AttributeIndex EnsureDashDotLineType();
API_AttributeIndex EnsureDashedLineType();
API_AttributeIndex EnsureCircuitLineType();

// Finds (and recolours) or creates a colour surface. A failed read or change of an existing surface is returned.
GSErrCode EnsureColourSurface(const GS::UniString& name, double red, double green, double blue,
                              API_AttributeIndex& index);

ResultPens PickResultPens();
std::uint16_t NearestPen(const std::vector<API_PenType>& pens, double r, double g, double b);
API_AttributeIndex FindSolidFill();

GSErrCode ShowLayer(API_AttributeIndex layer);
GSErrCode SetResultLayerVisibility(const ResultLayers& layers, bool show3D);
bool SetLayerStateShown(LayerStatTable& table, API_AttributeIndex layer, bool shown);
void CollectLayerStates(LayerStatTable& table);
bool IsResultLayer(API_AttributeIndex layer, const ResultLayers& layers);
bool IsColourMap3DLayer(const ResultLayers& layers, API_AttributeIndex layer);
bool ResultLayerShown(API_AttributeIndex layer, const ResultLayers& layers, bool show3D);
void ActivateFloorPlan();
Simulation::Polygon2D RectangleOutline(double x, double y, double width, double height);

} // namespace Kandelor::Archicad
