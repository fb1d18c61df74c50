#pragma once

// Manufacturer, catalog code, description, lamp and Ra of a luminaire, kept in the IES keywords.

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <string>
#include <string_view>

namespace Kandelor::Photometry {

LuminaireIdentification IdentificationFromKeywords(const IesPhotometry& photometry);
void ApplyIdentification(const LuminaireIdentification& identification, IesPhotometry& photometry);
double ColourRenderingFromRaKeyword(const IesPhotometry& photometry);
double ColourRenderingFromKeywords(const IesPhotometry& photometry);
std::string TrimText(std::string_view text);
bool IsRaKeyword(std::string_view name);

} // namespace Kandelor::Photometry
