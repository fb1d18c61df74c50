#include "AddOn/GuidText.hpp"

#include "LibraryParts/ParameterLists.hpp"

namespace Kandelor::Archicad {

std::string GuidText(const API_Guid& guid) {
    return ToUtf8(guid.ToUniString());
}

std::string GuidToUtf8(const API_Guid& guid) {
    return GuidText(guid);
}

} // namespace Kandelor::Archicad
