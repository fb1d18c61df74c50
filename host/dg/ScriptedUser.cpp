#include "dg/ScriptedUser.hpp"

#include "dg/UserActions.hpp"
#include "dg/UserItemRaster.hpp"
#include "platform/AtomicFile.hpp"
#include "project/Json.hpp"

#include <algorithm>
#include <cctype>

namespace Host {

ScriptedUser& TheScriptedUser() {
    static ScriptedUser user;
    return user;
}

namespace {

bool CheckAction(const Value& a, const std::string& where, std::string& error) {
    if (!a.IsObject()) {
        error = where + ": deve ser um objeto";
        return false;
    }
    int kinds = 0;
    for (const char* k : {"text", "value", "check", "select", "doubleClick", "press", "close", "mouseDown", "mouseUp",
                          "mouseMove", "mouseExit", "doubleClickAt", "wheel"})
        kinds += a.Has(k) ? 1 : 0;
    if (kinds != 1) {
        error = where + ": deve ter exatamente uma ação (text, value, check, select, doubleClick, press, close, "
                        "mouseDown, mouseUp, mouseMove, mouseExit, doubleClickAt ou wheel)";
        return false;
    }
    if (!a.Has("press") && !a.Has("close") && !a["item"].IsInt()) {
        error = where + ": falta o número do item (\"item\")";
        return false;
    }
    if ((a.Has("text") && !a["text"].IsString()) || (a.Has("value") && !a["value"].IsNumeric()) ||
        (a.Has("check") && !a["check"].IsBool()) || (a.Has("select") && !a["select"].IsInt()) ||
        (a.Has("doubleClick") && !a["doubleClick"].IsInt()) || (a.Has("press") && !a["press"].IsInt()) ||
        (a.Has("wheel") && !a["wheel"].IsInt())) {
        error = where + ": valor da ação de tipo errado";
        return false;
    }
    return true;
}

bool PathList(const Value& list, const std::string& name, std::deque<std::optional<std::filesystem::path>>& out,
              std::string& error) {
    if (!list.IsNull() && !list.IsArray()) {
        error = name + ": deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const Value& v = list.At(i);
        if (v.IsNull())
            out.push_back(std::nullopt);
        else if (v.IsString() && !v.AsString().empty())
            out.push_back(std::filesystem::path(v.AsString()));
        else {
            error = name + "[" + std::to_string(i) + "]: deve ser um caminho ou null";
            return false;
        }
    }
    return true;
}

} // namespace

bool LoadAnswers(const Value& answers, std::string& error) {
    ScriptedUser user;
    if (!answers.IsObject()) {
        error = "respostas: deve ser um objeto";
        return false;
    }
    for (const auto& [key, v] : answers.AsObject())
        if (key != "dialogs" && key != "alerts" && key != "files" && key != "folders" && key != "toolSettings") {
            error = "respostas: campo desconhecido \"" + key + "\"";
            return false;
        }
    const Value& dialogs = answers["dialogs"];
    if (!dialogs.IsNull() && !dialogs.IsArray()) {
        error = "dialogs: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < dialogs.Size(); ++i) {
        const Value& d = dialogs.At(i);
        std::string where = "dialogs[" + std::to_string(i) + "]";
        if (!d["dialog"].IsInt() || !(d["actions"].IsArray() || d["actions"].IsNull())) {
            error = where + ": precisa de \"dialog\" (número) e \"actions\" (lista)";
            return false;
        }
        for (std::size_t k = 0; k < d["actions"].Size(); ++k)
            if (!CheckAction(d["actions"].At(k), where + ".actions[" + std::to_string(k) + "]", error))
                return false;
        user.dialogs.push_back({std::int32_t(d["dialog"].AsInt()), d["actions"], false});
    }
    const Value& alerts = answers["alerts"];
    if (!alerts.IsNull() && !alerts.IsArray()) {
        error = "alerts: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < alerts.Size(); ++i) {
        std::int64_t b = alerts.At(i).AsInt(0);
        if (!alerts.At(i).IsInt() || b < 1 || b > 3) {
            error = "alerts[" + std::to_string(i) + "]: deve ser o número do botão (1 a 3)";
            return false;
        }
        user.alerts.push_back(std::int16_t(b));
    }
    const Value& tools = answers["toolSettings"];
    if (!tools.IsNull() && !tools.IsArray()) {
        error = "toolSettings: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < tools.Size(); ++i) {
        const Value& t = tools.At(i);
        if (!t.IsObject() || !t["ok"].IsBool() || !(t["fields"].IsNull() || t["fields"].IsObject())) {
            error = "toolSettings[" + std::to_string(i) +
                    "]: precisa de \"ok\" (true ou false) e, se houver, \"fields\" (objeto)";
            return false;
        }
        user.toolSettings.push_back({t["ok"].AsBool(), t["fields"]});
    }
    if (!PathList(answers["files"], "files", user.files, error) ||
        !PathList(answers["folders"], "folders", user.folders, error))
        return false;
    TheScriptedUser() = std::move(user);
    return true;
}

bool LoadAnswersFile(const std::filesystem::path& file, std::string& error) {
    std::string text, why;
    if (!ReadWholeFile(file, text, why, std::size_t(16) << 20)) {
        error = "não foi possível ler as respostas " + file.string() + " (" + why + ")";
        return false;
    }
    Value json;
    if (!Json::Read(text, json, why)) {
        error = "respostas " + file.string() + " não são JSON válido: " + why;
        return false;
    }
    if (!LoadAnswers(json, why)) {
        error = "respostas " + file.string() + " inválidas: " + why;
        return false;
    }
    return true;
}

} // namespace Host

namespace {
DG::Point PointOf(const Host::Value& v) {
    return {v.At(0).AsNumber(), v.At(1).AsNumber()};
}
DG::MouseButton ButtonOf(const Host::Value& v) {
    const std::string b = v.AsString("left");
    return b == "right" ? DG::MouseButton::Right : b == "wheel" ? DG::MouseButton::Wheel : DG::MouseButton::Left;
}
} // namespace

namespace DG {

ModalDialog::ModalDialog(GSResModule module, GSResID resId) : Panel(module, resId) {}

void ModalDialog::PostCloseRequest(ModalResponse response) {
    if (State().open)
        State().response = response;
}

bool ModalDialog::Invoke() {
    Host::PanelState& s = State();
    Host::ScriptedUser& user = Host::TheScriptedUser();
    s.open = true;
    s.response = 0;
    Host::SendPanelOpened(s);
    Host::DialogScript* script = nullptr;
    for (auto& d : user.dialogs)
        if (!d.used && d.dialog == s.resId) {
            script = &d;
            break;
        }
    const std::string name = "diálogo " + std::to_string(s.resId);
    if (script) {
        script->used = true;
        for (std::size_t i = 0; i < script->actions.Size() && s.response == 0; ++i) {
            const Host::Value& a = script->actions.At(i);
            auto item = std::int16_t(a["item"].AsInt());
            bool done = true;
            if (a.Has("press"))
                done = Host::UserPress(s, std::int16_t(a["press"].AsInt()));
            else if (a.Has("close"))
                done = Host::UserClose(s);
            else if (a.Has("text"))
                done = Host::UserType(s, item, a["text"].AsString());
            else if (a.Has("value"))
                done = Host::UserEnterValue(s, item, a["value"].AsNumber());
            else if (a.Has("check"))
                done = Host::UserCheck(s, item, a["check"].AsBool());
            else if (a.Has("select"))
                done = Host::UserSelect(s, item, std::int16_t(a["select"].AsInt()));
            else if (a.Has("doubleClick"))
                done = Host::UserDoubleClick(s, item, std::int16_t(a["doubleClick"].AsInt()));
            else if (a.Has("mouseDown"))
                done = Host::UserMouseDown(s, item, PointOf(a["mouseDown"]), ButtonOf(a["button"]));
            else if (a.Has("mouseUp"))
                done = Host::UserMouseUp(s, item, PointOf(a["mouseUp"]), ButtonOf(a["button"]));
            else if (a.Has("mouseMove"))
                done = Host::UserMouseMove(s, item, PointOf(a["mouseMove"]));
            else if (a.Has("mouseExit"))
                done = Host::UserMouseExit(s, item);
            else if (a.Has("doubleClickAt"))
                done = Host::UserMouseDoubleClick(s, item, PointOf(a["doubleClickAt"]));
            else if (a.Has("wheel"))
                done = Host::UserWheel(s, item, PointOf(a["at"]), std::int32_t(a["wheel"].AsInt()));
            Host::FlushUpdates(s);
            if (!done)
                user.faults.push_back(name + ": a ação " + std::to_string(i + 1) +
                                      " do roteiro não pôde ser feita (item inexistente, oculto, desativado ou de "
                                      "outro tipo)");
        }
    }
    if (s.response == 0)
        Host::UserPress(s, s.defaultButton);
    if (s.response == 0) {
        user.faults.push_back(name + " ficou aberto depois do botão padrão; fechado como cancelado");
        s.response = Cancel;
    }
    bool accepted = s.response == Accept;
    s.open = false;
    user.dialogsShown.push_back({s.resId, accepted, script != nullptr, s.title, s.items});
    if (user.previewFolder) {
        const auto opening = std::count_if(user.dialogsShown.begin(), user.dialogsShown.end(),
                                           [&](const Host::DialogRecord& d) { return d.dialog == s.resId; });
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            if (s.items[i].type != "userItem" || s.items[i].drawing.empty())
                continue;
            const auto file =
                *user.previewFolder / ("dialogo-" + std::to_string(s.resId) + "-" + std::to_string(opening) + "-item-" +
                                       std::to_string(i + 1) + ".png");
            std::string error;
            if (!Host::SaveUserItemPng(s.items[i], file, error))
                user.faults.push_back(error);
        }
    }
    std::vector<PanelObserver*> observers = s.observers;
    for (PanelObserver* o : observers) {
        PanelCloseEvent e;
        e.source = this;
        e.accepted = accepted;
        o->PanelClosed(e);
    }
    return accepted;
}

bool FileDialog::Invoke() {
    Host::ScriptedUser& user = Host::TheScriptedUser();
    Host::FileDialogRecord record;
    record.folder = type == OpenFolder;
    record.title = title.ToCStr(GS::CC_UTF8);
    for (const GS::UniString& f : filters)
        record.filters.push_back(f.ToCStr(GS::CC_UTF8));
    for (FTM::TypeID t : filterTypes)
        record.extensions.push_back(FTM::ExtensionOf(t));
    auto& queue = type == OpenFile ? user.files : user.folders;
    std::optional<std::filesystem::path> answer;
    if (!queue.empty()) {
        answer = queue.front();
        queue.pop_front();
    }
    // The dialog lists only files of its filters' types: an answer of another type could not have been chosen.
    if (answer && type == OpenFile && !record.extensions.empty()) {
        std::string ext = answer->extension().string();
        if (!ext.empty())
            ext.erase(0, 1);
        auto lower = [](std::string t) {
            for (char& c : t)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return t;
        };
        bool matches = false;
        for (const std::string& e : record.extensions)
            matches = matches || (!e.empty() && lower(e) == lower(ext));
        if (!matches) {
            user.faults.push_back("arquivo " + answer->string() + " não é de um tipo do filtro do diálogo \"" +
                                  record.title + "\"; diálogo cancelado");
            answer.reset();
        }
    }
    record.chosen = answer.has_value();
    user.fileDialogsShown.push_back(record);
    if (!answer)
        return false;
    selected = IO::Location(*answer);
    return true;
}

} // namespace DG

std::int16_t DGAlert(std::int16_t type, const GS::UniString& title, const GS::UniString& largeText,
                     const GS::UniString& smallText, const GS::UniString& button1, const GS::UniString& button2,
                     const GS::UniString& button3) {
    Host::ScriptedUser& user = Host::TheScriptedUser();
    Host::AlertRecord record{
        type, title.ToCStr(GS::CC_UTF8), largeText.ToCStr(GS::CC_UTF8), smallText.ToCStr(GS::CC_UTF8), {}, 1};
    for (const auto* b : {&button1, &button2, &button3})
        if (!b->IsEmpty())
            record.buttons.push_back(b->ToCStr(GS::CC_UTF8));
    if (!user.alerts.empty()) {
        record.answer = user.alerts.front();
        user.alerts.pop_front();
        if (std::size_t(record.answer) > std::max<std::size_t>(record.buttons.size(), 1)) {
            user.faults.push_back("alerta \"" + record.largeText + "\": não há botão " + std::to_string(record.answer));
            record.answer = 1;
        }
    }
    user.alertsShown.push_back(record);
    return record.answer;
}
