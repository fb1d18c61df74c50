#pragma once
// Loading an add-on module and calling its entry points in the host's order, as the program does (and the test
// that loads the built module).

#include "api/AddOnEntry.hpp"

#include <filesystem>
#include <string>

namespace Host {

struct StartupResult {
    bool loaded = false; // CheckEnvironment accepted the environment
    API_AddonType addOnType = APIAddon_Unknown;
    GSErrCode registerInterface = NoError;
    GSErrCode initialize = NoError;
    std::string error;
};

// dlopen (without making its symbols global), asks the export table and checks the interface version.
bool LoadAddOn(const std::filesystem::path& module, std::string& error);
bool AddOnLoaded();
const API_EnvirParams& AddOnEnvironment();

// CheckEnvironment, then RegisterInterface (when loaded normally), then Initialize (when that returned 0). The
// add-on may register menus only during RegisterInterface and install handlers only during Initialize.
StartupResult StartAddOn();

// Runs a command by id through the add-on's dispatcher; false when the add-on does not know the id.
bool RunAddOnCommand(std::int16_t commandId);
// The command id the add-on runs for a menu item; 0 when none (or the add-on does not say).
std::int16_t AddOnMenuItemCommand(std::int32_t menuResId, std::int32_t itemIndex);

// FreeData, then dlclose; the registrations are forgotten. Dark mode stays as it was.
void UnloadAddOn();

} // namespace Host
