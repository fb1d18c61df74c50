/*
 * Reads Zones from the host into ProjectZone records: plan outline with holes, storey, absolute
 * floor level, height and the outer ring's bounding box. ReadZone fetches one element and its
 * polygon memo, and ReadZoneRings turns the memo's coordinates and ring ends into rings.
 * ReadAllZones applies ReadZone to every Zone of the project and drops failures silently.
 * ZonesForCalculation applies it to the selected Zones, or to the current storey's Zones when none
 * is selected, and logs each rejection.
 */
#include "Simulation/ProjectZones.hpp"

#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "Simulation/SimulationRecords.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/Memory.hpp"
#include "api/Selection.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Archicad {

namespace {

// Any non-finite or out-of-range coordinate fails the whole polygon. The first ring becomes the
// outer ring and every later ring a hole. With fewer than two ring ends, no ring is read and the
// outer ring stays empty.
bool ReadZoneRings(const Host::Value& polygon, ProjectZone& zone) {
    const Host::Value& coords = polygon["coords"];
    const Host::Value& pends = polygon["pends"];
    if (!coords.IsArray() || !pends.IsArray())
        return false;
    const std::int64_t count = std::int64_t(coords.Size());
    for (size_t k = 1; k < pends.Size(); ++k) {
        // Clamping keeps both ends inside the coordinate list. Example: ends 0, 5, 9 give ring 1
        // from coordinates 1 to 4 (At 0 to 3), skipping 5, and ring 2 from 6 to 8. When the ends
        // fall out of order, the ring comes out empty.
        const std::int64_t from = std::clamp<std::int64_t>(pends.At(k - 1).AsInt(), 0, count);
        const std::int64_t to = std::clamp<std::int64_t>(pends.At(k).AsInt(), 0, count);
        std::vector<Simulation::Point2D> ring;
        // Coordinates from + 1 .. to, 1-based; the last repeats the ring's first point.
        for (std::int64_t i = from + 1; i < to; ++i) {
            const Host::Value& c = coords.At(size_t(i - 1));
            const double x = c.At(0).AsNumber(), y = c.At(1).AsNumber();
            if (!std::isfinite(x) || !std::isfinite(y) ||
                std::max(std::abs(x), std::abs(y)) > Simulation::kMaxModelCoordinate)
                return false;
            ring.push_back({x, y});
        }
        if (k == 1)
            zone.outline.outer = std::move(ring);
        else
            zone.outline.holes.push_back(std::move(ring));
    }
    return true;
}

} // namespace

bool ReadZone(const API_Guid& guid, ProjectZone& zone) {
    try {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError || element.header.typeID != API_ZoneID)
            return false;
        API_ElementMemo memo;
        // The memo is disposed on the failure path as well.
        if (HostGetElementMemo(guid, &memo, APIMemoMask_Polygon) != NoError) {
            HostDisposeElementMemo(&memo);
            return false;
        }
        // The polygon is taken out before the memo is disposed.
        const Host::Value polygon = memo.parts["polygon"];
        HostDisposeElementMemo(&memo);
        // Fields are filled before the checks below, so a false return can leave the zone partly
        // written.
        zone.guid = guid;
        const API_ZoneType fields = ElementFields::GetZone(element);
        zone.name = GS::UniString(fields.name.empty() ? fields.number : fields.name, GS::CC_UTF8);
        zone.storey = element.header.floorInd;
        zone.floorLevel = StoreyElevation(zone.storey) + fields.baseOffset;
        zone.height = fields.height;
        // A degenerate outline, or a non-finite level or height, rejects the Zone.
        if (!ReadZoneRings(polygon, zone) || zone.outline.outer.size() < 3)
            return false;
        if (!std::isfinite(zone.floorLevel) || !std::isfinite(zone.height))
            return false;
        // The box covers the outer ring only, since holes lie inside it.
        zone.minX = zone.maxX = zone.outline.outer.front().x;
        zone.minY = zone.maxY = zone.outline.outer.front().y;
        for (const Simulation::Point2D& p : zone.outline.outer) {
            zone.minX = std::min(zone.minX, p.x), zone.maxX = std::max(zone.maxX, p.x);
            zone.minY = std::min(zone.minY, p.y), zone.maxY = std::max(zone.maxY, p.y);
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<ProjectZone> ReadAllZones() {
    std::vector<ProjectZone> zones;
    std::vector<API_Guid> guids;
    // If the list cannot be read, no Zones are returned.
    if (HostGetElementList(API_ZoneID, &guids) != NoError)
        return zones;
    for (const API_Guid& guid : guids) {
        ProjectZone zone;
        if (ReadZone(guid, zone))
            zones.push_back(std::move(zone));
    }
    return zones;
}

std::vector<API_Guid> SelectedZoneGuids() {
    std::vector<API_Guid> guids;
    for (const API_Element& element : Archicad::SelectedElements())
        if (element.header.typeID == API_ZoneID)
            guids.push_back(element.header.guid);
    return guids;
}

std::vector<ProjectZone> ZonesForCalculation(std::vector<std::string>& log) {
    std::vector<ProjectZone> zones;
    try {
        std::vector<API_Guid> guids = SelectedZoneGuids();
        if (guids.empty()) {
            // The status of this call is not checked; the log reports how many guids it returned.
            HostGetElementList(API_ZoneID, &guids, APIFilt_OnActFloor);
            log.push_back("nenhuma Zona selecionada: calculando todas as " + std::to_string(guids.size()) +
                          " do pavimento atual");
        }
        for (const API_Guid& guid : guids) {
            ProjectZone zone;
            if (ReadZone(guid, zone))
                zones.push_back(std::move(zone));
            else
                log.push_back("zona " + GuidToUtf8(guid) + " ignorada: poligono nao lido");
        }
    } catch (...) {
        log.push_back("zonas: erro interno na leitura");
    }
    return zones;
}

} // namespace Kandelor::Archicad
