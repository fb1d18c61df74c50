/*
 * Implements the dialog item classes over the item states their panel stores. Each item object
 * holds its panel and a 1-based index. Setters go through Writable and getters through StateOf,
 * and both look the index up on every call. An item whose index names no state reads as empty or
 * zero, and its writes land in a scratch state that is reset before each write. Item objects
 * register with their panel on construction, so events can reach their observers.
 */
#include "dg/PanelState.hpp"

#include <algorithm>
#include <new>

namespace DG {

namespace {
// Gives null for a null panel or an index outside the panel's items; index 0 is never an item,
// because item 1 sits at position 0.
Host::ItemState* StateOf(const Panel* panel, std::int16_t index) {
    return panel ? panel->State().Item(index) : nullptr;
}
// Target for writes to items that do not exist; Writable wipes it before each use, so nothing
// carries over from one write to the next.
Host::ItemState Dummy;
// Counts down before the lookup, so even a write to a missing item can throw. With the counter at
// 2, the first two writes pass (2 to 1, then 1 to 0), and the third throws and leaves -1, after
// which writes never throw again.
Host::ItemState& Writable(const Panel* panel, std::int16_t index) {
    // The real dialog manager throws when it runs out of memory; tests arm the same.
    if (int& left = Host::ItemChangesBeforeThrow(); left >= 0 && left-- == 0)
        throw std::bad_alloc();
    Host::ItemState* s = StateOf(panel, index);
    if (s)
        return *s;
    Dummy = Host::ItemState{};
    return Dummy;
}
GS::UniString Text(const std::string& s) {
    return GS::UniString(s, GS::CC_UTF8);
}
std::string Utf8(const GS::UniString& s) {
    return s.ToCStr(GS::CC_UTF8);
}
} // namespace

// Registers in the panel's item list so NotifyItem can find this object. The panel must outlive
// the item, because the destructor reaches back into its state.
Item::Item(const Panel& p, std::int16_t index) : panel(const_cast<Panel*>(&p)), index(index) {
    panel->State().itemObjects.push_back(this);
}

Item::~Item() {
    auto& v = panel->State().itemObjects;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// True only while the index names one of the panel's items.
bool Item::IsValid() const {
    return StateOf(panel, index) != nullptr;
}
void Item::Enable() {
    SetStatus(true);
}
void Item::Disable() {
    SetStatus(false);
}
void Item::SetStatus(bool enabled) {
    Writable(panel, index).enabled = enabled;
}
// Also false while the panel has its items disabled as a whole, even if this item's own flag is
// on.
bool Item::IsEnabled() const {
    auto* s = StateOf(panel, index);
    return s && s->enabled && panel->State().itemsEnabled;
}
void Item::Show() {
    SetVisibility(true);
}
void Item::Hide() {
    SetVisibility(false);
}
void Item::SetVisibility(bool visible) {
    Writable(panel, index).visible = visible;
}
bool Item::IsVisible() const {
    auto* s = StateOf(panel, index);
    return s && s->visible;
}
void Item::SetTooltip(const GS::UniString& text) {
    Writable(panel, index).tooltip = Utf8(text);
}
GS::UniString Item::GetTooltip() const {
    auto* s = StateOf(panel, index);
    return s ? Text(s->tooltip) : GS::UniString();
}
Rect Item::GetRect() const {
    auto* s = StateOf(panel, index);
    return s ? s->rect : Rect{};
}
void Item::SetRect(const Rect& rect) {
    Writable(panel, index).rect = rect;
}
// Adds the deltas to left and top only; the other two rect fields stay as they are.
void Item::Move(std::int32_t dx, std::int32_t dy) {
    Host::ItemState& s = Writable(panel, index);
    s.rect.left += dx;
    s.rect.top += dy;
}
// Counts the redraw and, for user items, only flags an update. FlushUpdates sends that update
// later; nothing is drawn here.
void Item::Redraw() {
    Host::ItemState& s = Writable(panel, index);
    ++s.redraws;
    if (s.type == "userItem")
        s.updatePending = true;
}

// Attaching the same observer twice keeps one entry, so it is notified once per event.
void Item::Attach(ItemObserver& observer) {
    if (std::find(observers.begin(), observers.end(), &observer) == observers.end())
        observers.push_back(&observer);
}
void Item::Detach(ItemObserver& observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), &observer), observers.end());
}

// textSets counts every text set by the add-on; typing into the field appends only while it is
// zero.
void Button::SetText(const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    s.text = Utf8(text);
    ++s.textSets;
}
GS::UniString Button::GetText() const {
    auto* s = StateOf(panel, index);
    return s ? Text(s->text) : GS::UniString();
}

void IconButton::SetIcon(const Icon& icon) {
    Writable(panel, index).icon = icon.id;
}
Icon IconButton::GetIcon() const {
    auto* s = StateOf(panel, index);
    return s ? Icon{1, s->icon} : Icon{};
}
void IconItem::SetIcon(const Icon& icon) {
    Writable(panel, index).icon = icon.id;
}
Icon IconItem::GetIcon() const {
    auto* s = StateOf(panel, index);
    return s ? Icon{1, s->icon} : Icon{};
}

void StaticText::SetText(const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    s.text = Utf8(text);
    ++s.textSets;
}
GS::UniString StaticText::GetText() const {
    auto* s = StateOf(panel, index);
    return s ? Text(s->text) : GS::UniString();
}

void CheckBox::SetState(bool checked) {
    Writable(panel, index).checked = checked;
}
bool CheckBox::IsChecked() const {
    auto* s = StateOf(panel, index);
    return s && s->checked;
}

void TextEdit::SetText(const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    GS::UniString t = text;
    // A positive maxLength cuts the text to that many characters: with maxLength 3, "abcdef" is
    // stored as "abc". Zero means no limit.
    if (s.maxLength > 0 && t.GetLength() > std::size_t(s.maxLength))
        t = GS::UniString(t.ToUStr().substr(0, std::size_t(s.maxLength)));
    s.text = Utf8(t);
    ++s.textSets;
}
GS::UniString TextEdit::GetText() const {
    auto* s = StateOf(panel, index);
    return s ? Text(s->text) : GS::UniString();
}

void RealEdit::SetValue(double value) {
    Host::ItemState& s = Writable(panel, index);
    // The upper bound is raised to the lower one when they cross, because std::clamp needs lo not
    // above hi. With min 5 and max 2, any value becomes 5.
    s.real = std::clamp(value, s.realMin, std::max(s.realMin, s.realMax));
}
double RealEdit::GetValue() const {
    auto* s = StateOf(panel, index);
    return s ? s->real : 0.0;
}
// Changing a bound does not re-clamp the stored value; only the next SetValue applies it.
void RealEdit::SetMin(double value) {
    Writable(panel, index).realMin = value;
}
void RealEdit::SetMax(double value) {
    Writable(panel, index).realMax = value;
}

void PosIntEdit::SetValue(std::int32_t value) {
    Host::ItemState& s = Writable(panel, index);
    // Same clamping as RealEdit::SetValue, on the integer bounds.
    s.posInt = std::clamp(value, s.posIntMin, std::max(s.posIntMin, s.posIntMax));
}
std::int32_t PosIntEdit::GetValue() const {
    auto* s = StateOf(panel, index);
    return s ? s->posInt : 0;
}
void PosIntEdit::SetMin(std::int32_t value) {
    Writable(panel, index).posIntMin = value;
}
void PosIntEdit::SetMax(std::int32_t value) {
    Writable(panel, index).posIntMax = value;
}

void PopUp::AppendItem() {
    Writable(panel, index).popUpRows.emplace_back();
}
// Rows are 1-based, and row 0 clears all rows and the selection; other out-of-range rows are
// ignored. The selection is only pulled down when it exceeds the new count: with 3 rows and row 3
// selected, deleting row 1 leaves 2 rows and selection 2.
void PopUp::DeleteItem(std::int16_t row) {
    Host::ItemState& s = Writable(panel, index);
    if (row == 0) {
        s.popUpRows.clear();
        s.selected = 0;
    } else if (row >= 1 && std::size_t(row) <= s.popUpRows.size()) {
        s.popUpRows.erase(s.popUpRows.begin() + row - 1);
        if (s.selected > std::int16_t(s.popUpRows.size()))
            s.selected = std::int16_t(s.popUpRows.size());
    }
}
void PopUp::SetItemText(std::int16_t row, const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    if (row >= 1 && std::size_t(row) <= s.popUpRows.size())
        s.popUpRows[std::size_t(row) - 1] = Utf8(text);
}
GS::UniString PopUp::GetItemText(std::int16_t row) const {
    auto* s = StateOf(panel, index);
    return s && row >= 1 && std::size_t(row) <= s->popUpRows.size() ? Text(s->popUpRows[std::size_t(row) - 1])
                                                                    : GS::UniString();
}
std::int16_t PopUp::GetItemCount() const {
    auto* s = StateOf(panel, index);
    return s ? std::int16_t(s->popUpRows.size()) : 0;
}
// Rows outside 1 to the count are ignored, so this cannot clear a pop-up's selection.
void PopUp::SelectItem(std::int16_t row) {
    Host::ItemState& s = Writable(panel, index);
    if (row >= 1 && std::size_t(row) <= s.popUpRows.size())
        s.selected = row;
}
std::int16_t PopUp::GetSelectedItem() const {
    auto* s = StateOf(panel, index);
    return s ? s->selected : 0;
}

// Negative counts become zero; existing rows keep their cell count.
void SingleSelListBox::SetTabFieldCount(std::int16_t count) {
    Writable(panel, index).tabs.resize(std::size_t(std::max<std::int16_t>(count, 0)));
}
void SingleSelListBox::SetTabFieldProperties(std::int16_t field, std::int32_t begin, std::int32_t end,
                                             Justification just, Truncation trunc, bool hasSeparator, bool status) {
    Host::ItemState& s = Writable(panel, index);
    if (field >= 1 && std::size_t(field) <= s.tabs.size()) {
        Host::TabField& f = s.tabs[std::size_t(field) - 1];
        f.begin = begin, f.end = end, f.justification = just, f.truncation = trunc;
        f.separator = hasSeparator, f.status = status;
    }
}
void SingleSelListBox::SetHeaderItemText(std::int16_t field, const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    if (field >= 1 && std::size_t(field) <= s.tabs.size())
        s.tabs[std::size_t(field) - 1].header = Utf8(text);
}
// Each new row gets one cell per tab field, and at least one cell.
void SingleSelListBox::AppendItem() {
    Host::ItemState& s = Writable(panel, index);
    s.listRows.emplace_back(std::max<std::size_t>(s.tabs.size(), 1));
}
void SingleSelListBox::InsertItem(std::int16_t row) {
    Host::ItemState& s = Writable(panel, index);
    // Row 0 or 1 inserts at the front, and any row past the end appends: with 3 rows, row 10 gives
    // position 9, which is clamped to 3.
    std::size_t at = std::clamp<std::size_t>(std::size_t(std::max<std::int16_t>(row, 1)) - 1, 0, s.listRows.size());
    s.listRows.insert(s.listRows.begin() + std::ptrdiff_t(at),
                      std::vector<std::string>(std::max<std::size_t>(s.tabs.size(), 1)));
}
// Row 0 clears everything. Otherwise the selection is dropped if its own row goes, and drops by
// one if it was after that row, so it keeps naming the same row.
void SingleSelListBox::DeleteItem(std::int16_t row) {
    Host::ItemState& s = Writable(panel, index);
    if (row == 0) {
        s.listRows.clear();
        s.selected = 0;
    } else if (row >= 1 && std::size_t(row) <= s.listRows.size()) {
        s.listRows.erase(s.listRows.begin() + row - 1);
        if (s.selected == row)
            s.selected = 0;
        else if (s.selected > row)
            --s.selected;
    }
}
std::int16_t SingleSelListBox::GetItemCount() const {
    auto* s = StateOf(panel, index);
    return s ? std::int16_t(s->listRows.size()) : 0;
}
// A field past the row's cells grows the row to hold it, so text can go to fields beyond the
// SetTabFieldCount count.
void SingleSelListBox::SetTabItemText(std::int16_t row, std::int16_t field, const GS::UniString& text) {
    Host::ItemState& s = Writable(panel, index);
    if (row < 1 || std::size_t(row) > s.listRows.size() || field < 1)
        return;
    auto& cells = s.listRows[std::size_t(row) - 1];
    if (std::size_t(field) > cells.size())
        cells.resize(std::size_t(field));
    cells[std::size_t(field) - 1] = Utf8(text);
}
GS::UniString SingleSelListBox::GetTabItemText(std::int16_t row, std::int16_t field) const {
    auto* s = StateOf(panel, index);
    if (!s || row < 1 || std::size_t(row) > s->listRows.size() || field < 1)
        return {};
    const auto& cells = s->listRows[std::size_t(row) - 1];
    return std::size_t(field) <= cells.size() ? Text(cells[std::size_t(field) - 1]) : GS::UniString();
}
// Unlike the pop-up, 0 is accepted here and clears the selection.
void SingleSelListBox::SelectItem(std::int16_t row) {
    Host::ItemState& s = Writable(panel, index);
    if (row >= 0 && std::size_t(row) <= s.listRows.size())
        s.selected = row;
}
std::int16_t SingleSelListBox::GetSelectedItem() const {
    auto* s = StateOf(panel, index);
    return s ? s->selected : 0;
}

} // namespace DG
