#include "Photometry/PlanSymbolStore.hpp"

#include "AddOn/PreferenceStore.hpp"
#include "Photometry/PlanSymbolText.hpp"

namespace Kandelor::Archicad {

PlanSymbolLibrary LoadPlanSymbolLibrary() {
    PlanSymbolLibrary library;
    const std::vector<std::uint8_t> bytes = ReadPreferenceRecord(PlanSymbolPreferenceTag);
    if (!bytes.empty())
        ParsePlanSymbolLibrary(std::string(bytes.begin(), bytes.end()), library); // unreadable: stays new
    return library;
}

bool StorePlanSymbolLibrary(const PlanSymbolLibrary& library) {
    const std::string text = WritePlanSymbolLibrary(library);
    return WritePreferenceRecord(PlanSymbolPreferenceTag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Kandelor::Archicad
