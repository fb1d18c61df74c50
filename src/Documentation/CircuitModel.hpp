#pragma once
// The circuits of one storey as the circuits dialog edits them before anything is written: one row per luminaire
// and one per wall switch, the rules for circuit names, and how a switch plate is rebuilt when a key of a circuit
// is added to it or taken from it.

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SwitchObjects.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct SwitchPlate {
    std::int32_t iBoxSize = 1;   // 2: two rows of positions; anything else one row
    std::int32_t iTypePlate = 1; // positions per row: 1, 2, 3; 4 means 1 and 5 means 2
    std::array<SwitchModule, 6> modules;
};

struct CircuitLuminaire {
    std::vector<Simulation::Point2D> points; // one point, or the two ends of a linear luminaire
    std::string circuit;
    bool selected = false;
    bool hasCircuitParameter = false;
    bool changed = false;
};

struct CircuitSwitch {
    Simulation::Point2D position;
    SwitchPlate plate;
    bool selected = false;
    bool changed = false;
};

// Row i of each list stays tied to the i-th element read; rows are never added, removed or reordered.
struct CircuitAssignments {
    std::vector<CircuitLuminaire> luminaires;
    std::vector<CircuitSwitch> switches;
};

struct CircuitSummary {
    std::string name;
    std::int32_t luminaires = 0;
    std::int32_t switches = 0;
};

inline constexpr std::int32_t kKeyModule = 4;
inline constexpr std::int32_t kEmptyModule = 1;

std::string TrimSpaces(const std::string& text);
// Natural order of circuit names: digit runs by value, other bytes as signed chars.
bool NaturalLess(const std::string& a, const std::string& b);
std::vector<std::int32_t> SwitchModuleSlots(std::int32_t boxSize, std::int32_t plateType);
struct PlateShape {
    std::int32_t boxSize = 1;
    std::int32_t plateType = 1;
};
PlateShape PlateForModules(std::int32_t boxSize, std::int32_t plateType, std::int32_t n);
std::vector<std::string> SwitchCircuits(const SwitchPlate& plate);
std::int32_t OtherModuleCount(const SwitchPlate& plate);
bool CheckSwitchPlate(const SwitchPlate& current, const std::vector<std::string>& circuits, SwitchPlate& newPlate,
                      std::string& message);
std::int32_t AssignCircuitToSelected(CircuitAssignments& assignments, const std::string& name);
bool AddCircuitToSelectedSwitches(CircuitAssignments& assignments, const std::string& name, std::int32_t& count,
                                  std::string& message);
std::int32_t RemoveCircuitFromSelectedSwitches(CircuitAssignments& assignments, const std::string& name);
std::vector<CircuitSummary> SummarizeCircuits(const CircuitAssignments& assignments);
std::string SuggestCircuitName(const CircuitAssignments& assignments);

} // namespace Kandelor::Commands
