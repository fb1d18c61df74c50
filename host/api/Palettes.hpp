#pragma once
// Modeless windows (palettes) registered with the host, so that the host can hide, disable and reopen them with its
// own palettes; and keeping the add-on loaded.

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"

#include <cstdint>

using API_PaletteMessageID = std::int32_t;
constexpr API_PaletteMessageID APIPalMsg_ClosePalette = 1;
constexpr API_PaletteMessageID APIPalMsg_HidePalette_Begin = 2;
constexpr API_PaletteMessageID APIPalMsg_HidePalette_End = 3;
constexpr API_PaletteMessageID APIPalMsg_DisableItems_Begin = 4;
constexpr API_PaletteMessageID APIPalMsg_DisableItems_End = 5;
constexpr API_PaletteMessageID APIPalMsg_OpenPalette = 6;
constexpr API_PaletteMessageID APIPalMsg_IsPaletteVisible = 7; // param points to a bool

using APIPaletteControlCallBackProc = GSErrCode(std::int32_t referenceID, API_PaletteMessageID messageID,
                                                std::intptr_t param);

// A reference already registered: APIERR_REFUSEDCMD.
GSErrCode HostRegisterModelessWindow(std::int32_t referenceID, APIPaletteControlCallBackProc* callBackProc,
                                     std::int32_t controlFlags, const API_Guid& paletteGuid);
// An unknown reference: APIERR_BADID.
GSErrCode HostUnregisterModelessWindow(std::int32_t referenceID);

// Asks the host not to unload the add-on between calls.
GSErrCode HostKeepInMemory(bool keepInMemory);
