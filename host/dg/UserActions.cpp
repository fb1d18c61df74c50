#include "dg/UserActions.hpp"

#include <algorithm>
#include <cmath>

namespace Host {

namespace {
ItemState* Usable(PanelState& p, std::int16_t index, std::initializer_list<const char*> types) {
    ItemState* s = p.Item(index);
    if (s == nullptr || !s->enabled || !s->visible || !p.itemsEnabled)
        return nullptr;
    for (const char* t : types)
        if (s->type == t)
            return s;
    return nullptr;
}
} // namespace

bool UserPress(PanelState& p, std::int16_t item) {
    if (!Usable(p, item, {"button", "iconButton"}))
        return false;
    const std::int16_t outer = p.pressing;
    p.pressing = item;
    NotifyItemEvent(p, item, &DG::ButtonItemObserver::ButtonClicked);
    p.pressing = outer;
    FlushUpdates(p);
    return true;
}

bool UserType(PanelState& p, std::int16_t item, const std::string& text) {
    ItemState* s = Usable(p, item, {"textEdit"});
    if (s == nullptr)
        return false;
    std::u16string units = GS::Utf8ToUtf16(text);
    if (s->maxLength > 0 && units.size() > std::size_t(s->maxLength))
        units.resize(std::size_t(s->maxLength));
    auto notifyTextChanged = [&p, item] { NotifyItemEvent(p, item, &DG::TextEditBaseObserver::TextEditChanged); };
    if (!s->text.empty()) {
        s->text.clear();
        notifyTextChanged();
    }
    // After each character the field holds what was typed so far. Converting the whole prefix at each character would
    // make a long answer quadratic: each character's bytes are appended instead, and the whole prefix is written back
    // only after an observer has set the text itself.
    std::string typed;
    typed.reserve(text.size());
    std::uint64_t lastSet = s->textSets;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::size_t length = 1;
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size())
            length = 2;
        const std::size_t before = typed.size();
        typed += GS::Utf16ToUtf8(std::u16string_view(units).substr(i, length));
        i += length - 1;
        ItemState& field = *p.Item(item);
        if (field.textSets == lastSet && field.text.size() == before)
            field.text.append(typed, before);
        else
            field.text = typed;
        lastSet = field.textSets;
        notifyTextChanged();
    }
    return true;
}

bool UserEnterValue(PanelState& p, std::int16_t item, double value) {
    ItemState* s = Usable(p, item, {"realEdit", "lengthEdit", "posIntEdit"});
    if (s == nullptr || !std::isfinite(value))
        return false;
    if (s->type == "posIntEdit") {
        double clamped =
            std::clamp(std::round(value), double(s->posIntMin), double(std::max(s->posIntMin, s->posIntMax)));
        s->posInt = std::int32_t(clamped);
        NotifyItemEvent(p, item, &DG::PosIntEditObserver::PosIntEditChanged);
    } else {
        s->real = std::clamp(value, s->realMin, std::max(s->realMin, s->realMax));
        NotifyItemEvent(p, item, &DG::RealEditObserver::RealEditChanged);
    }
    return true;
}

bool UserCheck(PanelState& p, std::int16_t item, bool checked) {
    ItemState* s = Usable(p, item, {"checkBox"});
    if (s == nullptr)
        return false;
    if (s->checked == checked)
        return true;
    s->checked = checked;
    NotifyItemEvent(p, item, &DG::CheckItemObserver::CheckItemChanged);
    return true;
}

bool UserSelect(PanelState& p, std::int16_t item, std::int16_t row) {
    ItemState* s = Usable(p, item, {"popUp", "listBox"});
    if (s == nullptr)
        return false;
    std::size_t rows = s->type == "popUp" ? s->popUpRows.size() : s->listRows.size();
    if (row < 1 || std::size_t(row) > rows)
        return false;
    s->selected = row;
    if (s->type == "popUp")
        NotifyItemEvent(p, item, &DG::PopUpObserver::PopUpChanged);
    else
        NotifyItemEvent(p, item, &DG::ListBoxObserver::ListBoxSelectionChanged);
    return true;
}

bool UserDoubleClick(PanelState& p, std::int16_t item, std::int16_t row) {
    if (!UserSelect(p, item, row) || p.Item(item)->type != "listBox")
        return false;
    NotifyItemEvent(p, item, &DG::ListBoxObserver::ListBoxDoubleClicked);
    return true;
}

namespace {
template <class Call> bool Mouse(PanelState& p, std::int16_t item, Call call) {
    if (!Usable(p, item, {"userItem"}))
        return false;
    NotifyItem<DG::UserItemObserver>(p, item, call);
    FlushUpdates(p);
    return true;
}
DG::UserItemMouseEvent MouseEvent(DG::Item* source, DG::Point at, DG::MouseButton button) {
    DG::UserItemMouseEvent e;
    e.source = source;
    e.position = at;
    e.button = button;
    return e;
}
} // namespace

bool UserMouseDown(PanelState& p, std::int16_t item, DG::Point at, DG::MouseButton button) {
    return Mouse(p, item, [&](DG::UserItemObserver& o, DG::Item* source) {
        bool processed = false;
        o.UserItemMouseDown(MouseEvent(source, at, button), &processed);
    });
}

bool UserMouseUp(PanelState& p, std::int16_t item, DG::Point at, DG::MouseButton button) {
    return Mouse(p, item, [&](DG::UserItemObserver& o, DG::Item* source) {
        bool processed = false;
        o.UserItemMouseUp(MouseEvent(source, at, button), &processed);
    });
}

bool UserMouseMove(PanelState& p, std::int16_t item, DG::Point at) {
    return Mouse(p, item, [&](DG::UserItemObserver& o, DG::Item* source) {
        bool processed = false;
        o.UserItemMouseMoved(MouseEvent(source, at, DG::MouseButton::Left), &processed);
    });
}

bool UserMouseExit(PanelState& p, std::int16_t item) {
    return Mouse(p, item, [&](DG::UserItemObserver& o, DG::Item* source) {
        o.UserItemMouseExited(MouseEvent(source, {}, DG::MouseButton::Left));
    });
}

bool UserMouseDoubleClick(PanelState& p, std::int16_t item, DG::Point at) {
    return Mouse(p, item, [&](DG::UserItemObserver& o, DG::Item* source) {
        bool processed = false;
        o.UserItemDoubleClicked(MouseEvent(source, at, DG::MouseButton::Left), &processed);
    });
}

namespace {
template <class Observer> void Wheel(PanelState& p, std::int16_t item, DG::Point at, std::int32_t yTrack) {
    auto event = [&](DG::Item* source) {
        DG::ItemWheelTrackEvent e;
        e.source = source;
        e.position = at;
        e.yTrack = yTrack;
        return e;
    };
    NotifyItem<Observer>(p, item, [&](Observer& o, DG::Item* source) {
        bool processed = false;
        o.ItemWheelTrackEntered(event(source), &processed);
    });
    NotifyItem<Observer>(p, item, [&](Observer& o, DG::Item* source) {
        bool processed = false;
        o.ItemWheelTracked(event(source), &processed);
    });
    NotifyItem<Observer>(p, item, [&](Observer& o, DG::Item* source) {
        bool processed = false;
        o.ItemWheelTrackExited(event(source), &processed);
    });
}
} // namespace

bool UserWheel(PanelState& p, std::int16_t item, DG::Point at, std::int32_t yTrack) {
    ItemState* s = Usable(p, item, {"button", "iconButton", "realEdit", "lengthEdit", "posIntEdit", "userItem"});
    if (s == nullptr)
        return false;
    if (s->type == "button" || s->type == "iconButton")
        Wheel<DG::ButtonItemObserver>(p, item, at, yTrack);
    else if (s->type == "posIntEdit")
        Wheel<DG::PosIntEditObserver>(p, item, at, yTrack);
    else if (s->type == "userItem")
        Wheel<DG::UserItemObserver>(p, item, at, yTrack);
    else
        Wheel<DG::RealEditObserver>(p, item, at, yTrack);
    FlushUpdates(p);
    return true;
}

bool UserClose(PanelState& p) {
    if (p.kind == "modal") {
        if (!p.open)
            return false;
        p.response = DG::ModalDialog::Cancel;
        return true;
    }
    bool accepted = false;
    std::vector<DG::PanelObserver*> observers = p.observers;
    for (DG::PanelObserver* o : observers) {
        DG::PanelCloseRequestEvent e;
        e.source = p.panel;
        o->PanelCloseRequested(e, &accepted);
    }
    if (accepted)
        p.visible = false;
    return true;
}

void SendPanelOpened(PanelState& p) {
    std::vector<DG::PanelObserver*> observers = p.observers;
    for (DG::PanelObserver* o : observers) {
        DG::PanelOpenEvent e;
        e.source = p.panel;
        o->PanelOpened(e);
    }
    // The first paint: every user item gets its update.
    for (auto& item : p.items)
        if (item.type == "userItem")
            item.updatePending = true;
    FlushUpdates(p);
}

} // namespace Host
