#include "testing/AddOnFixture.hpp"

#include "project/Json.hpp"

namespace Host::Fixture {

void SetDarkMode(bool dark) {
    TheAddOnRegistry().darkMode = dark;
}
void SetAddOnPhase(AddOnPhase phase) {
    TheAddOnRegistry().phase = phase;
}
void SetAddOnModuleFile(const std::filesystem::path& file) {
    TheAddOnRegistry().moduleFile = file;
}
const AddOnRegistry& Registry() {
    return TheAddOnRegistry();
}
void FailPaletteRegistration(const API_Guid& guid, GSErrCode code) {
    TheAddOnRegistry().paletteRegistrationFailures[guid] = code;
}

PanelState* FindPalette(const API_Guid& guid) {
    for (PanelState* p : LivePanels())
        if (p->kind == "palette" && p->guid == guid)
            return p;
    return nullptr;
}

bool SetAnswers(const std::string& json, std::string& error) {
    Value v;
    return Json::Read(json, v, error) && LoadAnswers(v, error);
}

const ScriptedUser& User() {
    return TheScriptedUser();
}

} // namespace Host::Fixture
