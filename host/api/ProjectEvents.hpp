#pragma once
// Project events the add-on can follow.

#include "api/Errors.hpp"

#include <cstdint>

using API_NotifyEventID = std::int32_t;
constexpr API_NotifyEventID APINotify_New = 1;
constexpr API_NotifyEventID APINotify_NewAndReset = 2;
constexpr API_NotifyEventID APINotify_Open = 4;
constexpr API_NotifyEventID APINotify_PreSave = 8;
constexpr API_NotifyEventID APINotify_Close = 32;

using APIProjectEventHandlerProc = GSErrCode(API_NotifyEventID notifID, std::int32_t param);

// eventMask is a sum of event ids; a handler replaces the earlier one. Events are delivered one at a time.
GSErrCode HostCatchProjectEvents(std::int32_t eventMask, APIProjectEventHandlerProc* handler);
