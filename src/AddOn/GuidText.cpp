#include "AddOn/GuidText.hpp"

namespace Kandelor::Archicad {

std::string GuidText(const API_Guid& guid) {
    return guid.ToUniString().ToCStr(GS::CC_UTF8);
}

std::string GuidToUtf8(const API_Guid& guid) {
    return GuidText(guid);
}

} // namespace Kandelor::Archicad
