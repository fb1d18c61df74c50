#pragma once

// The TILT factor a luminaire's light takes as it hangs, read as the calculation reads it: Radiance's converter
// (ies2rad) writes the TILT angles and factors into a data table of the converted luminaire, and Radiance reads that
// table at an angle its tilt.cal takes from where the world's axes lie in the luminaire's own. Measured against
// Radiance for every geometry, tilt, turn and mirroring (TiltFactorTest), so that the glare rating and the layout
// estimate give the light the calculation gives.

#include "Photometry/IesPhotometry.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// The angle (degrees) at which Radiance reads the TILT factors of a luminaire whose photometric axes (x toward C0,
// y toward C90, z up, the nadir at -z) hold the world's vertical as `worldUp` and the world's y axis as `worldY`:
// - geometry 1 (lamp vertical): the angle between the luminaire's axis and the vertical, 0 (aimed down) to 180;
// - geometry 3 (lamp horizontal): asin(Jy / |(Jy, Jz)|) of J = `worldY`, or 0 when Jy^2 is at most 1e-7, so that an
//   upright luminaire reads 90 when its y axis lies along the world's and 0 when it lies across;
// - geometry 2: as geometry 3 in axes turned 90 degrees about the luminaire's z axis (Jy read as -Jx).
// A table that ends at 90 degrees or below is read folded into 0 to 90, as the converter asks for it.
double TiltReadingAngle(const Photometry::IesPhotometry& photometry, Point3D worldUp, Point3D worldY);

// The TILT factor at that angle, as Radiance reads its data tables: linear between two angles; past either end
// linear for one step of the table, then falling off as (2 y0 - y1) / steps beyond the end. 1 without TILT factors
// (TILT=NONE, or a mode the reader cannot follow: see TiltReadingProblem).
double TiltFactorAt(const Photometry::IesPhotometry& photometry, double angle);

// Why the TILT data cannot be read as the calculation reads them, naming the field, with `reader` (e.g. "a tabela
// UGR") as who does not read them; empty when they can: factors in a file of their own, or a table the converter
// does not take (see Photometry::ConverterShapeProblem).
std::string TiltReadingProblem(const Photometry::IesPhotometry& photometry, const std::string& reader);

} // namespace Kandelor::Simulation
