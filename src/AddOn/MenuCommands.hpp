#pragma once
// The menu table and the command dispatcher: every menu item and toolbar button ends in DispatchCommand.

#include "api/Menus.hpp"

#include <array>
#include <cstdint>

namespace Kandelor {

struct MenuCommandRow {
    std::uint16_t menuResId = 0;
    std::uint16_t itemCount = 0;
    std::array<std::uint16_t, 8> commandIds{};
};

// In registration order.
extern const std::array<MenuCommandRow, 7> MenuCommandTable;

// The command of a menu item: dark-mode ids (+1000) are folded back; 0 for an unknown menu or an item outside
// 1..item count.
std::int16_t MenuCommandId(std::int32_t menuResId, std::int32_t itemIndex);

// The host's menu callback; always returns 0.
GSErrCode MenuCommandHandler(const API_MenuParams* params);

using CommandFunction = void (*)();
// The function that runs a command id; nullptr for 0 and every id without a command.
CommandFunction CommandFunctionFor(std::int16_t commandId);

// Runs the command of the id; nothing for an id without a command.
void DispatchCommand(std::int16_t commandId);

} // namespace Kandelor
