#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Analysis/AnalysisLuminaire.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// One observer position: the eye (z absolute) and the viewing direction in plan (any length).
struct ObserverPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double dirX = 1.0;
    double dirY = 0.0;
    std::string name;
};

struct UgrOptions {
    bool smallSourceRule = false;   // sources under 0.005 m2 rated by the small-source formula
    bool limitToFieldOfView = true; // sources outside the field of view left out and counted
};

struct UgrObserverResult {
    bool valid = false; // a background luminance above 0 was available
    double ugr = 0.0;
    double backgroundLuminance = 0.0; // cd/m2
    std::int32_t counted = 0;
    std::int32_t smallSources = 0;
    std::int32_t sourcesAboveOneSteradian = 0;
    std::int32_t withoutArea = 0;
    std::int32_t outsideField = 0;
};

// CIE 117 UGR seen by one observer; `indirectIlluminance` is the reflected vertical illuminance at the eye (lx).
UgrObserverResult ComputeUgrAtObserver(const ObserverPoint& observer, const std::vector<Luminaire>& luminaires,
                                       double indirectIlluminance, const UgrOptions& options);

// Intensity toward the eye (flux factor and dimming included) and the projected area of the opening seen from it.
double IntensityAndAreaTowardEye(const Luminaire& luminaire, Point3D eye, double& projectedArea);

// Projected area (m2) of the luminous opening seen along a unit direction in photometric axes.
double ProjectedLuminousArea(const Photometry::IesPhotometry& photometry, Point3D direction);

// Highest luminance (cd/m2) at 65, 75 and 85 degrees from the nadir, every 15 degrees around; the angles where it
// occurs are written only when some luminance was found.
double MaxLuminanceAboveCutoff(const Luminaire& luminaire, double* gamma, double* azimuth);

// Why MaxLuminanceAboveCutoff finds no luminance, the first that holds in this order: no luminous opening in the
// photometry; a photometry of type B or A, whose intensities are not read; no light at all at full output (candela
// values, multiplier, or the TILT factor as it hangs, at 0); no light below the horizontal (an up-light); light
// below it, but none at 65 to 85 degrees from the nadir. None when it finds a luminance.
enum class NoLuminanceReason { None, NoOpening, NotTypeC, NoLight, NoLightDownward, NoLightAtCutoff };
NoLuminanceReason WhyNoLuminanceAboveCutoff(const Luminaire& luminaire);

// Share of the intensity-weighted solid angle above the horizontal.
double UpwardLightFraction(const Photometry::IesPhotometry& photometry);

// ---- the same rating over luminaires prepared once (many copies of one type share their photometry)

double PreparedIntensityAndArea(const PreparedLuminaire& luminaire, Point3D eye, double& projectedArea);
// Fills the counts of `result` and returns the glare sum (the CIE 117 sum of L^2 w / p^2 terms).
double UgrGlareSum(const ObserverPoint& observer, const std::vector<PreparedLuminaire>& luminaires,
                   const UgrOptions& options, UgrObserverResult& result);
// Completes a result from its glare sum and the indirect illuminance at the eye.
void FinishUgr(UgrObserverResult& result, double glareSum, double indirectIlluminance);

} // namespace Kandelor::Simulation
