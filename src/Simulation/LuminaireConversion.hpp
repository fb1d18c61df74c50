#pragma once

// What of a luminaire's photometry reaches Radiance's converter, and which luminaires a calculation cannot hand it.

#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// The IES text that ies2rad converts holds only the photometric data: keywords could reach a shell inside ies2rad,
// and a tilt file would be looked for beside it. It goes in the form ies2rad makes the meant light of: its angle
// tables completed (Photometry::CompleteAngleTables; `reading` receives the line saying how, when light the data do
// not give was read), a dark hemisphere dropped, and an older opening or a sphere's table rewritten. False, the
// photometry not to be converted, when its TILT factors are in a file of their own.
bool ConversionPhotometry(const Luminaire& luminaire, Photometry::IesPhotometry& photometry,
                          std::string* reading = nullptr);

// Why the calculation cannot hand this luminaire's photometry to the converter, naming the part's field; empty when
// it can: TILT factors in a file the calculation does not read, or angle tables the converter cannot lay out even
// completed.
std::string ConversionRefusal(const Luminaire& luminaire);

// Leaves out of `luminaires` those whose photometry the calculation cannot convert, each luminaire named once in
// `log` with why (the pieces of a linear one go together), then their count; the others stay in their order. `notes`,
// when given, receives one note of each luminaire left out, in the order they were named.
void LeaveOutUnconvertible(std::vector<Luminaire>& luminaires, std::vector<std::string>& log,
                           std::vector<Archicad::LuminaireNote>* notes = nullptr);

} // namespace Kandelor::Simulation
