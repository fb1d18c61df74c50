#pragma once
// The online catalog palette: open a catalog from a web address or a folder, filter its products, preview one, and
// make it the luminaire of the Lamp tool.
#include "Catalog/CatalogProduct.hpp"

#include "api/Errors.hpp"
#include "api/Palettes.hpp"

#include <cstdint>
#include <string>

namespace Kandelor::Commands {

GSErrCode RegisterCatalogPalette();
void UnregisterCatalogPalette();
void ToggleCatalogPalette();
void ShowCatalogPalette();
std::int32_t CatalogPaletteReference();
GSErrCode CatalogPaletteCallback(std::int32_t reference, API_PaletteMessageID message, std::intptr_t parameter);

std::string ProductStateText(int state);
// The palette's status line after a catalog's index was read.
std::string LoadedStatusText(const std::string& prefix, const Catalog::CatalogIndex& index, size_t manufacturers,
                             size_t installed);
// The product panel's text of Part-defined lines; state as ProductStateText takes it.
std::string ProductPreviewLines(const Catalog::Product& product, int state);

} // namespace Kandelor::Commands
