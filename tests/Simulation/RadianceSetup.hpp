#pragma once

#include <cstdlib>
#include <filesystem>

#include "Simulation/RadianceInstallation.hpp"

namespace SimulationTest {

// The project's Radiance installation: $RADIANCE as scripts/env.sh sets it, else the checkout's own .venv.
inline Kandelor::Radiance::Installation ProjectRadiance() {
    if (const char* r = std::getenv("RADIANCE"); r == nullptr || *r == '\0')
        ::setenv("RADIANCE", SOLVANE_SOURCE_DIR "/.venv/radiance", 1);
    return Kandelor::Radiance::FindInstallation({});
}

} // namespace SimulationTest
