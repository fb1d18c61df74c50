#include "api/ToolSettingsDialog.hpp"

#include "api/ToolDefaults.hpp"
#include "dg/ScriptedUser.hpp"
#include "project/Json.hpp"
#include "project/Project.hpp"
#include "project/ProjectFile.hpp"

GSErrCode HostOpenToolSettingsDialog(API_ElemTypeID type) {
    if (Host::SwitchedOff("HostOpenToolSettingsDialog"))
        return APIERR_NOTOFFERED;
    Host::ScriptedUser& user = Host::TheScriptedUser();
    user.toolSettingsShown.push_back(type);
    if (!user.refusal.empty()) {
        ++user.toolSettingsCancelled;
        return APIERR_CANCEL;
    }
    if (user.toolSettings.empty())
        return NoError;
    Host::ScriptedUser::ToolSettingsAnswer answer = user.toolSettings.front();
    user.toolSettings.pop_front();
    const std::size_t place = user.toolSettingsAnswered++;
    // The fields become the tool's defaults and then fields of the elements it makes: one the project reader
    // refuses would leave a saved project that no longer opens.
    std::string why;
    if (answer.ok && !Host::ProjectFile::CheckElementValues(answer.fields, Host::Value(), "", why)) {
        Host::Refuse("toolSettings[" + std::to_string(place) + "] " + Host::Json::Excerpt(answer.fields) + ": " + why);
        ++user.toolSettingsCancelled;
        return APIERR_CANCEL;
    }
    if (!answer.ok) {
        ++user.toolSettingsCancelled;
        return APIERR_CANCEL;
    }
    if (answer.fields.Size() == 0)
        return NoError;
    API_Element defaults;
    defaults.header.typeID = type;
    if (GSErrCode err = HostGetElementDefaults(&defaults, nullptr); err != NoError)
        return err;
    std::vector<std::string> names;
    for (const auto& [name, value] : answer.fields.AsObject()) {
        defaults.fields[name] = value;
        names.push_back(name);
    }
    return HostChangeElementDefaults(defaults, nullptr, names, 0);
}
