#pragma once
// The engine settings and the last-run record as the add-on keeps them in its preference store (KDENGN01,
// KDLRUN01); both hold for every project.

#include "Simulation/EngineSettings.hpp"
#include "Simulation/LastRun.hpp"

#include <string>

namespace Kandelor::Commands {

// The stored settings, or the Design preset when none or unreadable.
Simulation::EngineSettings LoadEngineSettings();
void SaveEngineSettings(const Simulation::EngineSettings& settings);

Simulation::LastRun LoadLastRun();
void SaveLastRun(const Simulation::LastRun& run);

// "Tempo: ~2.8x o perfil Projeto." and, with a usable last run, what that run would take with these settings.
std::string TimeEstimateText(const Simulation::EngineSettings& settings, const Simulation::LastRun& last);

// The warnings, each after the warning sign, one per line; empty when there is none.
std::string WarningsText(const Simulation::EngineSettings& settings);

} // namespace Kandelor::Commands
