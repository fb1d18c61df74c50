/*
 * Plays the user for the add-on. An answers JSON lists the actions to perform per dialog and
 * palette, plus queues of alert buttons, file and folder choices, tool settings and placements.
 * LoadAnswers validates all of it before replacing the single ScriptedUser. ModalDialog::Invoke,
 * FileDialog::Invoke, DGAlert and RunPaletteScripts then take those answers in order, record what
 * was shown, and add lines to faults. The first unusable answer sets refusal; after that no more
 * actions run, dialogs close cancelled and alerts take the declining button.
 */
#include "dg/ScriptedUser.hpp"

#include "dg/UserActions.hpp"
#include "dg/UserItemRaster.hpp"
#include "platform/AtomicFile.hpp"
#include "project/Json.hpp"
#include "project/ResourceModule.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>

namespace {
DG::Point PointOf(const Host::Value& v) {
    return {v.At(0).AsNumber(), v.At(1).AsNumber()};
}
// A missing button, or any text other than "right" or "wheel", means the left button.
DG::MouseButton ButtonOf(const Host::Value& v) {
    const std::string b = v.AsString("left");
    return b == "right" ? DG::MouseButton::Right : b == "wheel" ? DG::MouseButton::Wheel : DG::MouseButton::Left;
}
} // namespace

namespace Host {

// One instance for the whole process; LoadAnswers replaces its contents.
ScriptedUser& TheScriptedUser() {
    static ScriptedUser user;
    return user;
}

namespace {

// Every refusal is kept in faults, but only the first becomes refusal, which is what stops the
// run.
void RefuseFor(ScriptedUser& user, const std::string& why) {
    user.faults.push_back("resposta inutilizável em " + why);
    if (user.refusal.empty())
        user.refusal = user.faults.back();
}

} // namespace

void Refuse(const std::string& why) {
    RefuseFor(TheScriptedUser(), why);
}

namespace {

// The keys that name an action; an action has exactly one of them.
constexpr const char* ActionKinds[] = {"text",      "value",         "check",     "select",  "doubleClick",
                                       "press",     "close",         "mouseDown", "mouseUp", "mouseMove",
                                       "mouseExit", "doubleClickAt", "wheel"};

// Checks shape only: exactly one action key, an item number unless the action is press or close,
// and the type of the scalar values. Item numbers, item types and rows are checked by WhyNotDoable
// at run time, when the panel is known.
bool CheckAction(const Value& a, const std::string& where, std::string& error) {
    if (!a.IsObject()) {
        error = where + ": deve ser um objeto";
        return false;
    }
    // Counting the keys catches an action with none and one with two, such as both "text" and
    // "check".
    int kinds = 0;
    for (const char* k : ActionKinds)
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

// A number the answer gives for a value of a narrower type (a dialog id, a storey index) would name another one
// once cut to that type: it is an answer that cannot be carried out. The text as the project reader words it.
template <std::integral I> bool FitsIn(const Value& v, const std::string& answer, ScriptedUser& user) {
    // Only records a refusal; loading goes on, and the refusal then stops the run before anything
    // is done. For example, storey 40000 is refused because a 16-bit storey ends at 32767.
    const std::int64_t n = v.AsInt();
    if (n >= std::numeric_limits<I>::min() && n <= std::numeric_limits<I>::max())
        return true;
    RefuseFor(user, answer + " " + std::to_string(n) + ": fora do intervalo " +
                        std::to_string(std::numeric_limits<I>::min()) + " a " +
                        std::to_string(std::numeric_limits<I>::max()));
    return false;
}

// A null list adds nothing. A null entry is queued as an empty answer, which FileDialog::Invoke
// treats as nothing chosen; empty strings and other values are errors.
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

// Builds the answers in a local ScriptedUser and moves them into the shared one only after every
// section passed. A failing file therefore leaves the earlier answers in place. Each check returns
// at the first error, with a message naming its place, such as dialogs[2].actions[0].
bool LoadAnswers(const Value& answers, std::string& error) {
    ScriptedUser user;
    if (!answers.IsObject()) {
        error = "respostas: deve ser um objeto";
        return false;
    }
    // Any top-level key outside the seven sections is an error, so a misspelt section does not
    // pass silently.
    for (const auto& [key, v] : answers.AsObject())
        if (key != "dialogs" && key != "alerts" && key != "files" && key != "folders" && key != "toolSettings" &&
            key != "palettes" && key != "place") {
            error = "respostas: campo desconhecido " + Json::Excerpt(Value(key));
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
        // A dialog's actions may be absent, which gives a script with no actions; the dialog still
        // counts as scripted, and its default button is pressed. Palettes need a list.
        if (!d["dialog"].IsInt() || !(d["actions"].IsArray() || d["actions"].IsNull())) {
            error = where + ": precisa de \"dialog\" (número) e \"actions\" (lista)";
            return false;
        }
        for (std::size_t k = 0; k < d["actions"].Size(); ++k)
            if (!CheckAction(d["actions"].At(k), where + ".actions[" + std::to_string(k) + "]", error))
                return false;
        // The result is not needed here: a refused id is still stored, and the refusal already
        // recorded stops the run before any script is used.
        FitsIn<std::int32_t>(d["dialog"], where + ".dialog", user);
        user.dialogs.push_back({std::int32_t(d["dialog"].AsInt()), d["actions"], false});
    }
    const Value& palettes = answers["palettes"];
    if (!palettes.IsNull() && !palettes.IsArray()) {
        error = "palettes: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < palettes.Size(); ++i) {
        const Value& d = palettes.At(i);
        std::string where = "palettes[" + std::to_string(i) + "]";
        if (!d["palette"].IsInt() || !d["actions"].IsArray()) {
            error = where + ": precisa de \"palette\" (número) e \"actions\" (lista)";
            return false;
        }
        for (std::size_t k = 0; k < d["actions"].Size(); ++k)
            if (!CheckAction(d["actions"].At(k), where + ".actions[" + std::to_string(k) + "]", error))
                return false;
        FitsIn<std::int32_t>(d["palette"], where + ".palette", user);
        user.palettes.push_back({std::int32_t(d["palette"].AsInt()), d["actions"], false});
    }
    const Value& place = answers["place"];
    if (!place.IsNull() && !place.IsArray()) {
        error = "place: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < place.Size(); ++i) {
        const Value& p = place.At(i);
        const std::string where = "place[" + std::to_string(i) + "]";
        if (!p.IsObject() || !p["x"].IsNumeric() || !p["y"].IsNumeric() ||
            !(p["angle"].IsNull() || p["angle"].IsNumeric()) || !(p["storey"].IsNull() || p["storey"].IsInt()) ||
            !(p["level"].IsNull() || p["level"].IsNumeric())) {
            error = where + ": precisa de \"x\" e \"y\" (metros) e, se houver, \"angle\" (graus), \"storey\" "
                            "(número) e \"level\" (metros)";
            return false;
        }
        for (const auto& [key, v] : p.AsObject())
            if (key != "x" && key != "y" && key != "angle" && key != "storey" && key != "level") {
                error = where + ": campo desconhecido " + Json::Excerpt(Value(key));
                return false;
            }
        // Angle defaults to 0, and storey and level stay unset when absent; the answer's excerpt
        // is kept for later messages.
        Placement placement{p["x"].AsNumber(), p["y"].AsNumber(), p["angle"].AsNumber(0.0),
                            std::nullopt,      std::nullopt,      where + " " + Json::Excerpt(p)};
        if (!std::isfinite(placement.x) || !std::isfinite(placement.y) || !std::isfinite(placement.angle)) {
            error = where + ": números não finitos";
            return false;
        }
        // An out-of-range storey is refused and left unset rather than cut to another storey.
        if (p["storey"].IsInt() && FitsIn<std::int16_t>(p["storey"], where + ".storey", user))
            placement.storey = std::int16_t(p["storey"].AsInt());
        if (p["level"].IsNumeric())
            placement.level = p["level"].AsNumber();
        user.placements.push_back(placement);
    }
    const Value& alerts = answers["alerts"];
    if (!alerts.IsNull() && !alerts.IsArray()) {
        error = "alerts: deve ser uma lista";
        return false;
    }
    for (std::size_t i = 0; i < alerts.Size(); ++i) {
        std::int64_t b = alerts.At(i).AsInt(0);
        // Only 1 to 3 is checked here; whether the alert has that many buttons is checked when it
        // appears.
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
    // What the program set up for the run stays.
    user.previewFolder = TheScriptedUser().previewFolder;
    user.show = TheScriptedUser().show;
    TheScriptedUser() = std::move(user);
    return true;
}

bool LoadAnswersFile(const std::filesystem::path& file, std::string& error) {
    std::string text, why;
    // Files above 16 << 20 bytes (16 MiB) are not read.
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

namespace {

// Names panels as messages show them, such as "paleta 32500" or "diálogo 32500".
std::string PanelName(const PanelState& s) {
    return (s.kind == "palette" ? "paleta " : "diálogo ") + std::to_string(s.resId);
}

// The item types an action applies to.
std::vector<std::string> TypesFor(const Value& a) {
    if (a.Has("press"))
        return {"button", "iconButton"};
    if (a.Has("text"))
        return {"textEdit"};
    if (a.Has("value"))
        return {"realEdit", "lengthEdit", "posIntEdit"};
    if (a.Has("check"))
        return {"checkBox"};
    if (a.Has("select"))
        return {"popUp", "listBox"};
    if (a.Has("doubleClick"))
        return {"listBox"};
    if (a.Has("wheel"))
        return {"button", "iconButton", "realEdit", "lengthEdit", "posIntEdit", "userItem"};
    // Mouse actions apply to user items only.
    return {"userItem"};
}

// The action's own key: other keys an answer carries are not read, so they are not quoted either (a refusal quotes the
// answer only as far as its first 200 bytes).
std::string ActionName(const Value& a) {
    for (const char* k : ActionKinds)
        if (a.Has(k))
            return k;
    return {};
}

// The check box a resource says shows the item (0 when it says nothing).
std::int64_t ShownBy(const PanelState& s, std::int16_t item) {
    const ResourceModule& m = TheResourceModule();
    auto found = m.dialogs.find(s.resId);
    // Also gives 0 when the resource is unknown or has fewer items than asked.
    if (found == m.dialogs.end() || item < 1 || std::size_t(item) > found->second["items"].Size())
        return 0;
    return found->second["items"].At(std::size_t(item) - 1)["shownWhenChecked"].AsInt(0);
}

} // namespace

// Returns why the action cannot be done on the panel as it is now, or an empty string. The checks
// run in a fixed order, so the message names the first obstacle: the item number, then the item's
// type, hidden, disabled, the panel's items disabled, and finally the row and wheel ranges. Close
// is always doable.
std::string WhyNotDoable(const PanelState& s, const Value& a) {
    if (a.Has("close"))
        return {};
    // Compared whole: a number cut to the item's 16 bits would name another item.
    const std::int64_t index = a.Has("press") ? a["press"].AsInt() : a["item"].AsInt();
    const std::string item = "o item " + std::to_string(index) + " do " + PanelName(s);
    // For example, press 5 on a dialog with items 1 to 3 gives "... não tem o item 5 (tem os itens
    // 1 a 3)".
    if (index < 1 || std::uint64_t(index) > s.items.size())
        return "o " + PanelName(s) + " não tem o item " + std::to_string(index) + " (tem os itens 1 a " +
               std::to_string(s.items.size()) + ")";
    const ItemState& state = s.items[std::size_t(index) - 1];
    const std::vector<std::string> types = TypesFor(a);
    if (std::find(types.begin(), types.end(), state.type) == types.end()) {
        // Joins the types with commas and "ou" before the last, so three types give "realEdit,
        // lengthEdit ou posIntEdit".
        std::string kinds;
        for (const std::string& t : types)
            kinds += (kinds.empty() ? "" : t == types.back() ? " ou " : ", ") + t;
        return item + " é " + state.type + ", e \"" + ActionName(a) + "\" vale para " + kinds;
    }
    if (!state.visible) {
        // When the resource names the check box that shows the item, the message points to it.
        const std::int64_t box = ShownBy(s, std::int16_t(index));
        return item + " está oculto" +
               (box > 0 ? " (aparece ao marcar o item " + std::to_string(box) + ")" : std::string());
    }
    if (!state.enabled)
        return item + " está desativado";
    if (!s.itemsEnabled)
        return "os itens da " + PanelName(s) + " estão desativados";
    if (a.Has("select") || a.Has("doubleClick")) {
        const std::int64_t row = a.Has("select") ? a["select"].AsInt() : a["doubleClick"].AsInt();
        // Select applies to both pop-ups and list boxes, so the rows come from whichever list the
        // item type uses.
        const std::size_t rows = state.type == "popUp" ? state.popUpRows.size() : state.listRows.size();
        if (row < 1 || std::size_t(row) > rows)
            return item + " (" + state.type + ") " +
                   (rows == 0   ? std::string("não tem linhas")
                    : rows == 1 ? std::string("tem só a linha 1")
                                : "tem as linhas 1 a " + std::to_string(rows));
        // Checked after the row count, so this only matters once a list holds more rows than 16
        // bits can number.
        if (row > std::numeric_limits<std::int16_t>::max())
            return item + " (" + state.type + "): a linha " + std::to_string(row) + " está fora do intervalo 1 a " +
                   std::to_string(std::numeric_limits<std::int16_t>::max());
    }
    if (a.Has("wheel")) {
        // The steps are passed on as 32 bits, so larger counts are refused instead of cut.
        const std::int64_t steps = a["wheel"].AsInt();
        if (steps < std::numeric_limits<std::int32_t>::min() || steps > std::numeric_limits<std::int32_t>::max())
            return "o giro " + std::to_string(steps) + " da roda está fora do intervalo " +
                   std::to_string(std::numeric_limits<std::int32_t>::min()) + " a " +
                   std::to_string(std::numeric_limits<std::int32_t>::max());
    }
    return {};
}

// Runs the actions in order until one cannot be done or is not accepted, closed() reports the
// panel closed, or a refusal exists. Returns how many actions were carried out; a refused or
// failed action is not counted, so callers can report the rest as not done. numberFrom shifts the
// indexes in messages when the caller passes one slice of a longer script.
std::size_t RunScriptActions(PanelState& s, const Value& actions, const std::string& place,
                             const std::function<bool()>& closed, std::size_t numberFrom) {
    ScriptedUser& user = TheScriptedUser();
    std::size_t i = 0;
    for (; i < actions.Size() && !closed() && user.refusal.empty(); ++i) {
        const Value& a = actions.At(i);
        const std::string answer = place + ".actions[" + std::to_string(numberFrom + i) + "] " + Json::Excerpt(a);
        // The refusal quotes the place, index and excerpt of the answer, such as
        // dialogs[0].actions[2], and names the panel's resource id for looking it up.
        if (const std::string why = WhyNotDoable(s, a); !why.empty()) {
            Refuse(answer + ": " + why + " (veja solvane dialogs " + std::to_string(s.resId) + ")");
            break;
        }
        // Read for every action. Press and close ignore it; for the others, WhyNotDoable has
        // already checked that it names an existing item.
        auto item = std::int16_t(a["item"].AsInt());
        bool done = true;
        if (a.Has("press"))
            done = UserPress(s, std::int16_t(a["press"].AsInt()));
        else if (a.Has("close"))
            done = UserClose(s);
        else if (a.Has("text"))
            done = UserType(s, item, a["text"].AsString());
        else if (a.Has("value"))
            done = UserEnterValue(s, item, a["value"].AsNumber());
        else if (a.Has("check"))
            done = UserCheck(s, item, a["check"].AsBool());
        else if (a.Has("select"))
            done = UserSelect(s, item, std::int16_t(a["select"].AsInt()));
        else if (a.Has("doubleClick"))
            done = UserDoubleClick(s, item, std::int16_t(a["doubleClick"].AsInt()));
        else if (a.Has("mouseDown"))
            done = UserMouseDown(s, item, PointOf(a["mouseDown"]), ButtonOf(a["button"]));
        else if (a.Has("mouseUp"))
            done = UserMouseUp(s, item, PointOf(a["mouseUp"]), ButtonOf(a["button"]));
        else if (a.Has("mouseMove"))
            done = UserMouseMove(s, item, PointOf(a["mouseMove"]));
        else if (a.Has("mouseExit"))
            done = UserMouseExit(s, item);
        else if (a.Has("doubleClickAt"))
            done = UserMouseDoubleClick(s, item, PointOf(a["doubleClickAt"]));
        else if (a.Has("wheel"))
            done = UserWheel(s, item, PointOf(a["at"]), std::int32_t(a["wheel"].AsInt()));
        // Updates are flushed after each action, accepted or not, as the host does after each
        // event.
        FlushUpdates(s);
        if (!done) {
            Refuse(answer + ": o " + PanelName(s) + " não aceitou a ação");
            break;
        }
    }
    return i;
}

namespace {

// What a person reads in a panel: its text items with something to say, in item order.
std::vector<std::string> ShownTexts(const PanelState& s) {
    std::vector<std::string> texts;
    for (const ItemState& item : s.items)
        if (item.visible && item.type == "text" && !item.text.empty())
            texts.push_back(item.text);
    return texts;
}

// The resource's own text of each item: a label is no news, a text the add-on set is.
const Value* ResourceItems(std::int32_t resId) {
    const ResourceModule& m = TheResourceModule();
    auto it = m.dialogs.find(resId);
    return it == m.dialogs.end() ? nullptr : &it->second["items"];
}

// Does nothing without a show callback. Each text is split at newlines, and each non-empty line is
// shown indented by two spaces: "a\n\nb" gives "  a" and "  b".
void ShowLines(const std::string& heading, const std::vector<std::string>& texts) {
    ScriptedUser& user = TheScriptedUser();
    if (!user.show)
        return;
    user.show(heading);
    for (const std::string& text : texts) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                user.show("  " + text.substr(start, end - start));
            start = end + 1;
        }
    }
}

} // namespace

namespace {

// Uses six significant digits and a decimal comma: 2.5 gives "2,5" and 1234567 gives
// "1,23457e+06".
std::string DecimalText(double value) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string text(buffer, r.ptr);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// What a field holds as the user sees it; empty for items that hold nothing.
std::string FieldValue(const ItemState& item) {
    if (item.type == "checkBox")
        return item.checked ? "marcado" : "desmarcado";
    if (item.type == "realEdit" || item.type == "lengthEdit")
        return DecimalText(item.real);
    if (item.type == "posIntEdit")
        return std::to_string(item.posInt);
    if (item.type == "textEdit")
        return "\"" + item.text + "\"";
    // A selected row shows its text, its number and the count, as in "B" (2 de 3); with no valid
    // selection, only the count of options is shown.
    if (item.type == "popUp")
        return item.selected >= 1 && std::size_t(item.selected) <= item.popUpRows.size()
                   ? "\"" + item.popUpRows[std::size_t(item.selected) - 1] + "\" (" + std::to_string(item.selected) +
                         " de " + std::to_string(item.popUpRows.size()) + ")"
                   : "nenhum (" + std::to_string(item.popUpRows.size()) + " opções)";
    if (item.type == "listBox")
        return std::to_string(item.listRows.size()) + " linha(s)" +
               (item.selected >= 1 ? ", escolhida a " + std::to_string(item.selected) : "");
    return {};
}

} // namespace

// Lists, for the person watching the run, the texts the add-on set and the value of each visible
// field, under the dialog id and title. A check box is named by its own text. Any other field is
// named by the text item just before it, with trailing colons and spaces removed, or by its type
// when there is no such item.
void ShowOpenedDialog(const PanelState& s) {
    const Value* resource = ResourceItems(s.resId);
    std::vector<std::string> texts;
    std::string label;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const ItemState& item = s.items[i];
        const std::string own = resource != nullptr && i < resource->Size() ? resource->At(i)["text"].AsString() : "";
        if (item.type == "text") {
            label = item.text;
            // A label is no news; a text the add-on set is.
            if (item.visible && !item.text.empty() && item.text != own)
                texts.push_back(item.text);
            continue;
        }
        // The label applies only to the item directly after a text item; any other item in between
        // drops it.
        if (i > 0 && s.items[i - 1].type != "text")
            label.clear();
        if (!item.visible)
            continue;
        const std::string value = FieldValue(item);
        if (value.empty())
            continue;
        std::string name = item.type == "checkBox" ? item.text : label;
        while (!name.empty() && (name.back() == ':' || name.back() == ' '))
            name.pop_back();
        // For example, an enabled check box "Mostrar" ticked as item 4 gives "[item 4] Mostrar:
        // marcado".
        texts.push_back("[item " + std::to_string(i + 1) + "] " + (name.empty() ? item.type : name) + ": " + value +
                        (item.enabled ? "" : " (desativado)"));
    }
    ShowLines("[diálogo " + std::to_string(s.resId) + "] " + s.title, texts);
}

// Runs each palette script once, on a visible live palette with its id, and stops all scripts at
// the first refusal. A missing palette is a fault, and its script still counts as used. Actions
// run one at a time so the palette can be checked between them. After each action, the texts that
// newly appeared are shown.
void RunPaletteScripts() {
    ScriptedUser& user = TheScriptedUser();
    for (std::size_t k = 0; k < user.palettes.size() && user.refusal.empty(); ++k) {
        PaletteScript& script = user.palettes[k];
        script.used = true;
        const std::string name = "paleta " + std::to_string(script.palette);
        PanelState* palette = nullptr;
        // With several visible palettes of the same id, the last one created is used.
        for (PanelState* p : LivePanels())
            if (p->kind == "palette" && p->resId == script.palette && p->visible)
                palette = p;
        if (palette == nullptr) {
            user.faults.push_back(name + " não está aberta: o roteiro dela não foi usado");
            continue;
        }
        // Compared only as an address: an action may delete the palette, so it is looked up in
        // LivePanels before palette is read again.
        const PanelState* watched = palette;
        for (std::size_t i = 0; i < script.actions.Size() && user.refusal.empty(); ++i) {
            // A palette may close itself (and be deleted) in answer to an action.
            const auto& live = LivePanels();
            if (std::find(live.begin(), live.end(), watched) == live.end() || !palette->visible) {
                user.unusedActions.push_back(name + ": as ações " + std::to_string(i + 1) + " a " +
                                             std::to_string(script.actions.Size()) +
                                             " do roteiro não foram feitas (a paleta fechou antes)");
                break;
            }
            const std::vector<std::string> before = ShownTexts(*palette);
            Value one = Value::MakeArray();
            one.Push(script.actions.At(i));
            // Passing i as numberFrom keeps the message indexes those of the whole script; closing
            // is left to the live check above.
            RunScriptActions(
                *palette, one, "palettes[" + std::to_string(k) + "]", [] { return false; }, i);
            // A deleted palette is not read again; the next round, if any, reports the remaining
            // actions as not done.
            if (std::find(live.begin(), live.end(), watched) == live.end())
                continue;
            std::vector<std::string> changed;
            for (const std::string& text : ShownTexts(*palette))
                if (std::find(before.begin(), before.end(), text) == before.end())
                    changed.push_back(text);
            if (!changed.empty())
                ShowLines("[" + name + "] " + palette->title, changed);
        }
    }
}

namespace {

// A dialog opened from a button of another dialog: the resource of that one says so, for the answers files.
void NoteNestedOpening(const PanelState& s) {
    // For every other open modal dialog in the middle of a button click, checks that its
    // resource's "opens" note on that button names this dialog. Each mismatch is a fault.
    for (const PanelState* outer : LivePanels()) {
        if (outer == &s || outer->kind != "modal" || !outer->open || outer->pressing == 0)
            continue;
        const ResourceModule& m = TheResourceModule();
        auto found = m.dialogs.find(outer->resId);
        const std::size_t button = std::size_t(outer->pressing);
        if (found == m.dialogs.end() || button > found->second["items"].Size() ||
            found->second["items"].At(button - 1)["opens"].AsInt(0) != s.resId)
            TheScriptedUser().faults.push_back("o recurso do diálogo " + std::to_string(outer->resId) +
                                               " não diz que o botão " + std::to_string(button) + " abre o diálogo " +
                                               std::to_string(s.resId) + " (\"opens\")");
    }
}

} // namespace

// Collects what the answers held but the run never used: actions not done, dialog and palette
// scripts never used, and what is left in each queue. For example, two alert answers for one alert
// give "1 resposta(s) de "alerts" não usada(s)".
std::vector<std::string> UnusedAnswers() {
    ScriptedUser& user = TheScriptedUser();
    std::vector<std::string> lines = user.unusedActions;
    for (std::size_t i = 0; i < user.dialogs.size(); ++i)
        if (!user.dialogs[i].used)
            lines.push_back("o roteiro do diálogo " + std::to_string(user.dialogs[i].dialog) + " (dialogs[" +
                            std::to_string(i) + "]) não foi usado: o diálogo não abriu");
    auto left = [&lines](std::size_t count, const char* what) {
        if (count > 0)
            lines.push_back(std::to_string(count) + " resposta(s) de " + what + " não usada(s)");
    };
    left(user.alerts.size(), "\"alerts\"");
    left(user.files.size(), "\"files\"");
    left(user.folders.size(), "\"folders\"");
    left(user.toolSettings.size(), "\"toolSettings\"");
    left(user.placements.size(), "\"place\"");
    for (std::size_t i = 0; i < user.palettes.size(); ++i)
        if (!user.palettes[i].used)
            lines.push_back("o roteiro da paleta " + std::to_string(user.palettes[i].palette) + " (palettes[" +
                            std::to_string(i) + "]) não foi usado");
    return lines;
}

} // namespace Host

namespace DG {

ModalDialog::ModalDialog(GSResModule module, GSResID resId) : Panel(module, resId) {}

// Ignored unless the dialog is open; a non-zero response is what stops the script loop in Invoke.
void ModalDialog::PostCloseRequest(ModalResponse response) {
    if (State().open)
        State().response = response;
}

// Plays one modal run. It marks the dialog open, sends the opened event, shows the dialog, checks
// nested opening and resource notes, then runs the first unused script for this id. If the dialog
// is still open, the default button is pressed; if that does not close it, the dialog is cancelled
// with a fault. It then records the dialog with a copy of its items, saves user item drawings as
// PNG files when a preview folder is set, and tells observers whether the dialog was accepted.
bool ModalDialog::Invoke() {
    Host::PanelState& s = State();
    Host::ScriptedUser& user = Host::TheScriptedUser();
    s.open = true;
    s.response = 0;
    Host::SendPanelOpened(s);
    Host::ShowOpenedDialog(s);
    Host::NoteNestedOpening(s);
    for (const std::string& line : Host::ResourceNotesDisagreements(s))
        user.faults.push_back(line);
    Host::DialogScript* script = nullptr;
    // Scripts are taken in order, one per opening, so the second opening of a dialog takes the
    // second script with its id. After a refusal, no script is taken.
    for (auto& d : user.dialogs)
        if (!d.used && d.dialog == s.resId && user.refusal.empty()) {
            script = &d;
            break;
        }
    const std::string name = "diálogo " + std::to_string(s.resId);
    bool cancelledByUser = false;
    if (script) {
        script->used = true;
        const std::string place = "dialogs[" + std::to_string(script - user.dialogs.data()) + "]";
        // The loop ends as soon as any action posts a close request.
        const std::size_t done = Host::RunScriptActions(s, script->actions, place, [&s] { return s.response != 0; });
        cancelledByUser = s.response == Cancel;
        if (done < script->actions.Size() && user.refusal.empty())
            user.unusedActions.push_back(name + ": as ações " + std::to_string(done + 1) + " a " +
                                         std::to_string(script->actions.Size()) +
                                         " do roteiro não foram feitas (o diálogo fechou antes)");
    }
    if (!user.refusal.empty()) {
        // The user stopped: whatever the dialog was about to do (even after a nested dialog) is not done.
        s.response = Cancel;
        cancelledByUser = true;
    }
    // Pressing the default button stands for a user who accepts what the dialog shows.
    if (s.response == 0)
        Host::UserPress(s, s.defaultButton);
    if (s.response == 0) {
        user.faults.push_back(name + " ficou aberto depois do botão padrão; fechado como cancelado");
        s.response = Cancel;
        cancelledByUser = true;
    }
    // Checked again after the actions; only new lines are added, since the same line may already
    // have been reported at opening.
    if (user.refusal.empty())
        for (const std::string& line : Host::ResourceNotesDisagreements(s))
            if (std::find(user.faults.begin(), user.faults.end(), line) == user.faults.end())
                user.faults.push_back(line);
    bool accepted = s.response == Accept;
    s.open = false;
    user.dialogsShown.push_back({s.resId, accepted, script != nullptr, cancelledByUser, s.title, s.items});
    if (user.previewFolder) {
        // opening counts this id's records, including the one just added, so the second opening of
        // dialog 3000 saves item 4 as dialogo-3000-2-item-4.png.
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
    // Copied first so an observer can detach itself while it is being notified.
    std::vector<PanelObserver*> observers = s.observers;
    for (PanelObserver* o : observers) {
        PanelCloseEvent e;
        e.source = this;
        e.accepted = accepted;
        o->PanelClosed(e);
    }
    return accepted;
}

// Records the dialog and answers it from the files queue for OpenFile, and from the folders queue
// otherwise. A queued empty answer or an empty queue means nothing is chosen and the call returns
// false; after a refusal, no answer is taken. answered counts the answers taken and gives the
// index used in messages.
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
    std::size_t& answered = type == OpenFile ? user.filesAnswered : user.foldersAnswered;
    std::optional<std::filesystem::path> answer;
    std::size_t place = 0;
    if (!queue.empty() && user.refusal.empty()) {
        answer = queue.front();
        queue.pop_front();
        place = answered++;
    }
    // The dialog lists only files of its filters' types: an answer of another type could not have been chosen.
    if (answer && type == OpenFile && !record.extensions.empty()) {
        // Compared without the dot and ignoring case: with a filter extension "txt", an answer
        // ending in .TXT matches.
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
        // An answer of another type is refused and treated as not chosen, so the dialog returns
        // false.
        if (!matches) {
            std::string kinds;
            for (const std::string& e : record.extensions)
                kinds += (kinds.empty() ? "." : ", .") + e;
            Host::Refuse("files[" + std::to_string(place) + "] " + Host::Json::Excerpt(Host::Value(answer->string())) +
                         ": o arquivo não é de um tipo do filtro do diálogo \"" + record.title + "\" (" + kinds + ")");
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

// Answers an alert from the alerts queue, or with 1 when no answers are left. The declining button
// is 2 when there are at least two buttons, else 1. It is the answer after a refusal, and it also
// replaces an answer beyond the alert's buttons, which is refused. For example, answer 3 to a
// two-button alert is refused and 2 is returned.
std::int16_t DGAlert(std::int16_t type, const GS::UniString& title, const GS::UniString& largeText,
                     const GS::UniString& smallText, const GS::UniString& button1, const GS::UniString& button2,
                     const GS::UniString& button3) {
    Host::ScriptedUser& user = Host::TheScriptedUser();
    Host::AlertRecord record{
        type, title.ToCStr(GS::CC_UTF8), largeText.ToCStr(GS::CC_UTF8), smallText.ToCStr(GS::CC_UTF8), {}, 1};
    for (const auto* b : {&button1, &button2, &button3})
        if (!b->IsEmpty())
            record.buttons.push_back(b->ToCStr(GS::CC_UTF8));
    // A user who stopped declines: the add-on's alerts put the going-on button first.
    const std::int16_t decline = record.buttons.size() >= 2 ? 2 : 1;
    if (!user.refusal.empty()) {
        record.answer = decline;
    } else if (!user.alerts.empty()) {
        record.answer = user.alerts.front();
        user.alerts.pop_front();
        const std::size_t place = user.alertsAnswered++;
        // An alert with no labelled buttons still has button 1.
        const std::size_t buttons = std::max<std::size_t>(record.buttons.size(), 1);
        if (std::size_t(record.answer) > buttons) {
            Host::Refuse(
                "alerts[" + std::to_string(place) + "] " + std::to_string(record.answer) + ": o alerta \"" +
                record.largeText + "\" " +
                (buttons == 1 ? std::string("tem só o botão 1") : "tem os botões 1 a " + std::to_string(buttons)));
            record.answer = decline;
        }
    }
    user.alertsShown.push_back(record);
    return record.answer;
}
