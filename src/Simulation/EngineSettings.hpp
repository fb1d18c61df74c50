#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

enum EngineProfile : std::int32_t { QuickStudy = 0, Design = 1, Presentation = 2, Custom = 3 };

// Radiance quality parameters of the illuminance calculation; the defaults are the Design profile.
struct EngineSettings {
    std::int32_t profile = Design;
    std::int32_t ambientBounces = 2;        // -ab
    std::int32_t ambientDivisions = 1024;   // -ad
    std::int32_t ambientSupersamples = 512; // -as
    std::int32_t ambientResolution = 256;   // -ar
    double ambientAccuracy = 0.15;          // -aa
    double limitWeight = 0.002;             // -lw
    std::int32_t processes = 0;             // parallel rtrace processes; 0 = automatic
};

EngineSettings ProfilePreset(int profile);
const char* ProfileName(int profile);
const char* ProfileDescription(int profile);

EngineSettings ClampEngineSettings(const EngineSettings& settings);
bool MatchesPreset(const EngineSettings& a, const EngineSettings& b);
int DetectProfile(const EngineSettings& settings);

double EngineCost(const EngineSettings& settings);
// Expected time as a multiple of the Design profile's; never below 0.01 so callers may divide by it.
double RelativeCost(const EngineSettings& settings);

std::string EngineSummary(const EngineSettings& settings);
std::vector<std::string> EngineWarnings(const EngineSettings& settings);

std::string FormatEngineNumber(double value); // as "%.6g", independent of the locale
std::string ShortestNumberText(double value); // shortest text that reads back as the same double

// Scenes of more than this many light sources let rtrace leave the faintest untested for shadows.
inline constexpr std::uint64_t kManyLightSources = 64;
// rtrace's direct-light options for a scene of that many light sources (each copy of an array counts).
std::vector<std::string> DirectLightArguments(std::uint64_t lightSources);
std::vector<std::string> EngineRtraceArguments(const EngineSettings& settings, const std::string& octree,
                                               std::uint64_t lightSources = 0);

// The stored text "KandelorEngine 1" of the preference record KDENGN01.
std::string FormatEngineSettings(const EngineSettings& settings);
bool ParseEngineSettings(const std::string& text, EngineSettings& out);

} // namespace Kandelor::Simulation
