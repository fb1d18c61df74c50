#pragma once

// The UGR observer: a small library part whose placed Objects mark where a person sits or stands and where they
// look (the object's X axis); the command that arms the Object tool with it; the reader of placed observers.

#include "Photometry/ContractParameter.hpp"

#include "api/Errors.hpp"
#include "api/GSGuid.hpp"
#include "api/ParameterList.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

struct UgrObserver {
    double x = 0.0; // plan position, metres
    double y = 0.0;
    double eyeZ = 0.0; // absolute eye height, metres
    double dirX = 1.0; // unit viewing direction in plan
    double dirY = 0.0;
    std::string name;
    std::int16_t storey = 0;
};

} // namespace Kandelor::Simulation

namespace Kandelor::Archicad {

inline constexpr const char* kUgrObserverPartName = "Solvane Observador UGR";

std::vector<Photometry::ContractParameter> UgrObserverParameters();
void AddContractParameter(std::vector<Photometry::ContractParameter>& list, const std::string& name,
                          Photometry::ContractParameterType type, const std::string& description, double value,
                          const std::string& text, bool hidden);

// GUIDs ordered by their sixteen bytes.
struct GuidLess {
    bool operator()(const API_Guid& a, const API_Guid& b) const;
};

// The observers whose home storey is in `storeys`, in the host's order; their GUIDs are added to `guids`.
void CollectUgrObservers(std::vector<Simulation::UgrObserver>& observers, const std::set<std::int16_t>& storeys,
                         std::set<API_Guid, GuidLess>& guids);

} // namespace Kandelor::Archicad

namespace Kandelor::Commands {

bool FindUgrObserverPart(std::int32_t& index);
GSErrCode CreateUgrObserverPart(std::int32_t& index);
GSErrCode ActivateObserverTool(std::int32_t index);
// Command 32511.
void InsertUgrObserver();

} // namespace Kandelor::Commands
