#pragma once
// The add-on's entry points and start-up: what it does at each of the four calls of the host, the identities of
// its two palettes, the light or dark copies of its menu resources and the dark header icon of its dialogs.

#include "api/AddOnEntry.hpp"
#include "api/DG.hpp"

#include <cstdint>

namespace Kandelor {

API_AddonType CheckEnvironment(API_EnvirParams* envir);
GSErrCode RegisterInterface();
GSErrCode Initialize();
GSErrCode FreeData();

// 1000 in dark mode (the menu copies 33530-33536), else 0; asked anew at each use.
std::int16_t DarkModeResourceOffset();

// In dark mode, the panel's last item (its header picture) shows icon 10203.
void ApplyDarkModeHeaderIcon(DG::Panel& panel);

const GS::Guid& CatalogPaletteGuid();
const GS::Guid& ToolbarPaletteGuid();
// The host's reference number of a palette: the wrap-around sum of the GUID's four little-endian 32-bit words.
std::int32_t PaletteReference(const GS::Guid& guid);

} // namespace Kandelor
