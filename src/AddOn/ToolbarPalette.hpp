#pragma once
// The toolbar palette: one icon button per menu command, registered with the host's palette protocol.

#include "api/DG.hpp"
#include "api/Palettes.hpp"

#include <array>
#include <cstdint>

namespace Kandelor {

struct ToolbarButtonRow {
    std::uint16_t item = 0;
    std::uint16_t commandId = 0;
    std::uint16_t iconId = 0; // light mode; dark mode shows iconId + 100
};

extern const std::array<ToolbarButtonRow, 18> ToolbarButtonTable;

void ShowToolbarPalette();
void ToggleToolbarPalette(); // command 32523
GSErrCode RegisterToolbarPalette();
void UnregisterToolbarPalette();
std::int32_t ToolbarPaletteReference();
GSErrCode ToolbarPaletteControl(std::int32_t reference, API_PaletteMessageID message, std::intptr_t parameter);

// The host's palette messages as both palettes answer them: `palette` is the instance (null before the first
// showing), `hiddenByHost` remembers a hide the host asked for, `show` builds or shows the palette.
void AnswerPaletteMessage(DG::Palette* palette, bool& hiddenByHost, void (*show)(), API_PaletteMessageID message,
                          std::intptr_t parameter);

} // namespace Kandelor
