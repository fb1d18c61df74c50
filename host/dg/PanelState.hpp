#pragma once
// The dialog manager's state of one panel: its resource, the state of each item, the item objects and observers
// attached, and whether it is shown.

#include "api/DG.hpp"
#include "api/HostValue.hpp"

#include <limits>
#include <string>
#include <vector>

namespace Host {

struct TabField {
    std::int32_t begin = 0, end = 0;
    std::int32_t justification = 0, truncation = 0;
    bool separator = false, status = true;
    std::string header;
};

// One drawing operation of a user item's last update.
struct DrawOp {
    enum Kind { Color, Width, MoveTo, LineTo, Image } kind = MoveTo;
    double x = 0.0, y = 0.0; // position; Width: x is the width
    std::uint8_t r = 0, g = 0, b = 0;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::vector<std::uint8_t> imageBytes; // B, G, R, A, rows from the bottom
};

struct ItemState {
    std::string type; // resource item type: button, iconButton, icon, text, groupBox, separator, checkBox,
                      // textEdit, realEdit, lengthEdit, posIntEdit, popUp, listBox, userItem
    DG::Rect rect;
    std::string text;
    std::int16_t icon = 0;
    std::string tooltip;
    bool enabled = true;
    bool visible = true;
    double real = 0.0;
    double realMin = -std::numeric_limits<double>::max();
    double realMax = std::numeric_limits<double>::max();
    std::int32_t posInt = 1;
    std::int32_t posIntMin = 1;
    std::int32_t posIntMax = std::numeric_limits<std::int32_t>::max();
    bool checked = false;
    std::int32_t maxLength = 0; // text edits; 0 = no limit
    std::uint64_t textSets = 0; // how often the add-on set the text: typing appends to it only while it did not
    std::vector<std::string> popUpRows;
    std::vector<std::vector<std::string>> listRows;
    std::vector<TabField> tabs;
    std::int16_t selected = 0;
    int redraws = 0;
    bool updatePending = false;  // user items: a redraw asked for, update not sent yet
    std::vector<DrawOp> drawing; // user items: what the last update drew
    int updates = 0;
};

// Item changes left before one throws std::bad_alloc (-1: never); armed by tests.
int& ItemChangesBeforeThrow();

struct PanelState {
    DG::Panel* panel = nullptr;
    GSResID resId = 0;
    bool resourceFound = false;
    std::string name;
    std::string kind; // "modal", "palette"
    std::string title;
    std::int32_t width = 0, height = 0;
    std::int16_t defaultButton = 1;
    std::int16_t cancelButton = 2;
    std::vector<ItemState> items; // index 0 is item 1
    std::vector<DG::Item*> itemObjects;
    std::vector<DG::PanelObserver*> observers;
    // Palettes
    GS::Guid guid;
    bool visible = false;
    bool processingEvents = false;
    bool itemsEnabled = true;
    int showCalls = 0;
    int bringToFrontCalls = 0;
    std::int16_t lastShowPosition = 0;
    // Modal dialogs
    bool open = false;
    int response = 0;          // DG::ModalDialog::ModalResponse once a close was requested
    std::int16_t pressing = 0; // the button whose click is being handled (a dialog it opens is nested in it)

    ItemState* Item(std::int16_t index) {
        return index >= 1 && std::size_t(index) <= items.size() ? &items[std::size_t(index) - 1] : nullptr;
    }
};

// Sends the update events of the panel's user items that asked for a redraw (the host does this after each event).
void FlushUpdates(PanelState& panel);

// Every panel alive, in creation order.
std::vector<PanelState*>& LivePanels();

// Builds the panel state from the dialog resource.
void LoadPanelResource(PanelState& state, GSResModule module, GSResID resId);

// The checks every dialog resource of the add-on must pass (header icon rule for modal dialogs, item kinds,
// rectangles, the notes below); empty when it passes.
std::string CheckDialogResource(const Value& dialog);

// A dialog resource may note, for the answers files, what the command does with its items: "rows" (a pop-up's
// rows, as the command fills them), "shownWhenChecked" (an item shown only while that check box is ticked) and
// "opens" (the dialog a button opens). Where the panel as the command left it says otherwise, one line each.
std::vector<std::string> ResourceNotesDisagreements(const PanelState& panel);

// Calls fn(observer) for every observer of every item object of the item that has the observer's kind.
template <class Observer, class Fn> void NotifyItem(PanelState& state, std::int16_t index, Fn fn) {
    std::vector<DG::Item*> objects;
    for (DG::Item* item : state.itemObjects)
        if (item->GetId() == index)
            objects.push_back(item);
    for (DG::Item* item : objects) {
        std::vector<DG::ItemObserver*> observers = item->Observers();
        for (DG::ItemObserver* o : observers)
            if (auto* typed = dynamic_cast<Observer*>(o))
                fn(*typed, item);
    }
}

// NotifyItem for an event that carries only its source: handler, e.g. &DG::ButtonItemObserver::ButtonClicked.
template <class Observer, class Event>
void NotifyItemEvent(PanelState& state, std::int16_t index, void (Observer::*handler)(const Event&)) {
    NotifyItem<Observer>(state, index, [handler](Observer& o, DG::Item* source) {
        Event e;
        e.source = source;
        (o.*handler)(e);
    });
}

} // namespace Host
