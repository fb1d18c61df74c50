#pragma once

#include <vector>

#include "Analysis/RoomModel.hpp"
#include "Analysis/UgrObserver.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// One standard room of the tabular glare method.
struct UgrRoom {
    double sizeX = 0.0;          // across the rating observers' line of sight (m)
    double sizeY = 0.0;          // along it (m)
    double mountingHeight = 0.0; // H: photometric centres above the eye (m)
    double eyeHeight = 1.2;
    double ceilingReflectance = 0.7;
    double wallReflectance = 0.5;
    double floorReflectance = 0.2;
    bool crosswise = false; // C0 turned by 90 degrees: the rating observers look across the lamp axis
};

// A standard room prepared for rating: the room as a scene, its luminaire layout and its four observers.
struct UgrRoomModel {
    Scene scene;
    std::vector<Luminaire> luminaires;
    std::vector<ObserverPoint> observers;
};

UgrRoomModel BuildRoomSurfaces(const Luminaire& luminaire, const UgrRoom& room);

// Reflected vertical illuminance at each observer's eye in its viewing direction, in observer order. Empty when the
// room model could not be solved.
std::vector<double> ComputeBoxRoomLighting(const UgrRoomModel& model, const UgrRoom& room, double* directFraction);

// ---- shared with the tabular method

// The luminaire every position of the layout carries (placed at the first position).
Luminaire StandardRoomTemplate(const Luminaire& luminaire, const UgrRoom& room);
// Positions of the regular layout, spaced about H / 4, at the room height H + eye height.
std::vector<Point3D> StandardRoomLayout(const UgrRoom& room);
std::vector<ObserverPoint> StandardRoomObservers(const UgrRoom& room);
double StandardRoomPatchSize(const UgrRoom& room);

} // namespace Kandelor::Simulation
