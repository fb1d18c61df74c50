#pragma once
// Elements of the project: a header every element has, and a field bag for the fields of its type. Areas that
// need typed fields of a kind add a header with a typed view over the bag (see ElementFields.hpp for the core
// kinds). Element memos travel in API_ElementMemo; each memo part is stored by the area that owns it (MemoParts).

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/HostValue.hpp"
#include "api/Memory.hpp"

#include <cstdint>
#include <vector>

using API_ElemTypeID = std::int32_t;

constexpr API_ElemTypeID API_ZombieElemID = 0;
constexpr API_ElemTypeID API_WallID = 1;
constexpr API_ElemTypeID API_ColumnID = 2;
constexpr API_ElemTypeID API_BeamID = 3;
constexpr API_ElemTypeID API_WindowID = 4;
constexpr API_ElemTypeID API_DoorID = 5;
constexpr API_ElemTypeID API_ObjectID = 6;
constexpr API_ElemTypeID API_LampID = 7;
constexpr API_ElemTypeID API_SlabID = 8;
constexpr API_ElemTypeID API_RoofID = 9;
constexpr API_ElemTypeID API_MeshID = 10;
constexpr API_ElemTypeID API_DimensionID = 11;
constexpr API_ElemTypeID API_TextID = 15;
constexpr API_ElemTypeID API_ZoneID = 17;
constexpr API_ElemTypeID API_HatchID = 18; // fill
constexpr API_ElemTypeID API_LineID = 19;
constexpr API_ElemTypeID API_PolyLineID = 20;
constexpr API_ElemTypeID API_ArcID = 21;
constexpr API_ElemTypeID API_CircleID = 22;
constexpr API_ElemTypeID API_SplineID = 23;
constexpr API_ElemTypeID API_SectElemID = 29; // a model element as shown in a section-type window
constexpr API_ElemTypeID API_CurtainWallID = 37;
constexpr API_ElemTypeID API_ShellID = 43;
constexpr API_ElemTypeID API_SkylightID = 44;
constexpr API_ElemTypeID API_MorphID = 45;
constexpr API_ElemTypeID API_StairID = 47;
constexpr API_ElemTypeID API_RailingID = 51;
// Ours: the element that defines a section, elevation or interior-elevation view (its marker).
constexpr API_ElemTypeID API_ViewMarkerID = 90;

using API_AttributeIndex = std::int32_t;

struct API_ElemHead {
    API_ElemTypeID typeID = API_ZombieElemID;
    API_Guid guid;
    std::int16_t floorInd = 0; // home storey index
    API_AttributeIndex layer = 0;
};

struct API_Element {
    API_ElemHead header;
    // The fields of the element's type; names and units are given by the typed views (radians, metres).
    Host::Value fields;
};

// Memo part masks. 4 and 0x8000 are the host's own values; the others are ours for parts the add-on names only by
// content.
using API_MemoMask = std::uint64_t;
constexpr API_MemoMask APIMemoMask_AddPars = 0x0004;         // parameter list of an object or lamp
constexpr API_MemoMask APIMemoMask_Polygon = 0x0001;         // polygon of a zone, polyline, fill
constexpr API_MemoMask APIMemoMask_AllData = 0x0010;         // spline data and similar whole-element data
constexpr API_MemoMask APIMemoMask_Paragraphs = 0x0020;      // text paragraphs
constexpr API_MemoMask APIMemoMask_DimensionPoints = 0x0040; // dimension points
constexpr API_MemoMask APIMemoMask_MarkerData = 0x0080;      // line, depth and segments of a view marker
constexpr API_MemoMask APIMemoMask_Body = 0x0100;            // morph body
constexpr API_MemoMask APIMemoMask_CutLine = 0x8000;         // main coordinates of a view-defining element
constexpr API_MemoMask APIMemoMask_All = ~API_MemoMask(0);

struct API_AddParType; // parameter list record, defined by the library area

// The memo parts the add-on reads and writes. Handles belong to whoever holds the memo: the host fills them for
// HostGetElementMemo (released with HostDisposeElementMemo); for create and change they stay the caller's.
struct API_ElementMemo {
    API_AddParType** params = nullptr;
    // Parts without a dedicated member travel as values keyed by their mask's name (see MemoParts.hpp).
    Host::Value parts;
};

// Element filter flags of HostGetElementList.
constexpr std::uint32_t APIFilt_None = 0;
constexpr std::uint32_t APIFilt_OnActFloor = 4;         // home storey is the current storey
constexpr std::uint32_t APIFilt_InRenovationFilter = 8; // shown under the current renovation filter

// Reads the element of element->header.guid, from any database. APIERR_BADID for an unknown GUID.
GSErrCode HostGetElement(API_Element* element);
GSErrCode HostGetElementHeader(API_ElemHead* header);
// All elements of a type in the current database, in creation order. Variation and class are not used.
GSErrCode HostGetElementList(API_ElemTypeID type, std::vector<API_Guid>* guids, std::uint32_t filterFlags = 0);

GSErrCode HostGetElementMemo(const API_Guid& guid, API_ElementMemo* memo, API_MemoMask mask = APIMemoMask_All);
GSErrCode HostDisposeElementMemo(API_ElementMemo* memo);

// Inside an undoable step only (APIERR_NEEDSUNDOSCOPE outside). Create: a new GUID in element->header.guid, in the
// current database. Change: the fields named in fieldMask ("" = all fields) and the memo parts of memoMask.
// Locked or hidden layer: APIERR_READONLY; hotlinked or reserved element: APIERR_NOTMINE.
GSErrCode HostCreateElement(API_Element* element, const API_ElementMemo* memo);
GSErrCode HostChangeElement(const API_Element& element, const std::vector<std::string>& fieldMask,
                            const API_ElementMemo* memo, API_MemoMask memoMask);
// All or nothing.
GSErrCode HostDeleteElements(const std::vector<API_Guid>& guids);

// The host's localized name of an element type.
GSErrCode HostGetElementTypeName(API_ElemTypeID type, GS::UniString* name);
