#pragma once

// The luminaire parameter contract, version 7: the 55 parameters that carry a luminaire's photometry and settings
// inside its library part.

#include "Photometry/ContractParameter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <string>
#include <vector>

namespace Kandelor::Photometry {

// The 55 parameters in contract order. Empty, with the reason in *error when given, when the photometry's candela
// table does not hold one value per horizontal and vertical angle: the contract would declare a table it does not
// hold.
std::vector<ContractParameter> WriteContractParameters(const IesPhotometry& photometry,
                                                       const LuminaireSettings& settings, std::string* error = nullptr);

// The rows of kdIesKeywords: "[KEY] value" lines of at most 255 bytes, continued with "[MORE] " lines; header lines
// that are not keywords follow as the key OTHER.
std::vector<std::string> KeywordLines(const IesPhotometry& photometry);
void AppendKeywordLines(std::vector<std::string>& lines, const std::string& key, const std::string& value);

} // namespace Kandelor::Photometry
