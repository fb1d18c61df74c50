#include "project/AddOnRegistry.hpp"

#include "api/Resources.hpp"
#include "project/Project.hpp"

namespace Host {

AddOnRegistry& TheAddOnRegistry() {
    static AddOnRegistry registry;
    return registry;
}

std::filesystem::path AddOnFolder() {
    const auto& file = TheAddOnRegistry().moduleFile;
    return file.empty() ? std::filesystem::path() : file.parent_path();
}

GSErrCode InvokeMenuHandler(std::int32_t menuResID, std::int32_t itemIndex) {
    for (const auto& m : TheAddOnRegistry().menus) {
        if (m.menuResID == menuResID && m.handler != nullptr) {
            API_MenuParams params;
            params.menuItemRef = {menuResID, itemIndex};
            return m.handler(&params);
        }
    }
    return APIERR_BADPARS;
}

GSErrCode SendProjectEvent(API_NotifyEventID event, std::int32_t param) {
    const AddOnRegistry& r = TheAddOnRegistry();
    if (r.eventHandler == nullptr || (r.eventMask & event) == 0)
        return NoError;
    return r.eventHandler(event, param);
}

GSErrCode SendPaletteMessage(std::int32_t reference, API_PaletteMessageID message, std::intptr_t param) {
    for (const auto& p : TheAddOnRegistry().palettes)
        if (p.reference == reference && p.callback != nullptr)
            return p.callback(reference, message, param);
    return APIERR_BADID;
}

} // namespace Host

using namespace Host;

GSErrCode HostRegisterMenu(std::int32_t menuStrResID, std::int32_t promptStrResID, APIMenuCodeID menuPosCode,
                           std::int32_t menuFlags) {
    if (SwitchedOff("HostRegisterMenu"))
        return APIERR_NOTOFFERED;
    AddOnRegistry& r = TheAddOnRegistry();
    if (r.phase != AddOnPhase::RegisterInterface)
        return APIERR_REFUSEDCMD;
    // A menu needs its title and at least one item: strings 1 (menu bar), 2 (submenu), 3... (items).
    if (RSGetStringCount(menuStrResID, HostGetOwnResourceModule()) < 3)
        return APIERR_BADPARS;
    for (const auto& m : r.menus)
        if (m.menuResID == menuStrResID)
            return APIERR_REFUSEDCMD;
    r.menus.push_back({menuStrResID, promptStrResID, menuPosCode, menuFlags, nullptr});
    return NoError;
}

GSErrCode HostInstallMenuHandler(std::int32_t menuStrResID, APIMenuCommandProc* handler) {
    if (SwitchedOff("HostInstallMenuHandler"))
        return APIERR_NOTOFFERED;
    AddOnRegistry& r = TheAddOnRegistry();
    if (r.phase != AddOnPhase::Initialize)
        return APIERR_REFUSEDCMD;
    if (handler == nullptr)
        return APIERR_BADPARS;
    for (auto& m : r.menus)
        if (m.menuResID == menuStrResID) {
            m.handler = handler;
            return NoError;
        }
    return APIERR_BADPARS;
}

GSErrCode HostCatchProjectEvents(std::int32_t eventMask, APIProjectEventHandlerProc* handler) {
    if (SwitchedOff("HostCatchProjectEvents"))
        return APIERR_NOTOFFERED;
    AddOnRegistry& r = TheAddOnRegistry();
    r.eventMask = handler ? eventMask : 0;
    r.eventHandler = handler;
    return NoError;
}

GSErrCode HostRegisterModelessWindow(std::int32_t referenceID, APIPaletteControlCallBackProc* callBackProc,
                                     std::int32_t controlFlags, const API_Guid& paletteGuid) {
    if (SwitchedOff("HostRegisterModelessWindow"))
        return APIERR_NOTOFFERED;
    AddOnRegistry& r = TheAddOnRegistry();
    if (auto it = r.paletteRegistrationFailures.find(paletteGuid); it != r.paletteRegistrationFailures.end())
        return it->second;
    if (callBackProc == nullptr)
        return APIERR_BADPARS;
    for (const auto& p : r.palettes)
        if (p.reference == referenceID)
            return APIERR_REFUSEDCMD;
    r.palettes.push_back({referenceID, callBackProc, controlFlags, paletteGuid});
    return NoError;
}

GSErrCode HostUnregisterModelessWindow(std::int32_t referenceID) {
    if (SwitchedOff("HostUnregisterModelessWindow"))
        return APIERR_NOTOFFERED;
    AddOnRegistry& r = TheAddOnRegistry();
    r.unregisteredPalettes.push_back(referenceID);
    for (auto it = r.palettes.begin(); it != r.palettes.end(); ++it)
        if (it->reference == referenceID) {
            r.palettes.erase(it);
            return NoError;
        }
    return APIERR_BADID;
}

GSErrCode HostKeepInMemory(bool keepInMemory) {
    AddOnRegistry& r = TheAddOnRegistry();
    ++r.keepInMemoryCalls;
    r.keepInMemory = keepInMemory;
    return NoError;
}
