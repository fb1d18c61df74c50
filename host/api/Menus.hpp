#pragma once
// Menus of the add-on: registered from string-list resources in RegisterInterface, handled by a handler the
// add-on installs in Initialize.

#include "api/Errors.hpp"

#include <cstdint>

struct API_MenuItemRef {
    std::int32_t menuResID = 0; // 16-bit unsigned at the host
    std::int32_t itemIndex = 0; // from 1
};

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

using APIMenuCommandProc = GSErrCode(const API_MenuParams* params);

using APIMenuCodeID = std::int32_t;
constexpr APIMenuCodeID MenuCode_UserDef = 0;

// Only during RegisterInterface (APIERR_REFUSEDCMD otherwise). The resource must be a string list of the add-on's
// resource module with a menu title and at least one item (APIERR_BADPARS). A menu registered twice: APIERR_REFUSEDCMD.
GSErrCode HostRegisterMenu(std::int32_t menuStrResID, std::int32_t promptStrResID, APIMenuCodeID menuPosCode,
                           std::int32_t menuFlags);
// Only during Initialize, and only for a registered menu (APIERR_BADPARS otherwise).
GSErrCode HostInstallMenuHandler(std::int32_t menuStrResID, APIMenuCommandProc* handler);
