#pragma once
// The host's dialog manager: panels built from dialog resources, their items, and observers called as the real
// dialog manager calls them. Modal dialogs, alerts and file dialogs are answered by the scripted user (see
// host/README.md); palettes are driven by the host and by tests through the DG fixture.

#include "api/FileTypes.hpp"
#include "api/Folders.hpp"
#include "api/GSGuid.hpp"
#include "api/GSUniString.hpp"
#include "api/Resources.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Host {
struct PanelState;
}

namespace DG {

// Asked anew at each use.
bool IsDarkMode();

struct Icon {
    GSResModule module = InvalidResModule;
    std::int16_t id = 0;
    friend bool operator==(const Icon&, const Icon&) = default;
};

struct Point {
    double x = 0.0, y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Panel;
class Item;
class ButtonItem;

class ItemObserver {
public:
    virtual ~ItemObserver() = default;
};

struct ItemEvent {
    Item* source = nullptr;
    Item* GetSource() const { return source; }
};
struct ButtonClickEvent : ItemEvent {};
struct CheckItemChangeEvent : ItemEvent {};
struct RealEditChangeEvent : ItemEvent {};
struct PosIntEditChangeEvent : ItemEvent {};
struct PopUpChangeEvent : ItemEvent {};
struct TextEditChangeEvent : ItemEvent {};
struct ListBoxSelectionEvent : ItemEvent {};
struct ListBoxDoubleClickEvent : ItemEvent {};
struct UserItemUpdateEvent : ItemEvent {};

enum class MouseButton { Left, Right, Wheel };

// Mouse events of user items; the position is relative to the item's top-left corner, in pixels.
struct UserItemMouseEvent : ItemEvent {
    Point position;
    MouseButton button = MouseButton::Left;
    Point GetPosition() const { return position; }
    bool IsLeftButton() const { return button == MouseButton::Left; }
    bool IsRightButton() const { return button == MouseButton::Right; }
    bool IsWheelButton() const { return button == MouseButton::Wheel; }
};
using UserItemMouseDownEvent = UserItemMouseEvent;
using UserItemMouseUpEvent = UserItemMouseEvent;
using UserItemMouseMoveEvent = UserItemMouseEvent;
using UserItemMouseExitEvent = UserItemMouseEvent;
using UserItemDoubleClickEvent = UserItemMouseEvent;

// The mouse wheel over an item: entered, one step (vertical track value, its sign the direction), exited.
struct ItemWheelTrackEvent : ItemEvent {
    Point position;
    std::int32_t xTrack = 0;
    std::int32_t yTrack = 0;
    std::int32_t GetYTrackValue() const { return yTrack; }
    Point GetPosition() const { return position; }
};

struct PanelEvent {
    Panel* source = nullptr;
    Panel* GetSource() const { return source; }
};
struct PanelOpenEvent : PanelEvent {};
struct PanelCloseRequestEvent : PanelEvent {};
struct PanelCloseEvent : PanelEvent {
    bool accepted = false;
};

class PanelObserver {
public:
    virtual ~PanelObserver() = default;
    virtual void PanelOpened(const PanelOpenEvent&) {}
    virtual void PanelCloseRequested(const PanelCloseRequestEvent&, bool* /*accepted*/) {}
    virtual void PanelClosed(const PanelCloseEvent&) {}
};

class ButtonItemObserver : public virtual ItemObserver {
public:
    virtual void ButtonClicked(const ButtonClickEvent&) {}
    virtual void ItemWheelTrackEntered(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTracked(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTrackExited(const ItemWheelTrackEvent&, bool* /*processed*/) {}
};
class CheckItemObserver : public virtual ItemObserver {
public:
    virtual void CheckItemChanged(const CheckItemChangeEvent&) {}
};
class RealEditObserver : public virtual ItemObserver {
public:
    virtual void RealEditChanged(const RealEditChangeEvent&) {}
    virtual void ItemWheelTrackEntered(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTracked(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTrackExited(const ItemWheelTrackEvent&, bool* /*processed*/) {}
};
class PosIntEditObserver : public virtual ItemObserver {
public:
    virtual void PosIntEditChanged(const PosIntEditChangeEvent&) {}
    virtual void ItemWheelTrackEntered(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTracked(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTrackExited(const ItemWheelTrackEvent&, bool* /*processed*/) {}
};
class PopUpObserver : public virtual ItemObserver {
public:
    virtual void PopUpChanged(const PopUpChangeEvent&) {}
};
class TextEditBaseObserver : public virtual ItemObserver {
public:
    virtual void TextEditChanged(const TextEditChangeEvent&) {}
};
class ListBoxObserver : public virtual ItemObserver {
public:
    virtual void ListBoxSelectionChanged(const ListBoxSelectionEvent&) {}
    virtual void ListBoxDoubleClicked(const ListBoxDoubleClickEvent&) {}
};
class UserItemObserver : public virtual ItemObserver {
public:
    virtual void UserItemUpdate(const UserItemUpdateEvent&) {}
    virtual void UserItemMouseDown(const UserItemMouseDownEvent&, bool* /*processed*/) {}
    virtual void UserItemMouseUp(const UserItemMouseUpEvent&, bool* /*processed*/) {}
    virtual void UserItemMouseMoved(const UserItemMouseMoveEvent&, bool* /*processed*/) {}
    virtual void UserItemMouseExited(const UserItemMouseExitEvent&) {}
    virtual void UserItemDoubleClicked(const UserItemDoubleClickEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTrackEntered(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTracked(const ItemWheelTrackEvent&, bool* /*processed*/) {}
    virtual void ItemWheelTrackExited(const ItemWheelTrackEvent&, bool* /*processed*/) {}
};

// Attaches the observer it is part of to every item of a panel (as each kind of observer it implements).
class CompoundItemObserver : public virtual ItemObserver {
public:
    void AttachToAllItems(const Panel& panel);
    void DetachFromAllItems(const Panel& panel);
};

// An item of a panel, addressed by its index in the panel's resource (from 1). Item objects are views: the item's
// state lives in the panel; several objects may stand for one item.
class Item {
public:
    Item(const Panel& panel, std::int16_t index);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    std::int16_t GetId() const { return index; }
    Panel* GetPanel() const { return panel; }
    bool IsValid() const; // the panel has an item of this index

    void Enable();
    void Disable();
    void SetStatus(bool enabled);
    bool IsEnabled() const;
    void Show();
    void Hide();
    void SetVisibility(bool visible);
    bool IsVisible() const;
    void SetTooltip(const GS::UniString& text);
    GS::UniString GetTooltip() const;
    Rect GetRect() const;
    void SetRect(const Rect& rect);
    void Move(std::int32_t dx, std::int32_t dy);
    // A user item asks for an update event, which comes after the current event has been handled.
    void Redraw();

    void Attach(ItemObserver& observer);
    void Detach(ItemObserver& observer);
    const std::vector<ItemObserver*>& Observers() const { return observers; }

protected:
    Panel* panel;
    std::int16_t index;
    std::vector<ItemObserver*> observers;
};

class ButtonItem : public Item {
public:
    using Item::Item;
};
class Button : public ButtonItem {
public:
    using ButtonItem::ButtonItem;
    void SetText(const GS::UniString& text);
    GS::UniString GetText() const;
};
class IconButton : public ButtonItem {
public:
    using ButtonItem::ButtonItem;
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
};
class IconItem : public Item {
public:
    using Item::Item;
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
};
class StaticText : public Item {
public:
    using Item::Item;
    void SetText(const GS::UniString& text);
    GS::UniString GetText() const;
};
using LeftText = StaticText;
using CenterText = StaticText;
class GroupBox : public StaticText {
public:
    using StaticText::StaticText;
};
class Separator : public Item {
public:
    using Item::Item;
};
class CheckBox : public Item {
public:
    using Item::Item;
    void Check() { SetState(true); }
    void Uncheck() { SetState(false); }
    void SetState(bool checked);
    bool IsChecked() const;
};
class TextEdit : public Item {
public:
    using Item::Item;
    void SetText(const GS::UniString& text);
    GS::UniString GetText() const;
};
class RealEdit : public Item {
public:
    using Item::Item;
    void SetValue(double value); // limited to the range
    double GetValue() const;
    void SetMin(double value);
    void SetMax(double value);
};
using LengthEdit = RealEdit;
class PosIntEdit : public Item {
public:
    using Item::Item;
    void SetValue(std::int32_t value); // limited to the range
    std::int32_t GetValue() const;
    void SetMin(std::int32_t value);
    void SetMax(std::int32_t value);
};

// Pop-up and list rows are numbered from 1; 0 means "none" for selections.
class PopUp : public Item {
public:
    using Item::Item;
    void AppendItem();
    void DeleteItem(std::int16_t row); // 0 deletes every row
    void SetItemText(std::int16_t row, const GS::UniString& text);
    GS::UniString GetItemText(std::int16_t row) const;
    std::int16_t GetItemCount() const;
    void SelectItem(std::int16_t row);
    std::int16_t GetSelectedItem() const;
};

class SingleSelListBox : public Item {
public:
    using Item::Item;
    enum Justification { Left = 0, Center = 256, Right = 512 };
    enum Truncation { NoTruncate = 0, EndTruncate = 4096 };
    void SetTabFieldCount(std::int16_t count);
    void SetTabFieldProperties(std::int16_t field, std::int32_t begin, std::int32_t end, Justification just,
                               Truncation trunc, bool hasSeparator = false, bool status = true);
    void SetHeaderItemText(std::int16_t field, const GS::UniString& text);
    void AppendItem();
    void InsertItem(std::int16_t row);
    void DeleteItem(std::int16_t row); // 0 deletes every row
    std::int16_t GetItemCount() const;
    void SetTabItemText(std::int16_t row, std::int16_t field, const GS::UniString& text);
    GS::UniString GetTabItemText(std::int16_t row, std::int16_t field) const;
    void SelectItem(std::int16_t row);
    std::int16_t GetSelectedItem() const;
};

class UserItem : public Item {
public:
    using Item::Item;
};

class Panel {
public:
    // Builds the panel from dialog resource resId of the module; an unknown resource gives a panel without items.
    Panel(GSResModule module, GSResID resId);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    GSResID GetResourceId() const;
    std::int16_t GetItemCount() const;
    void SetTitle(const GS::UniString& title);
    GS::UniString GetTitle() const;
    std::int32_t GetClientWidth() const;
    std::int32_t GetClientHeight() const;
    void SetClientSize(std::int32_t width, std::int32_t height);

    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);

    Host::PanelState& State() const { return *state; }

private:
    std::unique_ptr<Host::PanelState> state;
};

class Palette : public Panel {
public:
    static constexpr std::int16_t DefaultPosition = -32768;
    Palette(GSResModule module, GSResID resId, const GS::Guid& guid);
    ~Palette() override;

    const GS::Guid& GetGuid() const { return guid; }
    void BeginEventProcessing();
    void EndEventProcessing();
    void Show(std::int16_t position = DefaultPosition);
    void Hide();
    bool IsVisible() const;
    void BringToFront();
    void EnableItems();
    void DisableItems();

private:
    GS::Guid guid;
};

class ModalDialog : public Panel {
public:
    enum ModalResponse { Accept = 1, Cancel = 2 };
    ModalDialog(GSResModule module, GSResID resId);
    // Runs the dialog with the scripted user; true when it was closed with Accept.
    bool Invoke();
    void PostCloseRequest(ModalResponse response);
};

// Open-file and folder dialogs, answered by the scripted user (unscripted: cancelled).
class FileDialog {
public:
    enum Type { OpenFile, OpenFolder };
    explicit FileDialog(Type type) : type(type) {}
    void SetTitle(const GS::UniString& text) { title = text; }
    void AddFilter(const GS::UniString& description) { filters.push_back(description); }
    // A filter on a type of the file-type manager: the scripted user's answer must have the type's extension.
    void AddFilter(FTM::TypeID fileType, const GS::UniString& description) {
        filters.push_back(description);
        filterTypes.push_back(fileType);
    }
    void SetFolder(const IO::Location& folder) { start = folder; }
    bool Invoke();
    IO::Location GetSelectedFile() const { return selected; }
    IO::Location GetSelectedFolder() const { return selected; }

private:
    Type type;
    GS::UniString title;
    std::vector<GS::UniString> filters;
    std::vector<FTM::TypeID> filterTypes;
    IO::Location start;
    IO::Location selected;
};

} // namespace DG

// An alert of the dialog manager; returns the number of the pressed button (1..3). type: -1 note, -2 caution,
// -3 stop. Answered by the scripted user; unscripted, button 1.
std::int16_t DGAlert(std::int16_t type, const GS::UniString& title, const GS::UniString& largeText,
                     const GS::UniString& smallText, const GS::UniString& button1 = "",
                     const GS::UniString& button2 = "", const GS::UniString& button3 = "");
