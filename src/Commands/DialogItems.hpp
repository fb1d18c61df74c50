#pragma once
// Observers are attached to item objects, so a dialog keeps one object per item for its whole life; typed views
// made on the spot read and set the same items.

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

} // namespace Kandelor::Commands
