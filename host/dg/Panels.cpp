/*
 * Provides the host side of panels. It loads a panel's item states from its dialog resource,
 * checks resources, and compares resource notes with what the command left. It also holds the
 * Panel, Palette and CompoundItemObserver methods that read and change that state. Each Panel owns
 * one PanelState and lists it in LivePanels from construction to destruction; palette scripts and
 * nested dialogs find panels through that list.
 */
#include "dg/PanelState.hpp"

#include "project/AddOnRegistry.hpp"
#include "project/ResourceModule.hpp"

#include <algorithm>

namespace Host {

// Starts at -1, so item writes never throw until a test sets a count.
int& ItemChangesBeforeThrow() {
    static int left = -1;
    return left;
}

std::vector<PanelState*>& LivePanels() {
    // Never destroyed: palettes held by static owners are deleted at unload, after ordinary statics may be gone.
    static auto* panels = new std::vector<PanelState*>;
    return *panels;
}

namespace {
// The only item types a resource may use; CheckDialogResource rejects any other.
const char* const KnownTypes[] = {"button",     "iconButton", "icon",     "text",     "groupBox",
                                  "separator",  "checkBox",   "textEdit", "realEdit", "lengthEdit",
                                  "posIntEdit", "popUp",      "listBox",  "userItem"};

bool KnownType(const std::string& t) {
    for (const char* k : KnownTypes)
        if (t == k)
            return true;
    return false;
}
} // namespace

// Returns the first problem found as a message, or an empty string. Each item needs a known type
// and exactly four rect values whose third and fourth are positive. A "rows" note is allowed only
// on a pop-up, as a non-empty list of non-empty texts. "shownWhenChecked" must name an existing
// check box by its 1-based number, and "opens" must be a positive id on a button or icon button.
std::string CheckDialogResource(const Value& d) {
    const std::string kind = d["kind"].AsString();
    if (kind != "modal" && kind != "palette")
        return "tipo de painel desconhecido \"" + kind + "\"";
    const auto& items = d["items"].AsArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        if (!KnownType(item["type"].AsString()))
            return "item " + std::to_string(i + 1) + ": tipo desconhecido \"" + item["type"].AsString() + "\"";
        if (item["rect"].Size() != 4 || item["rect"].At(2).AsInt() <= 0 || item["rect"].At(3).AsInt() <= 0)
            return "item " + std::to_string(i + 1) + ": retângulo inválido";
        const std::string type = item["type"].AsString();
        if (item.Has("rows")) {
            bool texts = type == "popUp" && item["rows"].IsArray() && item["rows"].Size() > 0;
            for (std::size_t r = 0; texts && r < item["rows"].Size(); ++r)
                texts = item["rows"].At(r).IsString() && !item["rows"].At(r).AsString().empty();
            if (!texts)
                return "item " + std::to_string(i + 1) + ": \"rows\" é uma lista de textos de um popUp";
        }
        if (item.Has("shownWhenChecked")) {
            const std::int64_t box = item["shownWhenChecked"].AsInt(0);
            if (!item["shownWhenChecked"].IsInt() || box < 1 || std::size_t(box) > items.size() ||
                items[std::size_t(box) - 1]["type"].AsString() != "checkBox")
                return "item " + std::to_string(i + 1) + ": \"shownWhenChecked\" deve ser o número de um checkBox";
        }
        if (item.Has("opens") &&
            (!item["opens"].IsInt() || item["opens"].AsInt() <= 0 || (type != "button" && type != "iconButton")))
            return "item " + std::to_string(i + 1) + ": \"opens\" é o id do diálogo que um botão abre";
    }
    // Runs after the item loop, so an item error is reported before a missing header.
    if (kind == "modal") {
        // Every dialog ends with the header picture: a 140 x 30 icon item 2 pixels from the top showing 10202.
        if (items.empty())
            return "diálogo sem itens";
        const Value& last = items.back();
        if (last["type"].AsString() != "icon" || last["icon"].AsInt() != 10202 || last["rect"].At(1).AsInt() != 2 ||
            last["rect"].At(2).AsInt() != 140 || last["rect"].At(3).AsInt() != 30)
            return "o último item deve ser o ícone de cabeçalho 10202 (140 x 30, 2 pixels do topo)";
    }
    return {};
}

// Reads the notes from the resource itself, not from the panel state, and walks only the items
// both have. Rows are compared whole: a note of ["A", "B"] against a pop-up the command filled
// with one row gives a line saying 2 rows against 1.
std::vector<std::string> ResourceNotesDisagreements(const PanelState& s) {
    std::vector<std::string> lines;
    const ResourceModule& m = TheResourceModule();
    auto found = m.dialogs.find(s.resId);
    if (found == m.dialogs.end())
        return lines;
    const auto& items = found->second["items"].AsArray();
    const std::string where = "o recurso do diálogo " + std::to_string(s.resId) + " diz que o item ";
    for (std::size_t i = 0; i < items.size() && i < s.items.size(); ++i) {
        const Value& note = items[i];
        const ItemState& item = s.items[i];
        if (note.Has("rows")) {
            std::vector<std::string> rows;
            for (const Value& row : note["rows"].AsArray())
                rows.push_back(row.AsString());
            if (rows != item.popUpRows)
                lines.push_back(where + std::to_string(i + 1) + " tem " + std::to_string(rows.size()) +
                                " linhas, mas o comando o preencheu com " + std::to_string(item.popUpRows.size()) +
                                " outras");
        }
        if (note.Has("shownWhenChecked")) {
            const auto box = std::size_t(note["shownWhenChecked"].AsInt());
            // The item agrees when it is visible exactly while its check box is ticked.
            if (box <= s.items.size() && item.visible != s.items[box - 1].checked)
                lines.push_back(where + std::to_string(i + 1) + " aparece só com o item " + std::to_string(box) +
                                " marcado, mas ele está " + (item.visible ? "visível" : "oculto") + " com o item " +
                                (s.items[box - 1].checked ? "marcado" : "desmarcado"));
        }
    }
    return lines;
}

// The resource id is kept even when nothing loads. Only module 1 is read, and an unknown id leaves
// resourceFound false and the panel with no items.
void LoadPanelResource(PanelState& s, GSResModule module, GSResID resId) {
    s.resId = resId;
    if (module != 1)
        return;
    const ResourceModule& m = TheResourceModule();
    auto it = m.dialogs.find(resId);
    if (it == m.dialogs.end())
        return;
    const Value& d = it->second;
    s.resourceFound = true;
    s.name = d["name"].AsString();
    s.kind = d["kind"].AsString();
    s.title = d["title"].AsString();
    s.width = std::int32_t(d["size"].At(0).AsInt());
    s.height = std::int32_t(d["size"].At(1).AsInt());
    // Without these keys, the default button is item 1 and the cancel button item 2.
    s.defaultButton = std::int16_t(d["defaultButton"].AsInt(1));
    s.cancelButton = std::int16_t(d["cancelButton"].AsInt(2));
    for (const Value& item : d["items"].AsArray()) {
        ItemState is;
        is.type = item["type"].AsString();
        is.rect = {std::int32_t(item["rect"].At(0).AsInt()), std::int32_t(item["rect"].At(1).AsInt()),
                   std::int32_t(item["rect"].At(2).AsInt()), std::int32_t(item["rect"].At(3).AsInt())};
        is.text = item["text"].AsString();
        is.icon = std::int16_t(item["icon"].AsInt());
        is.tooltip = item["help"].AsString();
        is.checked = item["checked"].AsBool();
        is.maxLength = std::int32_t(item["maxLength"].AsInt());
        // One "min" or "max" sets both the real and the integer bound; without them, the ItemState
        // limits stay.
        if (item.Has("min")) {
            is.realMin = item["min"].AsNumber();
            is.posIntMin = std::int32_t(item["min"].AsInt(1));
        }
        if (item.Has("max")) {
            is.realMax = item["max"].AsNumber();
            is.posIntMax = std::int32_t(item["max"].AsInt(std::numeric_limits<std::int32_t>::max()));
        }
        s.items.push_back(std::move(is));
    }
}

} // namespace Host

namespace DG {

bool IsDarkMode() {
    return Host::TheAddOnRegistry().darkMode;
}

// The back pointer is set before loading, so the state already names its panel.
Panel::Panel(GSResModule module, GSResID resId) : state(std::make_unique<Host::PanelState>()) {
    state->panel = this;
    Host::LoadPanelResource(*state, module, resId);
    Host::LivePanels().push_back(state.get());
}

// Only unregisters the state; the unique pointer frees it.
Panel::~Panel() {
    auto& live = Host::LivePanels();
    live.erase(std::remove(live.begin(), live.end(), state.get()), live.end());
}

GSResID Panel::GetResourceId() const {
    return state->resId;
}
std::int16_t Panel::GetItemCount() const {
    return std::int16_t(state->items.size());
}
void Panel::SetTitle(const GS::UniString& title) {
    state->title = title.ToCStr(GS::CC_UTF8);
}
GS::UniString Panel::GetTitle() const {
    return GS::UniString(state->title, GS::CC_UTF8);
}
std::int32_t Panel::GetClientWidth() const {
    return state->width;
}
std::int32_t Panel::GetClientHeight() const {
    return state->height;
}
void Panel::SetClientSize(std::int32_t width, std::int32_t height) {
    state->width = width;
    state->height = height;
}

// No duplicate check here, unlike Item::Attach, so an observer attached twice is notified twice.
void Panel::Attach(PanelObserver& observer) {
    state->observers.push_back(&observer);
}
void Panel::Detach(PanelObserver& observer) {
    auto& v = state->observers;
    v.erase(std::remove(v.begin(), v.end(), &observer), v.end());
}

Palette::Palette(GSResModule module, GSResID resId, const GS::Guid& guid) : Panel(module, resId), guid(guid) {
    State().guid = guid;
}

Palette::~Palette() = default;

void Palette::BeginEventProcessing() {
    State().processingEvents = true;
}
void Palette::EndEventProcessing() {
    State().processingEvents = false;
}
// Every call counts and records the position. Only a change from hidden to shown asks every user
// item for an update and flushes it. User items therefore draw on the first Show and again after
// each Hide.
void Palette::Show(std::int16_t position) {
    const bool wasVisible = State().visible;
    State().visible = true;
    ++State().showCalls;
    State().lastShowPosition = position;
    if (!wasVisible) {
        for (auto& item : State().items)
            if (item.type == "userItem")
                item.updatePending = true;
        Host::FlushUpdates(State());
    }
}
void Palette::Hide() {
    State().visible = false;
}
bool Palette::IsVisible() const {
    return State().visible;
}
void Palette::BringToFront() {
    ++State().bringToFrontCalls;
}
// Item::IsEnabled reads this flag along with each item's own one, and WhyNotDoable refuses actions
// while it is off.
void Palette::EnableItems() {
    State().itemsEnabled = true;
}
void Palette::DisableItems() {
    State().itemsEnabled = false;
}

// Covers only the item objects that exist now; items created later are not attached.
void CompoundItemObserver::AttachToAllItems(const Panel& panel) {
    for (Item* item : panel.State().itemObjects)
        item->Attach(*this);
}

void CompoundItemObserver::DetachFromAllItems(const Panel& panel) {
    for (Item* item : panel.State().itemObjects)
        item->Detach(*this);
}

} // namespace DG
