#pragma once
// What the loaded add-on registered with the host: menus and their handler, the project-event handler, palettes,
// keep-in-memory; and the phase of its start-up, which decides what it may register.

#include "api/Menus.hpp"
#include "api/Palettes.hpp"
#include "api/ProjectEvents.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Host {

enum class AddOnPhase { NotLoaded, CheckEnvironment, RegisterInterface, Initialize, Running, FreeData };

struct MenuRegistration {
    std::int32_t menuResID = 0;
    std::int32_t promptResID = 0;
    APIMenuCodeID position = 0;
    std::int32_t flags = 0;
    APIMenuCommandProc* handler = nullptr;
};

struct PaletteRegistration {
    std::int32_t reference = 0;
    APIPaletteControlCallBackProc* callback = nullptr;
    std::int32_t flags = 0;
    API_Guid guid;
};

struct AddOnRegistry {
    AddOnPhase phase = AddOnPhase::NotLoaded;
    std::filesystem::path moduleFile;    // the add-on's own file
    std::vector<MenuRegistration> menus; // in registration order
    std::int32_t eventMask = 0;
    APIProjectEventHandlerProc* eventHandler = nullptr;
    std::vector<PaletteRegistration> palettes;
    std::vector<std::int32_t> unregisteredPalettes; // references, in order
    int keepInMemoryCalls = 0;
    bool keepInMemory = false;
    bool darkMode = false;
    // Test switch: registering a palette with this GUID fails with the code.
    std::map<API_Guid, GSErrCode> paletteRegistrationFailures;
};

AddOnRegistry& TheAddOnRegistry();

// The folder of the add-on's module file (empty before a module was loaded).
std::filesystem::path AddOnFolder();

// Runs the menu handler installed for the menu; APIERR_BADPARS when none is installed.
GSErrCode InvokeMenuHandler(std::int32_t menuResID, std::int32_t itemIndex);
// Delivers a project event when the add-on asked for it; returns the handler's result (0 when not delivered).
GSErrCode SendProjectEvent(API_NotifyEventID event, std::int32_t param = 0);
// Calls the palette's control callback; APIERR_BADID for an unknown reference.
GSErrCode SendPaletteMessage(std::int32_t reference, API_PaletteMessageID message, std::intptr_t param = 0);

} // namespace Host
