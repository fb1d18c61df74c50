/*
 * Reads the layer of each luminaire's element from its GUID text. A luminaire whose text does not
 * parse, or whose element cannot be read, adds nothing, so the result can be shorter than the
 * input.
 */
#include "Commands/LuminaireLayers.hpp"

#include "Simulation/SimulationRecords.hpp"

#include "api/GSGuid.hpp"

namespace Kandelor::Commands {

std::vector<API_AttributeIndex> LuminaireLayers(const std::vector<Simulation::Luminaire>& luminaires) {
    std::vector<API_AttributeIndex> layers;
    for (const Simulation::Luminaire& luminaire : luminaires) {
        std::optional<GS::Guid> guid = GS::ParseGuid(luminaire.guidText);
        if (!guid)
            continue;
        API_Element element{};
        element.header.guid = *guid;
        if (HostGetElement(&element) == NoError)
            layers.push_back(element.header.layer);
    }
    return layers;
}

} // namespace Kandelor::Commands
