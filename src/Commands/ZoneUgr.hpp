#pragma once
// The glare rating and the check against the standard of one calculated Zone, gathered into its drawing record
// before anything is drawn.

#include "Analysis/StandardRooms.hpp"
#include "Analysis/UgrObserver.hpp"
#include "Drawing/DrawingRecords.hpp"
#include "Simulation/SimulationRecords.hpp"

#include <vector>

namespace Kandelor::Commands {

// The luminaires whose photometric centre lies over the Zone: inside its outline, strictly above its floor and
// strictly below its ceiling plus 0.5 m.
std::vector<const Simulation::Luminaire*> LuminairesOverZone(const Archicad::ProjectZone& zone,
                                                             const Simulation::Scene& scene);

// The room's ceiling, wall and floor reflectances measured from the scene surfaces around the Zone; a class
// without surfaces keeps its value.
void ApplyZoneReflectances(const Simulation::Scene& scene, const Archicad::ProjectZone& zone, double splitHeight,
                           Simulation::UgrRoom& room);

void CalculateZoneUgr(const Archicad::ProjectZone& zone, const Simulation::Scene& scene,
                      const std::vector<Simulation::ObserverPoint>& midWallObservers,
                      const std::vector<double>& midWallIndirect,
                      const std::vector<Simulation::ObserverPoint>& placedObservers,
                      const std::vector<double>& placedIndirect, const Simulation::ZoneTask& task,
                      double workPlaneHeight, Archicad::ZoneDrawing& drawing);

void SummarizeZoneVerification(const Archicad::ProjectZone& zone, const Simulation::Scene& scene,
                               double workPlaneHeight, Archicad::ZoneDrawing& drawing);

} // namespace Kandelor::Commands
