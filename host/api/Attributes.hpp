#pragma once
// Attributes of the project: layers, line types, fills, surfaces, layer combinations, pen tables. Each is a header
// (type, index, flags, name) with a field bag for its type's fields, and optional extended definitions.
//
// Fields by type (names in the bag and the project file; colours 0..1, percentages as integers 0..100):
//   layer (1):       group (intersection group, int)                     header flags: 0x0001 hidden, 0x0004 locked
//   line type (2):   defScale, period, height, kind (1 dashed)           definitions: items (dash, gap)
//   fill (3):        subType (2 solid)
//   surface (5):     materialType, ambient, diffuse, specular, transparency, shininess, transpAttenuation,
//                    emissionAttenuation, surfaceRGB [r, g, b], specularRGB, emissionRGB, fillIndex, fillPen,
//                    texture {file, name, xSize, ySize, rotation, status}, textureMissing (set by the host)
//   layer comb. (6): -                                                   definitions: layer status table, layerCount
//   pen table (9):   inEffect (bool)                                     definitions: pens 1..255
// Indices start at 1 per type, are stable and never reused; 0 is the invalid index.

#include "api/Elements.hpp"
#include "api/GSUniString.hpp"
#include "api/HostValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace GS {
template <class Key, class Value> using HashTable = std::unordered_map<Key, Value>;
}

using API_AttrTypeID = std::int32_t;
constexpr API_AttrTypeID API_LayerID = 1;
constexpr API_AttrTypeID API_LinetypeID = 2;
constexpr API_AttrTypeID API_FilltypeID = 3;
constexpr API_AttrTypeID API_MaterialID = 5; // surface
constexpr API_AttrTypeID API_LayerCombID = 6;
constexpr API_AttrTypeID API_PenTableID = 9;

constexpr API_AttributeIndex APIInvalidAttributeIndex = 0;
constexpr std::int32_t APILay_Hidden = 0x0001;
constexpr std::int32_t APILay_Locked = 0x0004;
constexpr std::size_t APIAttrNameMaxBytes = 255; // the 8-bit name field holds 255 bytes and a terminating zero

struct API_AttributeHeader {
    API_AttrTypeID typeID = 0;
    API_AttributeIndex index = APIInvalidAttributeIndex;
    std::int32_t flags = 0;
    std::string name; // UTF-8, at most 255 bytes
};

struct API_Attribute {
    API_AttributeHeader header;
    Host::Value fields;
};

struct API_LayerStat {
    std::int16_t lFlags = 0;     // 0x0001 hidden
    std::int32_t conClassId = 0; // intersection group
    friend bool operator==(const API_LayerStat&, const API_LayerStat&) = default;
};

struct API_LinetypeItem {
    double dash = 0.0;
    double gap = 0.0;
};

struct API_PenType {
    std::int16_t index = 0;
    double r = 0.0, g = 0.0, b = 0.0;
};

struct API_AttributeDefs {
    std::vector<API_LinetypeItem> ltypeItems;
    std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> layerStats; // absent when the host has none
    std::int32_t layerCount = 0;
    std::vector<API_PenType> pens;
};

// By header.typeID and header.name; fills header.index. APIERR_BADINDEX when there is none.
GSErrCode HostSearchAttribute(API_AttributeHeader* header);
// By header.typeID and header.index. APIERR_BADINDEX for an unknown index.
GSErrCode HostGetAttribute(API_Attribute* attribute);
// Inside an undoable step only. Create: a new index in header.index; a name that is empty, longer than 255 bytes or
// already used by the type is refused (APIERR_BADPARS). Modify: defs nullptr keeps the definitions.
GSErrCode HostCreateAttribute(API_Attribute* attribute, const API_AttributeDefs* defs);
GSErrCode HostModifyAttribute(API_Attribute* attribute, const API_AttributeDefs* defs);
// Every attribute of the type, in index order.
GSErrCode HostGetAttributesByType(API_AttrTypeID type, std::vector<API_Attribute>* attributes);
GSErrCode HostGetAttributeDefsExt(API_AttrTypeID type, API_AttributeIndex index, API_AttributeDefs* defs);
GSErrCode HostDisposeAttributeDefs(API_AttributeDefs* defs);
