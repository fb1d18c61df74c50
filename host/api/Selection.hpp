#pragma once
// The selection: the selected elements in the host's order.

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/Memory.hpp"

#include <cstdint>
#include <vector>

struct API_Neig {
    API_Guid guid;
};

struct API_SelectionInfo {
    std::int32_t typeID = 0; // 0 nothing selected, 1 elements
    std::int32_t sel_nElem = 0;
    GSHandle marquee = nullptr; // released by the caller with BMKillHandle
};

GSErrCode HostGetSelection(API_SelectionInfo* info, std::vector<API_Neig>* items, bool onlyEditable,
                           bool ignorePartialSelection);
