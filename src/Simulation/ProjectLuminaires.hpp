#pragma once
// The add-on's luminaires placed in the project: the switched-on ones with their photometry for a calculation
// (linear ones as pieces), and a light list with plan positions and circuits for the documentation commands.

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SimulationRecords.hpp"

#include "api/GSGuid.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct CircuitLuminaire {
    API_Guid guid;
    std::int16_t storey = 0;
    bool linear = false;
    std::vector<Simulation::Point2D> points; // placement point, or first and last path point in plan
    std::string circuit;
    bool hasCircuit = false;
};

// luminaireGuids receives every add-on luminaire of the storeys, on or off, readable or not.
std::vector<Simulation::Luminaire> CollectLuminaires(const std::set<short>& storeys, std::set<API_Guid>& luminaireGuids,
                                                     std::vector<std::string>& log);
std::vector<CircuitLuminaire> CollectCircuitLuminaires(const std::set<short>& storeys);

} // namespace Kandelor::Archicad
