#pragma once
// Fixture API of the add-on registrations and the dialog manager.

#include "dg/PanelState.hpp"
#include "dg/ScriptedUser.hpp"
#include "dg/UserActions.hpp"
#include "project/AddOnRegistry.hpp"

#include <filesystem>

namespace Host::Fixture {

void SetDarkMode(bool dark);
// The start-up phase decides what the add-on may register (menus only in RegisterInterface, handlers only in
// Initialize); tests that call the entry points directly set it as the host would.
void SetAddOnPhase(AddOnPhase phase);
void SetAddOnModuleFile(const std::filesystem::path& file);
const AddOnRegistry& Registry();
void FailPaletteRegistration(const API_Guid& guid, GSErrCode code);

// The live palette with the GUID, or nullptr.
PanelState* FindPalette(const API_Guid& guid);

// Answers for the scripted user (see dg/ScriptedUser.hpp); what it was shown.
bool SetAnswers(const std::string& json, std::string& error);
const ScriptedUser& User();

} // namespace Host::Fixture
