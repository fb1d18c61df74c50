#pragma once
// One Radiance simulation of a calculation command under the host's progress window: phases and percent values,
// the user's cancel, the report of the outcome and the last-run record.

#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SimulationRecords.hpp"

#include "api/GSUniString.hpp"

#include <cstdint>
#include <string>

namespace Kandelor::Commands {

// What the progress window shows of a run: one phase per stage, whole percent values sent only when they change.
struct ProgressState {
    std::int32_t currentStage = -1;
    std::int32_t lastPercent = -1;
    std::uint64_t pointCount = 0;
};

GS::UniString SimulationStageText(std::uint64_t pointCount, Simulation::SimulationStage stage);

// The progress callback's work: a new stage opens a new phase; a changed whole percent is sent to it.
void ShowSimulationProgress(ProgressState& state, Simulation::SimulationStage stage, double fraction);

// True only when the simulation finished without error and was not cancelled; the result is filled in every case
// and the working folder is set before the simulation starts. The cancel and the failure are reported here.
bool RunRadiance(const Simulation::Scene& scene, const Radiance::Installation& installation,
                 Simulation::SimulationResult& result, std::u16string& workFolder);

// False, with an alert, when the result holds fewer meshes than the scene has planes.
bool HasEveryPlane(const Simulation::SimulationResult& result, const Simulation::Scene& scene);

} // namespace Kandelor::Commands
