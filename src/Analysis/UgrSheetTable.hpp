#pragma once

#include <cstdint>
#include <vector>

#include "Analysis/TabularUgr.hpp"
#include "api/GSUniString.hpp"

namespace Kandelor::Archicad {

// One luminaire type's CIE 117 table as the UGR table command fills it and the worksheet drawing shows it.
struct UgrSheetTable {
    GS::UniString title;
    double mountingHeight = 0.0; // H above the eye, at least 0.5 m
    double initialFlux = 0.0;    // lumen, dimming included
    std::vector<Simulation::UgrTableRow> rows;
    double referenceUgr = 0.0;    // worst rating of the 4H x 8H reference room, 0.7 / 0.5 / 0.2
    std::int32_t smallSource = 0; // above 0: projected area seen from below under 0.005 m2
    double smallSourceUgr = 0.0;  // the reference room with the small-source rule
};

} // namespace Kandelor::Archicad
