#pragma once
// The view map of the navigator: saved views of storeys (floor plan) and of the 3D window, with their layer and
// scale settings. Views are made and changed outside undoable steps.

#include "api/Attributes.hpp"
#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
#include "api/HostValue.hpp"
#include "api/Memory.hpp"
#include "api/Windows.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr std::int32_t API_ViewMapID = 2;

using API_NavigatorItemTypeID = std::int32_t;
constexpr API_NavigatorItemTypeID API_StoryNavItem = 2;
constexpr API_NavigatorItemTypeID API_PerspectiveNavItem = 5;
constexpr API_NavigatorItemTypeID API_AxonometryNavItem = 6;

struct API_NavigatorItem {
    std::int32_t mapId = 0;
    API_NavigatorItemTypeID itemType = 0;
    API_WindowTypeID windowType = 0;
    std::int16_t floorNum = 0; // storey index of storey views
    GS::UniString name;
    bool customName = false;
    API_Guid guid; // given by the host
};

struct API_NavigatorView {
    bool saveLaySet = false;
    std::string layerCombination; // at most 255 bytes; empty = none
    // The view's own layer settings, used when no combination is named; absent when the view has none.
    std::optional<GS::HashTable<API_AttributeIndex, API_LayerStat>> layerStats;
    GSHandle otherHandle = nullptr;          // given by the host; the caller releases it (BMKillHandle)
    Host::Value* modelViewOptions = nullptr; // given by the host; released with HostFreeModelViewOptions
    bool saveDScale = false;
    std::int32_t drawingScale = 0;
};

// Items of the map matching search.mapId, itemType, windowType and (for storey views) floorNum, in map order.
GSErrCode HostSearchNavigatorItems(const API_NavigatorItem& search, std::vector<API_NavigatorItem>* items);
// By item.guid. APIERR_BADID for an unknown item.
GSErrCode HostGetNavigatorView(const API_NavigatorItem& item, API_NavigatorView* view);
// Replaces the view of item.guid (its name from item.name).
GSErrCode HostChangeNavigatorView(const API_NavigatorItem& item, const API_NavigatorView& view);
// A new item in map 2 from the prototype fields of item (item type, window type, floor number, name); its GUID is
// set in item. APIERR_BADPARS for another map, an unknown storey or an empty name.
GSErrCode HostNewNavigatorView(API_NavigatorItem* item, const API_NavigatorView& view);
GSErrCode HostFreeModelViewOptions(API_NavigatorView* view);
