#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Analysis/AnalysisLuminaire.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// An empty rectangular room: x 0..sizeX, y 0..sizeY, z 0..height (metres).
struct RoomBox {
    double sizeX = 0.0;
    double sizeY = 0.0;
    double height = 0.0;
    double ceilingReflectance = 0.0;
    double wallReflectance = 0.0;
    double floorReflectance = 0.0;
};

// One rectangular piece of a room surface.
struct RoomPatch {
    Point3D centre;
    Point3D normal; // unit, into the room
    Point3D halfU;
    Point3D halfV;
    double area = 0.0;
    double reflectance = 0.0;
};

// At most this many patches along one side of a surface, so a box has at most 6 * 32 * 32 patches.
inline constexpr int kMaxPatchesPerSide = 32;

// Floor, ceiling, walls y = 0, y = sizeY, x = 0, x = sizeX, each cut into ceil(side / patchSize) pieces per side.
std::vector<RoomPatch> BuildRoomPatches(double sizeX, double sizeY, double height, const RoomBox& box,
                                        double patchSize);

// Configuration factor from a small surface at `point` facing `normal` to the patch.
double PatchViewFactor(Point3D point, Point3D normal, const RoomPatch& patch);

// A luminaire lying on a patch's plane, within the patch (half-open, so that a luminaire on the edge between two
// patches counts in one of them).
bool LuminaireOnPatch(const RoomPatch& patch, Point3D centre);

// Flux (lm, flux factor included) the luminaire emits into the half-space behind a plane of this normal, i.e. in
// directions d with d . normal < 0. A luminaire lying on a surface puts this flux on the surface it lies on.
double FluxBehindPlane(const PreparedLuminaire& luminaire, Point3D normal);

// Direct illuminance from one luminaire at point q of a patch.
double RoomIlluminanceAt(const PreparedLuminaire& luminaire, const RoomPatch& patch, Point3D q);

// Illuminance reflected by the room surfaces onto each sensor (facing its direction), direct light excluded.
// `directFraction` (may be null) receives the share of the emitted flux the direct calculation put on the surfaces.
// The model's matrices grow with the square of the patch count; when they cannot be allocated the result is empty
// and `error` (when given) says why; so it is for a box or patch size that is not positive and finite. Luminaires
// whose flux cannot be computed are left out and their names go to `skipped` (when given).
std::vector<double> ComputeRoomIlluminance(const RoomBox& box, const std::vector<Luminaire>& luminaires,
                                           const std::vector<SensorPoint>& points, double patchSize,
                                           double* directFraction, std::string* error = nullptr,
                                           std::vector<std::string>* skipped = nullptr);

// ---- the steps of the model, shared with the tabular glare method (which reuses geometry across reflectances)

// Direct illuminance of every patch from every luminaire.
std::vector<double> DirectPatchIlluminance(const std::vector<RoomPatch>& patches,
                                           const std::vector<PreparedLuminaire>& luminaires);
// The same for luminaires of one type and orientation that differ only in position (a regular layout), over the
// axis-aligned patches of a box: the intensity toward an offset already met is reused, which gives exactly the
// same sums.
std::vector<double> DirectPatchIlluminanceOfType(const std::vector<RoomPatch>& patches, const PreparedLuminaire& type,
                                                 const std::vector<Point3D>& centres);
// The part of that sum that depends on the patches and the positions only, built once for a room that many
// luminaire types are rated in.
struct DirectLightPlan {
    std::vector<Point3D> centres;
    std::vector<Point3D> samples; // nine per patch
    std::vector<double> axisValues[3];
    std::vector<std::int32_t> centreAxis[3];
    std::vector<std::int32_t> offsetId[3]; // [(patch * 9 + sample) * axisValues[axis].size() + value index]
    std::size_t counts[3] = {0, 0, 0};     // distinct offsets per axis
    bool tabulated = false;                // false when the offsets repeat too little for a table
};
DirectLightPlan BuildDirectLightPlan(const std::vector<RoomPatch>& patches, const std::vector<Point3D>& centres);
std::vector<double> DirectPatchIlluminanceOfPlan(const std::vector<RoomPatch>& patches, const DirectLightPlan& plan,
                                                 const PreparedLuminaire& type);
// Scales E so that the surfaces receive the emitted flux F; returns the direct fraction D / F (0 when F <= 0).
double ScaleToEmittedFlux(const std::vector<RoomPatch>& patches, double emittedFlux, std::vector<double>& E);
// Row-major n x n form factors (patch i to patch j), closed so that every row sums to 1. False when the matrices
// could not be allocated.
bool BuildFormFactors(const std::vector<RoomPatch>& patches, std::vector<float>& formFactors, std::string& error);
// Exitance of every patch by Gauss-Seidel sweeps, until a sweep changes no exitance by more than 1e-6 of the largest.
std::vector<double> SolveExitance(const std::vector<RoomPatch>& patches, const std::vector<double>& E,
                                  const std::vector<float>& formFactors);
// The same for several sets of patch reflectances over one geometry and one direct illuminance: one exitance list
// per set, each exactly as SolveExitance gives it (with the default tolerance).
std::vector<std::vector<double>> SolveExitanceSets(const std::vector<double>& E, const std::vector<float>& formFactors,
                                                   const std::vector<std::vector<double>>& reflectances,
                                                   double tolerance = 1e-6);
// For each reflectance set and sensor, the weight of every patch's direct illuminance in the light the room reflects
// onto the sensor: ReflectedIlluminance of the solved exitances equals the sum of weight times E, for any E. Solved
// once per room, the weights spare the radiosity solve of every later light distribution.
std::vector<std::vector<std::vector<double>>>
ReflectedLightWeights(const std::vector<SensorPoint>& points, const std::vector<RoomPatch>& patches,
                      const std::vector<float>& formFactors, const std::vector<std::vector<double>>& reflectances,
                      double tolerance);
// Illuminance that the patches of exitance M give at each sensor.
std::vector<double> ReflectedIlluminance(const std::vector<SensorPoint>& points, const std::vector<RoomPatch>& patches,
                                         const std::vector<double>& M);

} // namespace Kandelor::Simulation
