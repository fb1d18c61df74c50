#pragma once

// The identity of a luminaire type: luminaires are of one type exactly when their keys are equal byte for byte.

#include <string>
#include <string_view>

namespace Kandelor::Photometry {

std::string NormalizeKeyText(std::string_view text);
std::string LuminaireTypeKey(std::string_view catalogCode, std::string_view description, std::string_view lamp,
                             std::string_view iesFileName);

} // namespace Kandelor::Photometry
