#pragma once
// Observers are attached to item objects, so a dialog keeps one object per item for its whole life; typed views
// made on the spot read and set the same items.

#include "AddOn/AddOnMain.hpp"

#include "api/DG.hpp"

#include <memory>
#include <vector>

namespace Kandelor::Commands {

inline std::vector<std::unique_ptr<DG::Item>> BindAllItems(const DG::Panel& panel) {
    std::vector<std::unique_ptr<DG::Item>> items;
    for (std::int16_t index = 1; index <= panel.GetItemCount(); ++index)
        items.push_back(std::make_unique<DG::Item>(panel, index));
    return items;
}

// The start every dialog of the add-on shares: the dark-mode header icon, the dialog observing itself and all its
// items. The destructor calls UnbindDialog.
template <class Dialog> void ObserveDialog(Dialog& dialog) {
    ApplyDarkModeHeaderIcon(dialog);
    dialog.Attach(static_cast<DG::PanelObserver&>(dialog));
    dialog.AttachToAllItems(dialog);
}

// ObserveDialog for a dialog that keeps one object per item (BindAllItems).
template <class Dialog> std::vector<std::unique_ptr<DG::Item>> BindDialog(Dialog& dialog) {
    std::vector<std::unique_ptr<DG::Item>> items = BindAllItems(dialog);
    ObserveDialog(dialog);
    return items;
}

template <class Dialog> void UnbindDialog(Dialog& dialog) {
    dialog.DetachFromAllItems(dialog);
    dialog.Detach(static_cast<DG::PanelObserver&>(dialog));
}

} // namespace Kandelor::Commands
