#pragma once
// What a user needs to write a command line and an answers file: the commands with their ids and menus, and the
// dialogs with their items.

#include <cstdint>
#include <optional>
#include <ostream>

namespace App {

// Every command of the add-on's menus: id, menu item and name; the status (1 when the add-on cannot be loaded).
int ListCommands(std::ostream& out);

// Without an id the dialogs and palettes of the add-on's resources; with one, that dialog's items.
int ShowDialogs(std::optional<std::int32_t> dialog, std::ostream& out);

} // namespace App
