#pragma once

// Light beyond the last computed bounce. rtrace takes the light its ambient rays would find after the last bounce as
// a constant radiance (-av); left at zero, every bounce not computed is light lost, and a room of light surfaces
// reads several per cent too dark. The constant is the room's average reflected radiance, estimated by a flux
// balance of the scene: rays from inside the room over the whole sphere find the surfaces as the reflected light
// sees them; at each hit, the first reflection of the direct light (reflectance x direct irradiance / pi, what
// rtrace -ab 0 returns for a diffuse surface) and the reflectance. As in an integrating sphere, the light reflected
// again and again sums to L = mean(first reflection) / (1 - mean reflectance), per colour channel.

#include <cstddef>
#include <string>
#include <vector>

#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// Radiance's own units: W/(sr m2) per channel.
struct AmbientValue {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Rays of the estimate for a scene of so many light sources. A luminaire near a surface lights a small patch of it
// very brightly, which few rays find: two rooms of isotropic sources 10 cm under the ceiling read -15 % .. +28 %
// with 2048 rays and within 2 % with 65536. Each ray tests every source, so scenes of many sources take fewer.
std::size_t AmbientProbeRayCount(std::uint64_t lightSources);
// Rays of a first estimate: most rooms' light is even enough for these; a room whose estimate is less certain than
// `kProbeRelativeError` is estimated again with the full count.
inline constexpr std::size_t kFirstProbeRays = 8192;
inline constexpr double kProbeRelativeError = 0.02;

// rtrace's input: about `rayCount` rays from the given points ("x y z dx dy dz" lines), each moved a little along its
// direction into the room, in directions spread evenly over the whole sphere.
std::string AmbientProbeRays(const std::string& pointsText, std::size_t rayCount);

// The rtrace arguments of the probe: direct light only; the value, distance, normal and surface of each hit.
std::vector<std::string> AmbientProbeArguments(const std::vector<std::string>& rtraceArguments);

// Reads the probe's output ("r g b distance nx ny nz surface" per ray of `rays`). Each hit is weighed by the surface
// area it stands for; hits on the scene's diffuse polygons ("p<index>") count with their material's reflectance;
// glass, luminaires and rays leaving the scene count as light lost. False when the output does not hold one valid
// line per ray.
// `relativeError`, when given, receives the estimate's standard error over its value (0 for no reflected light), as
// if the rays were independent: the spread of what single rays find.
// `unevenness`, when given, receives how uneven the light beyond the last bounce is over the group the probe was cast
// in: the largest factor by which the flux balance of a region around some of its origins (a metre or more across)
// differs from the whole's, up or down, counting only differences that stand out of the spread of what the rays
// found; 1 when the light is as even as the probe can tell. The whole's value is right on average: in a room whose
// light is even it is right everywhere, but the far leg of an L lit at one end, or a dim room beyond an open doorway,
// would read it as their own and be lit by what they never receive.
bool AmbientFromProbe(const std::string& output, const std::string& rays, const Scene& scene, AmbientValue& value,
                      double* relativeError = nullptr, double* unevenness = nullptr);

// The illuminance the ambient value stands for: what a plane facing a whole hemisphere of it would receive.
double AmbientIlluminance(const AmbientValue& value);

// Light more uneven than this (a region's estimate this many times the whole's, or a fraction as large) is traced with
// more bounces: each bounce computed leaves less to the value beyond the last one. Two bring an L-shaped corridor lit
// at one end and a dim room beyond an open doorway within a few per cent of the converged light at every point
// (one leaves the far leg several times too bright), at about twice the time of those groups' points.
inline constexpr double kUnevenLight = 1.5;
inline constexpr int kUnevenExtraBounces = 2;

// The arguments with `kUnevenExtraBounces` more after "-ab".
std::vector<std::string> WithMoreBounces(std::vector<std::string> arguments);

// The arguments with "-av r g b" before the octree (the last argument).
std::vector<std::string> WithAmbientValue(std::vector<std::string> arguments, const AmbientValue& value);

} // namespace Kandelor::Simulation
