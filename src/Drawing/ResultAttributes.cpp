/*
 * Finds or creates the layers, line types and colour surfaces that results are drawn with, and
 * sets layer visibility. Each Ensure function first renames an attribute still named with the
 * other prefix, then searches by the name cut to the host's limit, and creates the attribute only
 * when none is found. Repeated calls therefore return the same index. ResultLayers and
 * DocumentationLayers are filled in the order of ResultLayerNames and DocumentationLayerNames, and
 * ResultLayerList follows that same order. Visibility is one bit in a layer's flags, set either on
 * the layer itself or in a layer state table that views and combinations store.
 */
#include "Drawing/ResultAttributes.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/Windows.hpp"

namespace Kandelor::Archicad {

namespace {

// The bit in a layer's header flags, and in a layer state's lFlags, that hides the layer.
constexpr std::int32_t LayerHidden = 0x0001;

std::string Utf8(const GS::UniString& text) {
    return Commands::Utf8FromUniString(text);
}

// Returns false when no attribute of this type has the cut name; index is written only on a hit.
bool SearchByName(API_AttrTypeID type, const std::string& name, API_AttributeIndex& index) {
    API_AttributeHeader header;
    header.typeID = type;
    header.name = name.substr(0, APIAttrNameMaxBytes);
    if (HostSearchAttribute(&header) != NoError)
        return false;
    index = header.index;
    return true;
}

// Scanning resumes past the inserted text, so text that was just inserted is never replaced again.
// For example, ReplaceAll("a-a", "a", "ba") gives "ba-ba" after two replacements.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// This order fixes which ResultLayers field each name fills in EnsureResultLayers: isolux, false
// colour, values, legend, then the two 3D false-colour layers.
const std::vector<std::string>& ResultLayerNames() {
    static const std::vector<std::string> names = {
        "Solvane - Isolux",  "Solvane - Cor falsa",    "Solvane - Valores",
        "Solvane - Legenda", "Solvane - Cor falsa 3D", "Solvane - Cor falsa 3D plano de trabalho",
    };
    return names;
}

const std::vector<std::string>& DocumentationLayerNames() {
    static const std::vector<std::string> names = {"Solvane - Circuitos", "Solvane - Cotas",
                                                   "Solvane - Legenda de luminarias"};
    return names;
}

std::vector<API_AttributeIndex> ResultLayerList(const ResultLayers& l) {
    return {l.isolux, l.falseColour, l.values, l.legend, l.falseColour3D, l.falseColour3DWorkPlane};
}

// Only names containing the prefix are considered, and nothing happens if the name already exists.
// Otherwise an attribute named with every occurrence of that prefix replaced by the other one is
// renamed to this name. A failed rename is only logged, so a caller that searches afterwards will
// create a new attribute.
void RenameLegacyAttribute(API_AttrTypeID type, const GS::UniString& uname) {
    const std::string name = Utf8(uname);
    if (name.find("Solvane") == std::string::npos)
        return;
    API_AttributeIndex index = APIInvalidAttributeIndex;
    if (SearchByName(type, name, index))
        return;
    const std::string legacy = ReplaceAll(name, "Solvane", "Kandelor");
    if (!SearchByName(type, legacy, index))
        return;
    API_Attribute attribute;
    attribute.header.typeID = type;
    attribute.header.index = index;
    if (HostGetAttribute(&attribute) != NoError)
        return;
    attribute.header.name = name.substr(0, APIAttrNameMaxBytes);
    const GSErrCode err = HostModifyAttribute(&attribute, nullptr);
    if (err != NoError)
        Log::CheckApiError("renomear " + legacy, err);
    else
        Log::Report("atributo renomeado de \"" + legacy + "\" para \"" + name + "\"");
}

// index is written only on success. A new layer is created with group 0.
GSErrCode EnsureLayer(const std::string& name, API_AttributeIndex& index) {
    RenameLegacyAttribute(API_LayerID, GS::UniString(name, GS::CC_UTF8));
    API_AttributeIndex found = APIInvalidAttributeIndex;
    if (SearchByName(API_LayerID, name, found)) {
        index = found;
        return NoError;
    }
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.name = name.substr(0, APIAttrNameMaxBytes);
    layer.fields["group"] = 0;
    const GSErrCode err = HostCreateAttribute(&layer, nullptr);
    if (err == NoError)
        index = layer.header.index;
    return err;
}

// Stops at the first layer that fails. Fields before it are already set, and fields after it keep
// their previous values.
GSErrCode EnsureResultLayers(ResultLayers& layers) {
    API_AttributeIndex* fields[] = {&layers.isolux, &layers.falseColour,   &layers.values,
                                    &layers.legend, &layers.falseColour3D, &layers.falseColour3DWorkPlane};
    for (std::size_t i = 0; i < 6; ++i)
        if (GSErrCode err = EnsureLayer(ResultLayerNames()[i], *fields[i]); err != NoError)
            return err;
    return NoError;
}

GSErrCode EnsureDocumentationLayers(DocumentationLayers& layers) {
    API_AttributeIndex* fields[] = {&layers.circuits, &layers.dimensions, &layers.luminaireLegend};
    for (std::size_t i = 0; i < 3; ++i)
        if (GSErrCode err = EnsureLayer(DocumentationLayerNames()[i], *fields[i]); err != NoError)
            return err;
    return NoError;
}

// pairs are dash and gap lengths in mm, and the period is their total; {6, 1.5}, {0.5, 1.5} gives
// 9.5. A line type found by name is returned as it is, without checking its pattern. A failed
// creation returns the invalid index.
API_AttributeIndex EnsureLineType(const std::string& name, const std::vector<std::pair<double, double>>& pairs) {
    RenameLegacyAttribute(API_LinetypeID, GS::UniString(name, GS::CC_UTF8));
    API_AttributeIndex found = APIInvalidAttributeIndex;
    if (SearchByName(API_LinetypeID, name, found))
        return found;
    API_AttributeDefs defs;
    double period = 0.0;
    for (const auto& [dash, gap] : pairs) {
        defs.ltypeItems.push_back({dash, gap});
        period += dash + gap;
    }
    API_Attribute lineType;
    lineType.header.typeID = API_LinetypeID;
    lineType.header.flags = 0x0001;
    lineType.header.name = name.substr(0, APIAttrNameMaxBytes);
    lineType.fields["defScale"] = 1.0;
    lineType.fields["period"] = period;
    lineType.fields["height"] = 0.0;
    lineType.fields["kind"] = 1;
    const GSErrCode err = HostCreateAttribute(&lineType, &defs);
    HostDisposeAttributeDefs(&defs);
    return err == NoError ? lineType.header.index : APIInvalidAttributeIndex;
}

API_AttributeIndex EnsureDashDotLineType() {
    return EnsureLineType("Solvane - Traco e ponto", {{6.0, 1.5}, {0.5, 1.5}});
}

API_AttributeIndex EnsureDashedLineType() {
    return EnsureLineType("Solvane - Tracejada", {{3.0, 1.5}});
}

// Circuits share the dashed line type attribute rather than having one of their own.
API_AttributeIndex EnsureCircuitLineType() {
    return EnsureDashedLineType();
}

// A surface found by name is recoloured on each call, so a changed band colour also reaches
// surfaces made earlier. A new surface gets the given RGB colour with ambient and diffuse at 100
// and no specular, transparency or emission.
GSErrCode EnsureColourSurface(const GS::UniString& uname, double red, double green, double blue,
                              API_AttributeIndex& index) {
    RenameLegacyAttribute(API_MaterialID, uname);
    const std::string name = Utf8(uname);
    const Host::Value colour = Host::Value::Array{red, green, blue};
    API_AttributeIndex found = APIInvalidAttributeIndex;
    if (SearchByName(API_MaterialID, name, found)) {
        // index is set before recolouring, so the caller still gets the surface when recolouring
        // fails.
        index = found;
        API_Attribute surface;
        surface.header.typeID = API_MaterialID;
        surface.header.index = found;
        GSErrCode err = HostGetAttribute(&surface);
        if (err == NoError) {
            surface.fields["ambient"] = 100;
            surface.fields["diffuse"] = 100;
            surface.fields["specular"] = 0;
            surface.fields["transparency"] = 0;
            surface.fields["surfaceRGB"] = colour;
            err = HostModifyAttribute(&surface, nullptr);
        }
        // A surface that keeps its old colour would show a wrong band: the caller hears of it.
        if (err != NoError)
            Log::CheckApiError("recolorir a Superficie " + name, err);
        return err;
    }
    API_Attribute surface;
    surface.header.typeID = API_MaterialID;
    surface.header.name = name.substr(0, APIAttrNameMaxBytes);
    surface.fields["materialType"] = 0;
    surface.fields["ambient"] = 100;
    surface.fields["diffuse"] = 100;
    surface.fields["specular"] = 0;
    surface.fields["transparency"] = 0;
    surface.fields["shininess"] = 0;
    surface.fields["transpAttenuation"] = 0;
    surface.fields["emissionAttenuation"] = 0;
    surface.fields["surfaceRGB"] = colour;
    surface.fields["specularRGB"] = Host::Value::Array{0.0, 0.0, 0.0};
    surface.fields["emissionRGB"] = Host::Value::Array{0.0, 0.0, 0.0};
    surface.fields["fillIndex"] = 0;
    surface.fields["fillPen"] = 0;
    const GSErrCode err = HostCreateAttribute(&surface, nullptr);
    if (err == NoError)
        index = surface.header.index;
    return err;
}

// Picks the in-range pen (1 to 255) with the smallest squared RGB distance to (r, g, b), counting
// only distances under 0.12. When no pen is that close, pen 1 is returned, and on a tie the
// earlier pen wins. A pen at (0.1, 0.3, 0.6) is 0.0075 from the blue target, so it qualifies.
std::uint16_t NearestPen(const std::vector<API_PenType>& pens, double r, double g, double b) {
    std::uint16_t best = 1;
    double bestDistance = 0.12;
    for (const auto& pen : pens) {
        if (pen.index < 1 || pen.index > 255)
            continue;
        const double d = (pen.r - r) * (pen.r - r) + (pen.g - g) * (pen.g - g) + (pen.b - b) * (pen.b - b);
        if (d < bestDistance) {
            bestDistance = d;
            best = std::uint16_t(pen.index);
        }
    }
    return best;
}

// Reads only the first pen table marked in effect. If none is, or its pens can't be read or are
// empty, the ResultPens defaults stay.
ResultPens PickResultPens() {
    ResultPens pens;
    std::vector<API_Attribute> tables;
    if (HostGetAttributesByType(API_PenTableID, &tables) != NoError)
        return pens;
    for (const auto& table : tables) {
        if (!table.fields["inEffect"].AsBool())
            continue;
        API_AttributeDefs defs;
        if (HostGetAttributeDefsExt(API_PenTableID, table.header.index, &defs) == NoError && !defs.pens.empty()) {
            pens.bluePen = NearestPen(defs.pens, 0.05, 0.25, 0.65);
            pens.greenPen = NearestPen(defs.pens, 0.0, 0.55, 0.15);
            pens.redPen = NearestPen(defs.pens, 0.85, 0.05, 0.05);
        }
        HostDisposeAttributeDefs(&defs);
        break;
    }
    return pens;
}

// Returns the first fill type whose subType is 2. The invalid index comes back when there is none
// or the list can't be read.
API_AttributeIndex FindSolidFill() {
    std::vector<API_Attribute> fills;
    if (HostGetAttributesByType(API_FilltypeID, &fills) != NoError)
        return APIInvalidAttributeIndex;
    for (const auto& fill : fills)
        if (fill.fields["subType"].AsInt() == 2)
            return fill.header.index;
    return APIInvalidAttributeIndex;
}

// Clears only the hidden bit, and writes the layer back only when that bit was set.
GSErrCode ShowLayer(API_AttributeIndex index) {
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.index = index;
    if (GSErrCode err = HostGetAttribute(&layer); err != NoError)
        return err;
    if ((layer.header.flags & LayerHidden) == 0)
        return NoError;
    layer.header.flags &= ~LayerHidden;
    return HostModifyAttribute(&layer, nullptr);
}

// Every result layer is shown, except that the two 3D colour-map layers are hidden when show3D is
// false. Layers that can't be read are skipped, and failed modifies are ignored, so the result is
// always NoError.
GSErrCode SetResultLayerVisibility(const ResultLayers& layers, bool show3D) {
    for (API_AttributeIndex index : ResultLayerList(layers)) {
        API_Attribute layer;
        layer.header.typeID = API_LayerID;
        layer.header.index = index;
        if (HostGetAttribute(&layer) != NoError)
            continue;
        const bool hide = !show3D && IsColourMap3DLayer(layers, index);
        const bool hidden = (layer.header.flags & LayerHidden) != 0;
        if (hidden == hide)
            continue;
        layer.header.flags = hide ? (layer.header.flags | LayerHidden) : (layer.header.flags & ~LayerHidden);
        HostModifyAttribute(&layer, nullptr);
    }
    return NoError;
}

// Returns whether the table changed. For a layer already in the table, only its hidden bit is set
// or cleared. A missing layer is added from its current flags and group, which counts as a change
// even when the bit already matched. A layer that can't be read is left out and the result is
// false.
bool SetLayerStateShown(LayerStatTable& table, API_AttributeIndex index, bool shown) {
    auto apply = [shown](std::int16_t flags) {
        return std::int16_t(shown ? (flags & ~LayerHidden) : (flags | LayerHidden));
    };
    if (auto it = table.find(index); it != table.end()) {
        const std::int16_t before = it->second.lFlags;
        it->second.lFlags = apply(before);
        return it->second.lFlags != before;
    }
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    layer.header.index = index;
    if (HostGetAttribute(&layer) != NoError)
        return false;
    table[index] = {apply(std::int16_t(layer.header.flags)), std::int32_t(layer.fields["group"].AsInt())};
    return true;
}

// Writes every layer's current flags and group into the table, replacing entries already there. If
// the read fails, the table is left as it was.
void CollectLayerStates(LayerStatTable& table) {
    std::vector<API_Attribute> layers;
    if (HostGetAttributesByType(API_LayerID, &layers) != NoError)
        return;
    for (const auto& layer : layers)
        table[layer.header.index] = {std::int16_t(layer.header.flags), std::int32_t(layer.fields["group"].AsInt())};
}

bool IsResultLayer(API_AttributeIndex layer, const ResultLayers& layers) {
    for (API_AttributeIndex index : ResultLayerList(layers))
        if (index == layer)
            return true;
    return false;
}

bool IsColourMap3DLayer(const ResultLayers& layers, API_AttributeIndex layer) {
    return layer == layers.falseColour3D || layer == layers.falseColour3DWorkPlane;
}

// The 3D colour maps follow show3D and the other result layers are shown. Any layer that isn't a
// result layer gets false, which SetLayerStateShown applies as hidden.
bool ResultLayerShown(API_AttributeIndex layer, const ResultLayers& layers, bool show3D) {
    if (IsColourMap3DLayer(layers, layer))
        return show3D;
    return IsResultLayer(layer, layers);
}

void ActivateFloorPlan() {
    HostShowAllIn3D();
    API_WindowInfo plan{APIWind_FloorPlanID, 0, {}};
    HostChangeWindow(&plan);
}

// Corners run from (x, y) along w first, then h; for example (0, 0, 2, 1) gives (0,0), (2,0),
// (2,1), (0,1).
Simulation::Polygon2D RectangleOutline(double x, double y, double w, double h) {
    Simulation::Polygon2D polygon;
    polygon.outer = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    return polygon;
}

} // namespace Kandelor::Archicad
